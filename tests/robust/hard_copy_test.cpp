// The hard copy's surroundings, end to end: a copier that is missing, fails
// or is killed, and a printer device that cannot be opened or written. Each
// "c" says what went wrong in one line on stderr, the run goes on, the next
// "c" tries again, and "e" ends with status 2 when any copy failed. The
// snapshot handed to the copier is private and never left behind.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "robust_support.h"

namespace fs = std::filesystem;

namespace {

const std::string plot = "M100,100\nD1200,300,800,1500\nJ4\nN\n";

// A copier that keeps the snapshot and its mode like the sandbox's own (each
// file whole once it has its name), then ends as the given shell text says. It leaves the printer device alone, so
// that the printer's messages are plotview's only.
std::string copier(const std::string& ending) {
    return "#!/bin/sh\n"
           "n=$(ls \"$SANDBOX/shots\" | grep -c '^shot-')\n"
           "stat -c %a \"$PLOTVIEW_SCREEN\" > \"$SANDBOX/shots/.mode-$n\"\n"
           "mv \"$SANDBOX/shots/.mode-$n\" \"$SANDBOX/shots/mode-$n\"\n"
           "cp \"$PLOTVIEW_SCREEN\" \"$SANDBOX/shots/.shot-$n\"\n"
           "mv \"$SANDBOX/shots/.shot-$n\" \"$SANDBOX/shots/shot-$n.png\"\n" +
           ending + "\n";
}

void install_copier(const e2e::Sandbox& sb, const std::string& script) {
    sb.write("bin/gcopym", script);
    fs::permissions(sb.path("bin/gcopym"), fs::perms::owner_all);
}

// The line repeated once for each "c".
std::string twice(const std::string& line) { return line + line; }

void expect_snapshots_private_and_removed(const e2e::Sandbox& sb, int copies) {
    EXPECT_EQ(sb.shot_count(), copies);
    for (int i = 0; i < copies; ++i) EXPECT_EQ(sb.read("shots/mode-" + std::to_string(i)), "600\n");
    EXPECT_TRUE(fs::is_empty(sb.path("tmp"))) << "snapshot left in TMPDIR";
}

struct CopierCase {
    std::string name;
    std::string script;  // empty: no copier on PATH
    std::string message;
    int snapshots;
    int status = 2;
};

void PrintTo(const CopierCase& c, std::ostream* os) { *os << c.name; }

class CopierFault : public ::testing::TestWithParam<CopierCase> {};

TEST_P(CopierFault, IsReportedAndTheRunGoesOn) {
    const CopierCase& c = GetParam();
    e2e::Sandbox sb;
    std::vector<std::string> env;
    if (c.script.empty()) env.push_back("PATH=/usr/bin:/bin");
    else install_copier(sb, c.script);
    const auto r = robust::run_plot(sb, plot, "cce", env);
    robust::expect_clean_end(r, "cce", twice(c.message), c.status);
    // The page is ejected after every copy, whatever the copier did.
    EXPECT_EQ(sb.read("PRN"), "\r\f\r\f");
    expect_snapshots_private_and_removed(sb, c.snapshots);
}

INSTANTIATE_TEST_SUITE_P(
    Copier, CopierFault,
    ::testing::Values(
        CopierCase{"missing", "", "plotview: gcopym: not found on PATH\n", 0},
        CopierCase{"fails", copier("exit 3"), "plotview: gcopym: exited with status 3\n", 2},
        CopierCase{"killed", copier("kill -KILL $$"), "plotview: gcopym: killed by signal 9\n", 2},
        CopierCase{"not_a_program", "\x7f\x01 neither a program nor a script",
                   "plotview: gcopym: cannot start: Exec format error\n", 0},
        CopierCase{"works", copier("exit 0"), "", 2, 0}),
    [](const auto& info) { return info.param.name; });

TEST(HardCopy, SnapshotThatCannotBeWrittenIsReported) {
    e2e::Sandbox sb;
    const std::string tmp = sb.path("no/such/dir");
    const auto r = robust::run_plot(sb, plot, "ce", {"TMPDIR=" + tmp});
    robust::expect_clean_end(r, "ce", r.err, 2);
    const std::string head = "plotview: screen snapshot: " + tmp + "/plotview-";
    const std::string tail = ".png: No such file or directory\n";
    EXPECT_EQ(r.err.substr(0, head.size()), head) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), tail.size())), tail) << r.err;
    EXPECT_EQ(robust::occurrences(r.err, "\n"), 1);
    EXPECT_EQ(sb.read("PRN"), "\r\f");
}

struct PrinterCase {
    std::string name;
    std::string device;  // relative names are in the sandbox
    std::string reason;
    int snapshots;                       // 0: the device did not open, no copier ran
    std::string copier_end = "exit 0";  // how the copier ends
};

void PrintTo(const PrinterCase& c, std::ostream* os) { *os << c.name; }

class PrinterFault : public ::testing::TestWithParam<PrinterCase> {};

TEST_P(PrinterFault, IsReportedAndTheRunGoesOn) {
    const PrinterCase& c = GetParam();
    e2e::Sandbox sb;
    install_copier(sb, copier(c.copier_end));
    const std::string device = c.device[0] == '/' || c.device[0] == '|' ? c.device : sb.path(c.device);
    fs::create_directories(sb.path("adir"));
    ASSERT_EQ(::mkfifo(sb.path("fifo").c_str(), 0600), 0);
    const auto r = robust::run_plot(sb, plot, "cce", {"PLOTVIEW_PRN=" + device});
    robust::expect_clean_end(r, "cce", twice("plotview: printer " + device + ": " + c.reason + "\n"), 2);
    expect_snapshots_private_and_removed(sb, c.snapshots);
}

// "|exec 0<&-; ..." closes its input, then tells the copier so through a
// FIFO: when plotview writes CR FF, no reader is left.
INSTANTIATE_TEST_SUITE_P(
    Printer, PrinterFault,
    ::testing::Values(PrinterCase{"missing_directory", "nodir/PRN", "No such file or directory", 0},
                      PrinterCase{"a_directory", "adir", "Is a directory", 0},
                      PrinterCase{"fifo_without_reader", "fifo", "no reader", 0},
                      PrinterCase{"disk_full", "/dev/full", "No space left on device", 2},
                      // The copier writes into the device too: plotview
                      // cannot tell what the command read, only that it
                      // closed its input before the page ended.
                      PrinterCase{"command_closes_its_input",
                                  "|exec 0<&-; echo closed > \"$SANDBOX/fifo\"",
                                  "command closed its input early", 2,
                                  "read x < \"$SANDBOX/fifo\""},
                      PrinterCase{"command_reads_some_then_closes_its_input",
                                  "|head -c 5 >/dev/null; exec 0<&-; echo closed > \"$SANDBOX/fifo\"",
                                  "command closed its input early", 2,
                                  "printf 'a page' >&$PLOTVIEW_PRN_FD; read x < \"$SANDBOX/fifo\""},
                      PrinterCase{"command_fails", "|cat >/dev/null; exit 4",
                                  "command exited with status 4", 2},
                      PrinterCase{"command_not_found", "|no-such-printer-command 2>/dev/null",
                                  "command exited with status 127", 2},
                      // The copier's write fails too (SIGPIPE or status 1):
                      // still one line, the device's.
                      PrinterCase{"command_fails_under_the_copier", "|exit 5",
                                  "command exited with status 5", 2,
                                  "head -c 200000 /dev/zero >&$PLOTVIEW_PRN_FD 2>/dev/null"}),
    [](const auto& info) { return info.param.name; });

TEST(Printer, CommandReceivesTheBytes) {
    e2e::Sandbox sb;
    install_copier(sb, copier("exit 0"));
    const auto r = robust::run_plot(sb, plot, "cce", {"PLOTVIEW_PRN=|cat >> " + sb.path("piped")});
    robust::expect_clean_end(r, "cce");
    EXPECT_EQ(sb.read("piped"), "\r\f\r\f");
}

// A reader the command left behind in the background, on a descriptor of
// its own (a plain "cat &" reads /dev/null in a shell without job control),
// reads everything after the command has ended: no complaint. Its delay
// only makes sure it reads after the shell is gone, which is what a check
// of the pipe at the shell's end got wrong; the result does not hang on it.
TEST(Printer, BackgroundReaderTakesTheWholeCopy) {
    e2e::Sandbox sb;
    install_copier(sb, copier("printf 'PAGE%s' \"$n\" >&$PLOTVIEW_PRN_FD"));
    const std::string out = sb.path("printed");
    const auto r = robust::run_plot(
        sb, plot, "ce",
        {"PLOTVIEW_PRN=|exec 3<&0; { sleep 0.2; cat <&3 > " + out + ".tmp; mv " + out + ".tmp " + out +
             "; } >/dev/null 2>&1 &"});
    robust::expect_clean_end(r, "ce");
    // The rename is the reader's last act; wait for it (20 s at most).
    for (int i = 0; i < 2000 && !sb.exists("printed"); ++i) ::usleep(10000);
    EXPECT_EQ(sb.read("printed"), "PAGE0\r\f");
}

// Control bytes in the device's name and in TMPDIR are shown escaped, so
// each fault stays one line.
TEST(Printer, ControlBytesInNamesAreEscaped) {
    e2e::Sandbox sb;
    install_copier(sb, copier("exit 0"));
    auto r = robust::run_plot(sb, plot, "ce", {"PLOTVIEW_PRN=" + sb.path("no\ndir\x1b[2J\\/PRN")});
    robust::expect_clean_end(r, "ce",
                             "plotview: printer " + sb.path("no\\ndir\\x1b[2J\\\\/PRN") +
                                 ": No such file or directory\n",
                             2);
    r = robust::run_plot(sb, plot, "ce", {"TMPDIR=" + sb.path("tmp\r\tgone")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(robust::occurrences(r.err, "\n"), 1) << r.err;
    EXPECT_EQ(r.err.find("plotview: screen snapshot: " + sb.path("tmp\\r\\tgone") + "/plotview-"), 0u)
        << r.err;
}

// A file the user may not write. Root may write any file, so as root the run
// is made as user nobody in a sandbox that nobody owns.
TEST(Printer, ReadOnlyFile) {
    e2e::Sandbox sb;
    install_copier(sb, copier("exit 0"));
    sb.write("plot.plt", plot);
    sb.write("PRN", "");
    fs::permissions(sb.path("PRN"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::vector<std::string> env = {"PLOTVIEW_PRN=" + sb.path("PRN")};
    e2e::Result r;
    if (::geteuid() != 0) {
        r = sb.run({"plot.plt"}, "cce", env);
    } else {
        const uid_t nobody = 65534;
        for (const auto& e : fs::recursive_directory_iterator(sb.dir()))
            ASSERT_EQ(::lchown(e.path().c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown(sb.dir().c_str(), nobody, nobody), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(90);
            if (::access(PLOTVIEW_BIN, X_OK) != 0) ::_exit(91);
            try {
                ::_exit(sb.run({"plot.plt"}, "cce", env).status);
            } catch (...) {
                ::_exit(92);
            }
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 91) GTEST_SKIP() << PLOTVIEW_BIN << " cannot be run by nobody";
        ASSERT_LT(WEXITSTATUS(status), 90);
        r.status = WEXITSTATUS(status);
        r.out = sb.read(".out");
        r.err = sb.read(".err");
    }
    robust::expect_clean_end(r, "cce", twice("plotview: printer " + sb.path("PRN") + ": Permission denied\n"), 2);
    EXPECT_EQ(sb.read("PRN"), "");
    expect_snapshots_private_and_removed(sb, 0);
}


// A device node whose driver has no device behind it (a USB printer port
// with no printer) refuses the open at once instead of blocking.
TEST(Printer, DeviceWithoutItsHardwareIsReported) {
    e2e::Sandbox sb;
    install_copier(sb, copier("exit 0"));
    if (::mknod(sb.path("lp0").c_str(), S_IFCHR | 0600, ::makedev(180, 0)) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    const auto r = robust::run_plot(sb, plot, "ce", {"PLOTVIEW_PRN=" + sb.path("lp0")});
    robust::expect_clean_end(r, "ce", "plotview: printer " + sb.path("lp0") + ": No such device or address\n", 2);
}

struct LinkCase {
    std::string name;
    bool shared_dir;  // the folder is sticky and world-writable (mode 1777)
    uid_t dir_owner, link_owner;
    bool followed;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class ImplicitPrnLink : public ::testing::TestWithParam<LinkCase> {};

// The implicit ./PRN as a symlink to a file elsewhere, as root. In a sticky
// world-writable folder a link that another user owns is not followed (its
// target is neither created nor appended to); in every other case it is,
// as a user's own PRN -> /dev/usb/lp0 would be.
TEST_P(ImplicitPrnLink, FollowsOnlyUnderTheProtectedSymlinkRule) {
    const LinkCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "links owned by another user need root";
    e2e::Sandbox sb;
    install_copier(sb, copier("printf PAGE >&$PLOTVIEW_PRN_FD"));
    fs::create_directories(sb.path("elsewhere"));
    const std::string target = sb.path("elsewhere/printer");
    fs::create_symlink(target, sb.path("PRN"));
    ASSERT_EQ(::lchown(sb.path("PRN").c_str(), c.link_owner, c.link_owner), 0);
    sb.write("plot.plt", plot);
    ASSERT_EQ(::chown(sb.dir().c_str(), c.dir_owner, c.dir_owner), 0);
    ASSERT_EQ(::chmod(sb.dir().c_str(), c.shared_dir ? 01777 : 0755), 0);
    const auto r = robust::run_plot(sb, plot, "cce", {"PLOTVIEW_PRN="});
    EXPECT_EQ(::chmod(sb.dir().c_str(), 0700), 0);
    EXPECT_EQ(::chown(sb.dir().c_str(), 0, 0), 0);
    if (c.followed) {
        robust::expect_clean_end(r, "cce");
        EXPECT_EQ(sb.read("elsewhere/printer"), "PAGE\r\fPAGE\r\f");
    } else {
        robust::expect_clean_end(r, "cce",
                                 twice("plotview: printer PRN: symlink not followed: owned by another "
                                       "user in a sticky world-writable directory\n"),
                                 2);
        EXPECT_FALSE(sb.exists("elsewhere/printer"));
        expect_snapshots_private_and_removed(sb, 0);
    }
}

constexpr uid_t root = 0, nobody = 65534;

INSTANTIATE_TEST_SUITE_P(
    Links, ImplicitPrnLink,
    ::testing::Values(LinkCase{"another_users_link_in_a_shared_folder", true, root, nobody, false},
                      LinkCase{"own_link_in_a_shared_folder", true, root, root, true},
                      LinkCase{"folder_owners_link_in_a_shared_folder", true, nobody, nobody, true},
                      LinkCase{"another_users_link_in_a_private_folder", false, root, nobody, true}),
    [](const auto& info) { return info.param.name; });

// plotview itself ended by a signal while the copier runs (the copier sends
// it to its parent, plotview): it dies by that signal, whichever terminating
// signal it is, and the snapshot is removed all the same.
class SignalDuringCopy : public ::testing::TestWithParam<int> {};

TEST_P(SignalDuringCopy, RemovesTheSnapshot) {
    const rlimit no_core{0, 0};  // crash signals: no core files, no note about them
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &no_core), 0);
    e2e::Sandbox sb;
    install_copier(sb, copier("kill -" + std::to_string(GetParam()) + " $PPID; sleep 1"));
    const auto r = robust::run_plot(sb, plot, "ce");
    EXPECT_EQ(r.status, 128 + GetParam());
    EXPECT_EQ(r.err, "");
    expect_snapshots_private_and_removed(sb, 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringCopy, ::testing::ValuesIn(robust::terminating_signals()),
                         [](const auto& info) { return robust::signal_name(info.param); });


// A copy that failed leaves nothing behind that spoils the next: here the
// printer command fails the first time only; the second copy arrives whole,
// and the run still ends with status 2.
TEST(HardCopy, AFailedCopyDoesNotSpoilTheNext) {
    e2e::Sandbox sb;
    install_copier(sb, copier("printf 'PAGE%s' \"$n\" >&$PLOTVIEW_PRN_FD"));
    const std::string device =
        "|if [ -e \"$SANDBOX/once\" ]; then cat >> \"$SANDBOX/printed\"; "
        "else touch \"$SANDBOX/once\"; cat >/dev/null; exit 4; fi";
    const auto r = robust::run_plot(sb, plot, "cce", {"PLOTVIEW_PRN=" + device});
    robust::expect_clean_end(r, "cce",
                             "plotview: printer " + device + ": command exited with status 4\n", 2);
    EXPECT_EQ(sb.read("printed"), "PAGE1\r\f");
    expect_snapshots_private_and_removed(sb, 2);
    EXPECT_EQ(sb.shot(0).rgb, sb.shot(1).rgb);
}

}  // namespace
