// The convert mode's output names: which targets of a run could give a name
// another target also gives, checked against every name they give.
// Relies on the core's name functions only.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "convert/convert_names.h"

using pv::conv::Kind;

namespace {

// The names a target gives: itself and its pages' names (enough pages for
// any number these tests' stems hold).
std::set<std::string> names_of(const std::string& target) {
    std::set<std::string> names{target};
    for (int n = 1; n <= 120; ++n) names.insert(pv::conv::numbered(target, n, Kind::png));
    return names;
}

}  // namespace

TEST(OutputNames, SharedTable) {
    struct Case {
        std::vector<std::string> targets;
        std::vector<bool> shared;
    };
    const Case cases[] = {
        {{"o/a.png", "o/b.png", "o/ab.png"}, {false, false, false}},
        {{"o/a.png", "o/a-2.png"}, {true, true}},           // a's page 2
        {{"o/x.png", "o/x.png"}, {true, true}},             // x.plt from two folders
        {{"o/a-b.png", "o/b.png", "o/a.png"}, {true, false, true}},  // kept apart only by the digits
        {{"o/a.png", "o/a-1.png", "o/a-1-1.png", "o/a-10.png"}, {true, true, true, true}},
        {{"o/a.b.png", "o/a.png"}, {false, false}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targets.empty() ? "" : c.targets[0] + " ...");
        EXPECT_EQ(pv::conv::may_share_names(c.targets), c.shared);
    }
}

// Whenever two targets give one name, both are marked, and every name a
// target gives is one it may give: random stems of the bytes that make names
// meet ("-", digits, ".").
TEST(OutputNames, SharedWheneverNamesMeet) {
    std::mt19937 rng(7);
    const std::string bytes = "a1-.2";
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> targets;
        const int n = 2 + static_cast<int>(rng() % 6);
        for (int i = 0; i < n; ++i) {
            std::string stem = "o/";
            for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) stem += bytes[rng() % bytes.size()];
            targets.push_back(stem + ".png");
        }
        const std::vector<bool> shared = pv::conv::may_share_names(targets);
        for (int i = 0; i < n; ++i) {
            for (const std::string& name : names_of(targets[i]))
                EXPECT_TRUE(pv::conv::may_give_name(targets[i], name)) << targets[i] << " gives " << name;
            for (int h = 0; h < i; ++h) {
                const std::set<std::string> a = names_of(targets[i]), b = names_of(targets[h]);
                for (const std::string& name : a)
                    if (b.count(name)) {
                        EXPECT_TRUE(shared[i] && shared[h]) << targets[h] << " and " << targets[i] << ": " << name;
                        break;
                    }
            }
        }
    }
}
