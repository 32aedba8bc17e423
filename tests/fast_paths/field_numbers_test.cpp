// The numbers the one-pass reader converts where it finds a field, against
// the plain layer's conversion of the slot's text after every line: field
// shapes at the edges of the converted forms and of one 16-byte load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_layers.h"

namespace {

const std::vector<std::string> numbers = {
    "1", "0", "7.", ".5", "1234567", "12345678", "123456.7", "1234.567", "12.34567", "1.234567",
    ".12345", ".123456", "0000000.5", "1.2.3", "1..2", "..", ".", "-12.5", "+3", " 4", "  -0",
    "-0.0", "12e3", "12.5E-1", "7e", "1,", "9999999", "0.00001", "99999.99999", "-INF", "+NAN",
    "\t5", "5 ", "5x", "x5", "*", "*5"};

}  // namespace

TEST(FieldNumbers, ConvertedWhereFoundAsTheSlotsTextConverts) {
    std::string file;
    for (const std::string& a : numbers)
        for (const std::string& b : numbers) {
            file += "D" + a + "," + b + "\n";  // mostly within one 16-byte load
            file += "M" + a + "\n";
            file += "I" + b + "," + a + "," + a + "\n";
        }
    // Lines of 14 to 18 argument bytes: either side of one 16-byte load.
    for (int n = 1; n <= 8; ++n) {
        const std::string digits(static_cast<std::size_t>(n), '8');
        file += "D" + digits + "," + digits + ".5\n" + "D" + digits + ".1," + digits + "\n";
        file += "D12345.1,1234567," + digits + "\n";
    }
    file += "D1,2,3,4\nH\nD5\nJ3\n";  // a shorter split leaves the later slots and their numbers
    const long d = layers::first_difference(file);
    EXPECT_EQ(d, -1) << "line " << d;
    EXPECT_TRUE(layers::same_screens(file));
}
