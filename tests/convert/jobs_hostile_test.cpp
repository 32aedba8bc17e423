// The parallel convert mode where machines break it: descriptor limits
// (ulimit -n in a shell that then runs plotview), a small tmpfs that fills,
// SIGKILL of the parent and of a worker at seeded random moments, SIGTERM
// ignored at start. Each run is compared with what -j 1 makes and says.
// Relies on build/plotview, /bin/sh, the sandbox, /proc; the tmpfs cases
// need root (skipped otherwise). Moments are chosen by counting outputs
// made, never by time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

namespace fs = std::filesystem;
using e2e::Sandbox;

namespace {

// Every file under dir with its bytes, the PDF creation date masked.
std::map<std::string, std::string> tree(const std::string& dir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string bytes = e2e::read_file(it->path());
        const std::size_t date = bytes.find("CreationDate");
        if (date != std::string::npos) bytes.erase(date, bytes.find_first_of(")\n", date) - date);
        files[fs::relative(it->path(), dir)] = bytes;
    }
    return files;
}

std::size_t hidden(const std::string& dir) {
    std::size_t n = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        n += it->path().filename().string().find(".part-") != std::string::npos;
    return n;
}

std::string drawing(int n, int pages) {
    std::string s;
    for (int p = 0; p < pages; ++p) {
        if (p) s += "/\n";
        s += "J" + std::to_string(1 + (n + p) % 7) + "\n";
        for (int k = 0; k < 20; ++k)
            s += "M" + std::to_string(100 + (13 * n + 31 * k) % 2000) + "," + std::to_string(200 + 7 * k) + "\nD" +
                 std::to_string(2400 - (7 * n + 17 * k) % 2000) + "," + std::to_string(300 + 11 * p + 5 * k) + "\n";
    }
    return s;
}

// count files in.../fN.plt of one to three pages.
std::vector<std::string> inputs(const Sandbox& sb, int count) {
    fs::create_directories(sb.path("in"));
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("in/f" + std::to_string(i) + ".plt");
        sb.write(names.back(), drawing(i, 1 + i % 3));
    }
    return names;
}

// plotview run by /bin/sh after the shell's commands (ulimit, trap): exec
// keeps the process, so the pid returned is plotview's.
pid_t spawn_in_shell(const Sandbox& sb, const std::string& commands, const std::vector<std::string>& args) {
    return e2e::spawn_plotview(sb, args, -1, {"/bin/sh", "-c", commands + "; exec \"$0\" \"$@\""});
}

struct Ran {
    int status = -1;  // exit status, or 128 + signal
    std::string err;
};

Ran run_in_shell(const Sandbox& sb, const std::string& commands, const std::vector<std::string>& args) {
    const pid_t pid = spawn_in_shell(sb, commands, args);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return {};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), e2e::read_file(sb.path("err.txt"))};
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& files) {
    args.insert(args.end(), files.begin(), files.end());
    return args;
}

// What -j 1 makes of files in format, under one/.
std::map<std::string, std::string> made_in_turn(const Sandbox& sb, const std::vector<std::string>& files,
                                                const char* format) {
    const Ran one = run_in_shell(sb, ":", with({"-j", "1", "-T", format, "-o", "one/"}, files));
    EXPECT_EQ(one.status, 0) << one.err;
    return tree(sb.path("one"));
}

// Whether pid still runs (a zombie has ended).
bool runs(pid_t pid) {
    const std::string line = e2e::read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

// Waits, up to a bound, until none of pids runs.
bool all_end(const std::vector<pid_t>& pids) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        bool any = false;
        for (pid_t p : pids) any = any || runs(p);
        if (!any) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
}

// Waits until at least n files lie under dir (complete outputs), or pid ends.
bool made_at_least(const std::string& dir, std::size_t n, pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::size_t count = 0;
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            count += it->path().filename().string()[0] != '.';
        if (count >= n) return true;
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return false;
        std::this_thread::yield();
    }
    return false;
}

}  // namespace

// Under a descriptor limit, -j N makes the files -j 1 makes, with the same
// messages; 64 descriptors and 15 jobs once made 13 files and said
// "OUT: Bad file descriptor". -j 400 and -j 1024 on 1000 files run under the
// usual limit of 1024.
TEST(ConvertJobsHostile, DescriptorLimitsGiveWhatOneAtATimeGives) {
    Sandbox sb;
    const std::vector<std::string> files = inputs(sb, 300);
    const auto expected = made_in_turn(sb, files, "pdf");
    ASSERT_EQ(expected.size(), 300u);
    const struct {
        const char* limit;
        const char* jobs;
        const char* format;
    } cases[] = {{"64", "15", "pdf"}, {"40", "15", "pdf"}, {"24", "8", "pdf"}, {"64", "15", "png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("ulimit -n ") + c.limit + " -j " + c.jobs + " " + c.format);
        const std::string out = std::string("l") + c.limit + c.format;
        const Ran ran = run_in_shell(sb, std::string("ulimit -n ") + c.limit,
                                     with({"-j", c.jobs, "-T", c.format, "-o", out + "/"}, files));
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.err, "");
        if (std::string(c.format) == "pdf") EXPECT_TRUE(tree(sb.path(out)) == expected);
        else EXPECT_EQ(tree(sb.path(out)).size(), 100u + 2 * 100u + 3 * 100u);
        EXPECT_EQ(hidden(sb.dir()), 0u);
    }
}

TEST(ConvertJobsHostile, ManyJobsUnderTheUsualLimit) {
    Sandbox sb;
    const std::vector<std::string> files = inputs(sb, 1000);
    for (const char* jobs : {"400", "1024"}) {
        SCOPED_TRACE(jobs);
        const std::string out = std::string("j") + jobs;
        const Ran ran = run_in_shell(sb, "ulimit -n 1024", with({"-j", jobs, "-T", "png", "-o", out + "/"}, files));
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.err, "");
        EXPECT_EQ(tree(sb.path(out)).size(), 334u + 2 * 333u + 3 * 333u);
        EXPECT_EQ(hidden(sb.dir()), 0u);
    }
}

// kill -9 of the parent at seeded random moments (after k outputs are
// made): no hidden temporary file is left, for new outputs or replacing
// ones, and every worker ends with it. What is left under a name is whole,
// as -j 1 made it.
TEST(ConvertJobsHostile, SigkillOfTheParentLeavesNoHiddenFileNorWorker) {
    Sandbox sb;
    const std::vector<std::string> files = inputs(sb, 240);
    const auto whole = made_in_turn(sb, files, "pdf");
    std::mt19937 pick(20270104);
    for (const bool replacing : {false, true})
    for (int round = 0; round < 4; ++round) {
        const std::size_t k = std::uniform_int_distribution<std::size_t>(1, replacing ? 20 : 200)(pick);
        SCOPED_TRACE("replacing " + std::to_string(replacing) + ", killed after " + std::to_string(k));
        const std::string out = "k" + std::to_string(replacing) + std::to_string(round);
        if (replacing) {
            fs::create_directories(sb.path(out));
            for (const auto& [name, bytes] : whole) sb.write(out + "/" + name, "old " + name);
        }
        const pid_t pid = spawn_in_shell(sb, ":", with({"-j", "15", "-T", "pdf", "-o", out + "/"}, files));
        ASSERT_GT(pid, 0);
        if (!replacing) ASSERT_TRUE(made_at_least(sb.path(out), k, pid));
        else ASSERT_TRUE(made_at_least(sb.path(out), whole.size(), pid));
        const std::vector<pid_t> workers = e2e::children_of(pid);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(all_end(workers)) << "a worker outlived its parent";
        EXPECT_EQ(hidden(sb.dir()), 0u);
        for (const auto& [name, bytes] : tree(sb.path(out)))
            if (bytes != "old " + name) {
                EXPECT_EQ(bytes, whole.at(name)) << name;
            }
    }
}

// kill -9 of the parent while a worker waits inside a file (a FIFO the test
// holds open): that worker, which will not talk to its parent again until
// the file ends, ends with it all the same.
TEST(ConvertJobsHostile, AWorkerInsideAFileEndsWithItsKilledParent) {
    Sandbox sb;
    std::vector<std::string> files = inputs(sb, 8);
    files.insert(files.begin() + 1, "slow.fifo");
    ASSERT_EQ(::mkfifo(sb.path("slow.fifo").c_str(), 0600), 0);
    const pid_t pid = e2e::spawn_plotview(sb, with({"-j", "4", "-T", "pdf", "-o", "out/"}, files));
    ASSERT_GT(pid, 0);
    const int fifo = ::open(sb.path("slow.fifo").c_str(), O_WRONLY);  // a worker reads it
    ASSERT_GE(fifo, 0);
    const std::string part = drawing(1, 2);
    ASSERT_EQ(::write(fifo, part.data(), part.size()), static_cast<ssize_t>(part.size()));
    ASSERT_TRUE(made_at_least(sb.path("out"), 1, pid));
    const std::vector<pid_t> workers = e2e::children_of(pid);
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(all_end(workers)) << "a worker outlived its parent";
    ::signal(SIGPIPE, SIG_IGN);
    errno = 0;
    EXPECT_EQ(::write(fifo, "D1,1\n", 5), -1) << "a worker still reads the FIFO";
    EXPECT_EQ(errno, EPIPE);
    ::close(fifo);
    EXPECT_EQ(hidden(sb.dir()), 0u);
    EXPECT_EQ(e2e::outputs_begun(sb.path("out"), pid), 0u);
}

// A worker killed (SIGKILL, SIGSEGV) at seeded random moments: one line
// names its file and the signal, that file counts as failed, the run goes on
// and every other file is as -j 1 made it.
TEST(ConvertJobsHostile, AWorkerKilledFailsOnlyItsFile) {
    Sandbox sb;
    const std::vector<std::string> files = inputs(sb, 200);
    const auto expected = made_in_turn(sb, files, "png");
    std::mt19937 pick(4);
    for (const int sig : {SIGKILL, SIGSEGV, SIGKILL}) {
        const std::size_t k = std::uniform_int_distribution<std::size_t>(1, 300)(pick);
        SCOPED_TRACE(std::string(sigabbrev_np(sig)) + " after " + std::to_string(k));
        const std::string out = "w" + std::to_string(k);
        const pid_t pid = spawn_in_shell(sb, ":", with({"-j", "6", "-T", "png", "-o", out + "/"}, files));
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(made_at_least(sb.path(out), k, pid));
        // The parent is held while a worker is picked and killed: going on,
        // it could hand out the last files and end its workers meanwhile.
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        const std::vector<pid_t> workers = e2e::children_of(pid);
        if (!workers.empty())
            ::kill(workers[std::uniform_int_distribution<std::size_t>(0, workers.size() - 1)(pick)], sig);
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
        ASSERT_FALSE(workers.empty());
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const std::string err = e2e::read_file(sb.path("err.txt"));
        if (err.empty()) continue;  // the worker was between files, or had ended
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        const std::string tail = ": not converted: its worker was killed by SIG" + std::string(sigabbrev_np(sig)) + "\n";
        ASSERT_TRUE(err.starts_with("plotview: in/f") && err.ends_with(tail) &&
                    std::count(err.begin(), err.end(), '\n') == 1)
            << err;
        const std::string stem = err.substr(13, err.size() - tail.size() - 13 - 4);  // fN
        for (const auto& [name, bytes] : expected) {
            const bool its = name == stem + ".png" || name.starts_with(stem + "-");
            if (its) continue;  // what it had made may or may not be there
            auto got = tree(sb.path(out));
            ASSERT_TRUE(got.count(name)) << name;
            EXPECT_EQ(got[name], bytes) << name;
        }
        EXPECT_EQ(hidden(sb.dir()), 0u);
    }
}

// With SIGTERM ignored at start (nohup-like), an interrupt still leaves no
// temporary file, new or replacing, and no worker.
TEST(ConvertJobsHostile, SigtermIgnoredAtStartLeavesNothing) {
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing);
        Sandbox sb;
        const std::vector<std::string> files = inputs(sb, 120);
        if (replacing) {
            fs::create_directories(sb.path("out"));
            for (int i = 0; i < 120; ++i) sb.write("out/f" + std::to_string(i) + ".pdf", "old");
        }
        const pid_t pid = spawn_in_shell(sb, "trap '' TERM", with({"-j", "8", "-T", "pdf", "-o", "out/"}, files));
        ASSERT_GT(pid, 0);
        // Once workers write: new outputs appear, or replacing ones are begun.
        if (replacing) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (e2e::outputs_begun(sb.path("out"), pid) < 4 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
        } else {
            ASSERT_TRUE(made_at_least(sb.path("out"), 10, pid));
        }
        const std::vector<pid_t> workers = e2e::children_of(pid);
        ::kill(pid, SIGTERM);  // ignored
        ::kill(pid, SIGINT);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
        EXPECT_TRUE(all_end(workers));
        EXPECT_EQ(hidden(sb.dir()), 0u);
        EXPECT_EQ(e2e::outputs_begun(sb.path("out"), pid), 0u);
    }
}

// A small tmpfs that fills: -j 15 makes the files -j 1 makes and says what
// it says (the failing output, then each file not converted), new or
// replacing, in PNG and PDF.
TEST(ConvertJobsHostile, FullDiskGivesWhatOneAtATimeGives) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    Sandbox sb;
    const std::vector<std::string> files = inputs(sb, 400);
    fs::create_directories(sb.path("disk"));
    if (::mount("tmpfs", sb.path("disk").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no tmpfs here: " << std::strerror(errno);
    for (const char* format : {"png", "pdf"})
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(std::string(format) + (replacing ? " replacing" : " new"));
        std::map<std::string, std::map<std::string, std::string>> made;
        std::map<std::string, Ran> ran;
        for (const std::string jobs : {"1", "15"}) {
            fs::remove_all(sb.path("disk/out"));
            if (replacing) run_in_shell(sb, ":", with({"-j", "1", "-T", format, "-o", "disk/out/"}, files));
            ran[jobs] = run_in_shell(sb, ":", with({"-j", jobs, "-T", format, "-o", "disk/out/"}, files));
            made[jobs] = tree(sb.path("disk/out"));
        }
        EXPECT_EQ(ran["1"].status, 1);
        EXPECT_NE(ran["1"].err.find(": No space left on device\n"), std::string::npos) << ran["1"].err;
        EXPECT_NE(ran["1"].err.find("plotview: in/f399.plt: not converted: the run ended at an earlier file\n"),
                  std::string::npos);
        EXPECT_EQ(ran["15"].status, ran["1"].status);
        EXPECT_EQ(ran["15"].err, ran["1"].err);
        EXPECT_EQ(made["15"].size(), made["1"].size());
        EXPECT_TRUE(made["15"] == made["1"]);
        EXPECT_EQ(hidden(sb.dir()), 0u);
    }
    ::umount2(sb.path("disk").c_str(), MNT_DETACH);
}
