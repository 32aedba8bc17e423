// The standard streams, end to end: a standard descriptor closed at start is
// never taken by a file plotview opens; output that cannot be written is
// reported once and makes the status non-zero, and a reader that has gone
// away ends the run quietly; the file-name prompt reads a bounded line.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "prompts.h"
#include "robust_support.h"

namespace fs = std::filesystem;

namespace {

const std::string plot = "M100,100\nD1200,300\n";

// A starter that runs plotview with its standard descriptors redirected as
// the shell text says (such as "<&-").
std::vector<std::string> redirected(const std::string& redirection) {
    return {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirection};
}

// With standard input closed at start, the command file does not become
// standard input: the page break's key is not read from the file (which
// would go on drawing past the break); the keys have run out.
TEST(StdinClosedAtStart, IsNotTheCommandFile) {
    e2e::Sandbox sb;
    std::string file = "/\n";
    while (file.size() < 100000) file += "M1,1\n";  // beyond the reader's first 64 KiB
    sb.write("plot.plt", file);
    const auto r = sb.run({"plot.plt"}, "", {}, redirected("<&-"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, prompts::page);
    EXPECT_EQ(r.err, "");
}

// With standard output or error closed at start, it is /dev/null: the
// command file does not take its place, as the copier, which inherits both,
// can see.
class ClosedAtStart : public ::testing::TestWithParam<int> {};

TEST_P(ClosedAtStart, OutputOrErrorIsDevNull) {
    const int fd = GetParam();
    e2e::Sandbox sb;
    sb.write("bin/gcopym",
             "#!/bin/sh\none=$(readlink /proc/$$/fd/1); two=$(readlink /proc/$$/fd/2)\n"
             "printf '%s\\n%s\\n' \"$one\" \"$two\" > \"$SANDBOX/.fds\"; mv \"$SANDBOX/.fds\" \"$SANDBOX/fds\"\n");
    fs::permissions(sb.path("bin/gcopym"), fs::perms::owner_all);
    sb.write("plot.plt", plot);
    const auto r = sb.run({"plot.plt"}, "ce", {}, redirected(std::to_string(fd) + ">&-"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string fds = sb.read("fds");
    const std::string one = fds.substr(0, fds.find('\n'));
    const std::string two = fds.substr(fds.find('\n') + 1, fds.size() - fds.find('\n') - 2);
    EXPECT_EQ(fd == 1 ? one : two, "/dev/null") << fds;
    EXPECT_EQ(fds.find("plot.plt"), std::string::npos) << fds;
    EXPECT_EQ(sb.read("PRN"), "\r\f");
}

INSTANTIATE_TEST_SUITE_P(Streams, ClosedAtStart, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "stdout" : "stderr"; });

// Output that cannot be written: one line on stderr at the end and status 1,
// the hard copies made all the same. A reader that has gone away (EPIPE)
// ends the run at once, quietly, as SIGPIPE would.
struct OutputCase {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> starter;
    int status;
    std::string err;
    std::string printed;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class StdoutFault : public ::testing::TestWithParam<OutputCase> {};

TEST_P(StdoutFault, IsReportedOnceOrEndsQuietly) {
    const OutputCase& c = GetParam();
    e2e::Sandbox sb;
    sb.write("plot.plt", plot);
    const auto r = sb.run(c.args, "cce", {}, c.starter);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(sb.read("PRN"), c.printed);
    EXPECT_TRUE(fs::is_empty(sb.path("tmp"))) << "snapshot left in TMPDIR";
}

const std::string disk_full = "plotview: write error: No space left on device\n";

INSTANTIATE_TEST_SUITE_P(
    Streams, StdoutFault,
    ::testing::Values(
        OutputCase{"full_device", {"plot.plt"}, redirected(">/dev/full"), 1, disk_full,
                   "COPY0\r\fCOPY1\r\f"},
        OutputCase{"full_device_file_missing", {"missing.plt"}, redirected(">/dev/full"), 1,
                   "plotview: missing.plt: No such file or directory\n" + disk_full, ""},
        OutputCase{"full_device_help", {"--help"}, redirected(">/dev/full"), 1, disk_full, ""},
        OutputCase{"full_device_name_prompt", {}, redirected(">/dev/full"), 1,
                   "plotview: cce: No such file or directory\n" + disk_full, ""},
        OutputCase{"reader_gone",
                   {"plot.plt"},
                   robust::perl_starter("pipe(my $r, my $w) or die; close $r; "
                                        "open(STDOUT, '>&', $w) or die"),
                   128 + SIGPIPE, "", ""}),
    [](const auto& info) { return info.param.name; });

// The typed file name: a word longer than a path can be, a line that does
// not end within PATH_MAX bytes (as from /dev/zero), or a word holding a
// NUL byte is a name that cannot be opened. Both messages show control
// bytes as C escapes (\n, \x00), so that each stays one line; so they do
// for a name given as the argument.
struct NameCase {
    std::string name;
    std::vector<std::string> args;
    std::string keys;
    std::vector<std::string> starter;
    std::string shown;
    std::string reason;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class RefusedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(RefusedName, CannotBeOpened) {
    const NameCase& c = GetParam();
    e2e::Sandbox sb;
    sb.write("plot", plot);  // what a name cut at its NUL would open
    const auto r = sb.run(c.args, c.keys, {}, c.starter);
    EXPECT_EQ(r.status, 1);
    const std::string prompt = c.args.empty() ? prompts::name : "";
    EXPECT_EQ(r.out, prompt + "Cannot open file (" + c.shown + ").\n");
    EXPECT_EQ(r.err, "plotview: " + c.shown + ": " + c.reason + "\n");
}

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedName,
    ::testing::Values(
        NameCase{"nul_inside", {}, std::string("plot\0.plt\n", 10), {}, "plot\\x00.plt",
                 "name holds a NUL byte"},
        NameCase{"control_byte", {}, "pl\x01ot\n", {}, "pl\\x01ot", "No such file or directory"},
        NameCase{"longer_than_path_max", {}, std::string(5000, 'a') + "\n", {},
                 std::string(4096, 'a'), "line longer than 4096 bytes"},
        NameCase{"line_longer_than_path_max", {}, "plot" + std::string(5000, ' ') + "x\n", {},
                 "plot", "line longer than 4096 bytes"},
        NameCase{"endless_zeros", {}, "", redirected("</dev/zero"), repeated("\\x00", 4096),
                 "line longer than 4096 bytes"},
        NameCase{"argument_with_line_feed", {"no\nsuch"}, "", {}, "no\\nsuch",
                 "No such file or directory"}),
    [](const auto& info) { return info.param.name; });

// A name within the bound works as before: the first word of the line, the
// rest of the line dropped (not taken as keys), blank lines before it skipped.
TEST(NamePrompt, FirstWordOfTheLineAfterBlankLines) {
    e2e::Sandbox sb;
    sb.write("plot.plt", plot);
    const auto r = sb.run({}, "\n  \t\n  plot.plt extra words\nxe", {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, prompts::name + prompts::end + "xe");
    EXPECT_EQ(r.err, "");
}

}  // namespace
