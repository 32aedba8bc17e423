// The programs plotview starts, end to end: the copier and the printer
// command begin with default signal actions and an empty mask whatever
// plotview itself changed, can be waited for whatever SIGCHLD was at start,
// never take plotview's keys from a pipe or file, and the copier is never
// taken from the current directory, whatever PATH says.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "robust_support.h"

namespace fs = std::filesystem;

namespace {

const std::string plot = "M100,100\nD1200,300\n";

void install_copier(const e2e::Sandbox& sb, const std::string& script) {
    sb.write("bin/gcopym", script);
    fs::permissions(sb.path("bin/gcopym"), fs::perms::owner_all);
}

// Shell text that saves the blocked and ignored signal masks of a program it
// runs (grep, which changes neither) as the file name, whole once it exists.
std::string save_masks(const std::string& name) {
    return "grep -E '^Sig(Blk|Ign)' /proc/self/status > \"$SANDBOX/." + name + "\"; mv \"$SANDBOX/." +
           name + "\" \"$SANDBOX/" + name + "\"";
}

// The saved masks as "blocked/ignored" in hex. glibc's posix_spawn leaves
// its two internal signals (32 and 33, which no program can set) ignored in
// every child it starts; they are left out.
std::string masks(const std::string& saved) {
    unsigned long long blocked = 0, ignored = 0;
    if (std::sscanf(saved.c_str(), "SigBlk:\t%llx\nSigIgn:\t%llx", &blocked, &ignored) != 2)
        return "unreadable: " + saved;
    ignored &= ~(3ull << 31);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%llx/%llx", blocked, ignored);
    return buf;
}

std::string masks(std::uint64_t blocked, std::uint64_t ignored) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%llx/%llx", static_cast<unsigned long long>(blocked),
                  static_cast<unsigned long long>(ignored));
    return buf;
}

constexpr std::uint64_t bit(int sig) { return std::uint64_t{1} << (sig - 1); }

struct StartCase {
    std::string name;
    std::string perl;          // what plotview's starter does to its signals
    std::uint64_t child_ignored;  // what the children must find ignored
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class ChildSignals : public ::testing::TestWithParam<StartCase> {};

// plotview ignores SIGPIPE and handles many signals; none of that reaches
// the copier or the printer command, nor a mask it was started with. What
// its own starter ignored stays ignored (nohup), apart from SIGCHLD, which
// plotview sets to its default.
TEST_P(ChildSignals, StartWithDefaultsAndAnEmptyMask) {
    const StartCase& c = GetParam();
    e2e::Sandbox sb;
    install_copier(sb, "#!/bin/sh\n" + save_masks("copier-masks") + "\n");
    const std::string printer = "|cat >/dev/null; " + save_masks("printer-masks");
    sb.write("plot.plt", plot);
    const auto run = sb.run({"plot.plt"}, "ce", {"PLOTVIEW_PRN=" + printer},
                            robust::perl_starter(c.perl));
    robust::expect_clean_end(run, "ce");
    EXPECT_EQ(masks(sb.read("copier-masks")), masks(0, c.child_ignored));
    EXPECT_EQ(masks(sb.read("printer-masks")), masks(0, c.child_ignored));
}

INSTANTIATE_TEST_SUITE_P(
    Start, ChildSignals,
    ::testing::Values(StartCase{"clean", "", 0},
                      StartCase{"usr2_and_term_blocked",
                                "sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGUSR2, SIGTERM))", 0},
                      StartCase{"chld_ignored", "$SIG{CHLD} = 'IGNORE'", 0},
                      StartCase{"pipe_and_usr1_handled", "$SIG{PIPE} = $SIG{USR1} = sub {}", 0},
                      StartCase{"hup_ignored_as_by_nohup", "$SIG{HUP} = 'IGNORE'", bit(SIGHUP)},
                      StartCase{"int_quit_ignored_as_in_a_background_job",
                                "$SIG{INT} = $SIG{QUIT} = 'IGNORE'", bit(SIGINT) | bit(SIGQUIT)}),
    [](const auto& info) { return info.param.name; });

// Started with SIGCHLD ignored, the children are still waited for: the
// copier's success and the printer command's status are known.
TEST(ChildWait, WorksWhenStartedWithSigchldIgnored) {
    e2e::Sandbox sb;
    sb.write("plot.plt", plot);
    const auto starter = robust::perl_starter("$SIG{CHLD} = 'IGNORE'");
    const auto ok = sb.run({"plot.plt"}, "ce", {}, starter);
    robust::expect_clean_end(ok, "ce");
    EXPECT_EQ(sb.shot_count(), 1);
    EXPECT_EQ(sb.read("PRN"), "COPY0\r\f");
    install_copier(sb, "#!/bin/sh\n");
    const std::string device = "|cat >/dev/null; exit 4";
    const auto failing = sb.run({"plot.plt"}, "ce", {"PLOTVIEW_PRN=" + device}, starter);
    robust::expect_clean_end(failing, "ce",
                             "plotview: printer " + device + ": command exited with status 4\n", 2);
}

// Keys from a file or a pipe are plotview's: a copier that reads its
// standard input finds it empty (/dev/null), and the "e" after the "c"
// still ends the run.
struct KeysCase {
    std::string name;
    std::vector<std::string> starter;
};

void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }

class CopierInput : public ::testing::TestWithParam<KeysCase> {};

TEST_P(CopierInput, IsNotPlotviewsKeys) {
    e2e::Sandbox sb;
    install_copier(sb, "#!/bin/sh\ncat > \"$SANDBOX/.stolen\"; mv \"$SANDBOX/.stolen\" \"$SANDBOX/stolen\"\n");
    sb.write("plot.plt", plot);
    const auto r = sb.run({"plot.plt"}, "ce", {}, GetParam().starter);
    robust::expect_clean_end(r, "ce");
    EXPECT_TRUE(sb.exists("stolen"));
    EXPECT_EQ(sb.read("stolen"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CopierInput,
    ::testing::Values(KeysCase{"from_a_file", {}},
                      KeysCase{"from_a_pipe", {"/bin/sh", "-c", "cat | \"$0\" \"$@\""}}),
    [](const auto& info) { return info.param.name; });

// PATH entries that name the current directory, or a folder below it, are
// skipped: a gcopym planted there (in the folder the plot is viewed in, or
// in its bin) never runs.
struct PathCase {
    std::string name;
    std::string path;  // "@" stands for an absolute folder holding a real copier
    bool found;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class CopierPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(CopierPath, SkipsEmptyAndRelativeEntries) {
    const PathCase& c = GetParam();
    e2e::Sandbox sb;
    // The sandbox's own copier in bin/ is the planted one here; another
    // stands in the current directory itself.
    sb.write("gcopym", "#!/bin/sh\n/usr/bin/touch \"$SANDBOX/planted-ran\"\n");
    fs::permissions(sb.path("gcopym"), fs::perms::owner_all);
    fs::create_directories(sb.path("abs"));
    sb.write("abs/gcopym", "#!/bin/sh\n/usr/bin/touch \"$SANDBOX/abs-ran\"\n");
    fs::permissions(sb.path("abs/gcopym"), fs::perms::owner_all);
    std::string path = c.path;
    if (const auto at = path.find('@'); at != std::string::npos) path.replace(at, 1, sb.path("abs"));
    sb.write("plot.plt", plot);
    const auto r = sb.run({"plot.plt"}, "ce", {"PATH=" + path});
    robust::expect_clean_end(r, "ce", c.found ? "" : "plotview: gcopym: not found on PATH\n",
                             c.found ? 0 : 2);
    EXPECT_FALSE(sb.exists("planted-ran"));
    EXPECT_EQ(sb.shot_count(), 0) << "the copier in ./bin ran";
    EXPECT_EQ(sb.exists("abs-ran"), c.found);
    EXPECT_EQ(sb.read("PRN"), "\r\f");  // the page is ejected either way
}

INSTANTIATE_TEST_SUITE_P(
    Path, CopierPath,
    ::testing::Values(PathCase{"trailing_colon", "/usr/bin:/bin:", false},
                      PathCase{"leading_colon", ":/usr/bin:/bin", false},
                      PathCase{"double_colon", "/usr/bin::/bin", false},
                      PathCase{"empty", "", false},
                      PathCase{"colon", ":", false},
                      PathCase{"dot", ".", false},
                      PathCase{"relative", "bin", false},
                      PathCase{"dot_relative", "./bin", false},
                      PathCase{"dot_dot", "..", false},
                      PathCase{"relative_then_absolute", "bin:.:@", true},
                      PathCase{"absolute_then_relative", "@:bin", true}),
    [](const auto& info) { return info.param.name; });

}  // namespace

namespace {

// The copier is looked up as gcopym, then gcopym.COM, then gcopym.EXE, in
// each PATH folder in turn: the first name that is there runs.
struct NameCase {
    std::string name;
    std::vector<std::string> present;  // in the PATH folder
    std::string runs;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class CopierName : public ::testing::TestWithParam<NameCase> {};

TEST_P(CopierName, IsFoundWithTheProgramSuffixesInOrder) {
    const NameCase& c = GetParam();
    e2e::Sandbox sb;
    fs::remove(sb.path("bin/gcopym"));
    fs::create_directories(sb.path("abs"));
    for (const std::string& name : c.present) {
        sb.write("abs/" + name, "#!/bin/sh\n/usr/bin/touch \"$SANDBOX/ran-" + name + "\"\n");
        fs::permissions(sb.path("abs/" + name), fs::perms::owner_all);
    }
    sb.write("plot.plt", plot);
    const auto r = sb.run({"plot.plt"}, "ce", {"PATH=" + sb.path("abs") + ":/usr/bin:/bin"});
    robust::expect_clean_end(r, "ce");
    for (const std::string& name : c.present) EXPECT_EQ(sb.exists("ran-" + name), name == c.runs) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, CopierName,
    ::testing::Values(NameCase{"com_alone", {"gcopym.COM"}, "gcopym.COM"},
                      NameCase{"exe_alone", {"gcopym.EXE"}, "gcopym.EXE"},
                      NameCase{"plain_before_com", {"gcopym", "gcopym.COM"}, "gcopym"},
                      NameCase{"com_before_exe", {"gcopym.COM", "gcopym.EXE"}, "gcopym.COM"}),
    [](const auto& info) { return info.param.name; });

// The copier starts under its own name, not the path it was found at.
TEST(Copier, StartsUnderItsName) {
    e2e::Sandbox sb;
    fs::copy_file(ARGV_COPIER_BIN, sb.path("bin/gcopym"), fs::copy_options::overwrite_existing);
    sb.write("plot.plt", plot);
    robust::expect_clean_end(sb.run({"plot.plt"}, "ce"), "ce");
    EXPECT_EQ(sb.read("argv0"), "gcopym");
}

// What plotview wrote before the copy (the prompt and the echoed key) is out
// before the copier writes: a standard output into a file is buffered.
TEST(Copier, StartsAfterThePromptIsOut) {
    e2e::Sandbox sb;
    install_copier(sb, "#!/bin/sh\nprintf COPIER\n");
    sb.write("plot.plt", plot);
    const auto r = sb.run({"plot.plt"}, "ce");
    EXPECT_EQ(r.status, 0);
    const std::size_t prompt = r.out.find("hard-copy c");
    ASSERT_NE(prompt, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("COPIER"), prompt + std::string("hard-copy c").size()) << r.out;
}

}  // namespace
