// Several files converted at once (-j): the same files, bytes, messages and
// status as one at a time; a signal during a parallel run leaves no temporary
// file and no worker; the progress line on a pseudo-terminal.
// Relies on build/plotview, the sandbox and the pty runner; the workers are
// synchronised on a FIFO input that the test holds open, never on time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../robust/pty_run.h"
#include "e2e_support.h"


namespace fs = std::filesystem;
using e2e::Sandbox;

namespace {

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

// Every file under dir with its bytes; masked: the creation date, which
// cairo takes from the clock, and the number of cairo's SVG surface, which
// it counts over the whole process (the pen view's SVG is cairo's for now).
std::map<std::string, std::string> tree(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::string bytes = e2e::read_file(e.path());
        const std::size_t date = bytes.find("CreationDate");
        if (date != std::string::npos)
            bytes.erase(date, bytes.find_first_of(")\n", date) - date);
        const std::string surface = "<g id=\"surface";
        for (std::size_t at = bytes.find(surface); at != std::string::npos; at = bytes.find(surface, at + 1))
            bytes.erase(at + surface.size(), bytes.find('"', at + surface.size()) - at - surface.size());
        files[fs::relative(e.path(), dir)] = bytes;
    }
    return files;
}

std::vector<std::string> temporaries(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().find(".part-") != std::string::npos) found.push_back(e.path());
    return found;
}

// A small drawing that differs with n, of one page or of pages pages.
std::string drawing(int n, int pages = 1) {
    std::string s;
    for (int p = 0; p < pages; ++p) {
        if (p) s += "/\n";
        s += "J" + std::to_string(1 + (n + p) % 7) + "\nM" + std::to_string(100 + 13 * n) + ",200\nD" +
             std::to_string(2400 - 7 * n) + "," + std::to_string(300 + 11 * p) + "\n";
    }
    return s;
}

// The folder of mixed inputs: good files of one and of several pages, a
// missing one, an unreadable one (unreadable unless the tests run as root),
// a folder, and names that clash once numbered.
std::vector<std::string> mixed_inputs(const Sandbox& sb) {
    std::vector<std::string> names;
    fs::create_directories(sb.path("in/sub"));
    for (int i = 0; i < 24; ++i) {
        const std::string name = "in/f" + std::to_string(i) + ".plt";
        sb.write(name, drawing(i, 1 + i % 3));
        names.push_back(name);
        if (i == 5) names.push_back("in/missing.plt");
        if (i == 9) names.push_back("in/sub");
        if (i == 12) {
            sb.write("in/locked.plt", drawing(99));
            ::chmod(sb.path("in/locked.plt").c_str(), 0);
            names.push_back("in/locked.plt");
        }
    }
    sb.write("in/g-1.plt", drawing(40));
    sb.write("in/g.plt", drawing(41, 2));  // its page 1 would be g-1's name
    sb.write("in/h.plt", drawing(42, 3));
    sb.write("in/h-2.plt", drawing(43));  // after h: h-2 is taken
    for (const char* n : {"in/g-1.plt", "in/g.plt", "in/h.plt", "in/h-2.plt"}) names.push_back(n);
    return names;
}

}  // namespace

// -j 8 gives what -j 1 gives: files, bytes, messages in the order of the
// inputs, and status, in every format.
TEST(ConvertJobs, ParallelEqualsOneAtATime) {
    for (const char* format : {"png", "pdf", "ps", "svg", "sixel"}) {
        SCOPED_TRACE(format);
        Sandbox sb;
        const std::vector<std::string> inputs = mixed_inputs(sb);
        std::map<std::string, std::map<std::string, std::string>> made;
        std::map<std::string, e2e::Result> results;
        for (const std::string jobs : {"1", "8"}) {
            std::vector<std::string> args = {"-j", jobs, "-T", format, "-o", "out" + jobs + "/"};
            args.insert(args.end(), inputs.begin(), inputs.end());
            results[jobs] = sb.run(args, "");
            made[jobs] = tree(sb.path("out" + jobs));
        }
        EXPECT_EQ(results["1"].status, 1);
        EXPECT_EQ(results["8"].status, results["1"].status);
        const std::string err1 = replaced(results["1"].err, "out1/", "OUT/");
        EXPECT_EQ(replaced(results["8"].err, "out8/", "OUT/"), err1);
        EXPECT_NE(err1.find("plotview: in/missing.plt: No such file or directory\n"), std::string::npos)
            << err1;
        EXPECT_NE(err1.find("plotview: in/sub: Is a directory\n"), std::string::npos) << err1;
        if (std::string(format) == "png" || std::string(format) == "svg") {
            const std::string ext = format;
            EXPECT_NE(err1.find("plotview: in/g.plt: not converted: OUT/g-1." + ext +
                                " is made from an earlier file\n"),
                      std::string::npos)
                << err1;
            EXPECT_NE(err1.find("plotview: in/h-2.plt: not converted: OUT/h-2." + ext +
                                " is made from an earlier file\n"),
                      std::string::npos)
                << err1;
            EXPECT_TRUE(made["1"].count("f1-2." + ext)) << "numbered pages";
        }
        EXPECT_GT(made["1"].size(), 24u);
        EXPECT_TRUE(made["1"] == made["8"]) << "the files or their bytes differ";
        EXPECT_TRUE(temporaries(sb.dir()).empty());
    }
}

// An output whose own name is at fault (a folder in its place) fails only
// its file, under -j 1 and -j 8 alike: every other file is made.
TEST(ConvertJobs, OutputNameFailureStopsOnlyItsFile) {
    Sandbox sb;
    std::vector<std::string> inputs;
    for (int i = 0; i < 20; ++i) {
        sb.write("f" + std::to_string(i) + ".plt", drawing(i, 1 + i % 2));
        inputs.push_back("f" + std::to_string(i) + ".plt");
    }
    std::map<std::string, std::map<std::string, std::string>> made;
    std::map<std::string, e2e::Result> results;
    for (const std::string jobs : {"1", "8"}) {
        // Folders in the way of the fifth file's output and of the tenth's first page.
        fs::create_directories(sb.path("out" + jobs + "/f4.png/keep"));
        fs::create_directories(sb.path("out" + jobs + "/f9-1.png/keep"));
        std::vector<std::string> args = {"-j", jobs, "-T", "png", "-o", "out" + jobs};
        args.insert(args.end(), inputs.begin(), inputs.end());
        results[jobs] = sb.run(args, "");
        made[jobs] = tree(sb.path("out" + jobs));
    }
    EXPECT_EQ(results["1"].status, 1);
    EXPECT_EQ(results["8"].status, 1);
    EXPECT_EQ(results["1"].err,
              "plotview: out1/f4.png: Is a directory\nplotview: out1/f9-1.png: Is a directory\n");
    EXPECT_EQ(replaced(results["8"].err, "out8/", "out1/"), results["1"].err);
    EXPECT_EQ(made["1"].size(), 10u + 2u * 9u - 1u) << "all but f4 and f9's first page, and what follows it";
    EXPECT_FALSE(made["1"].count("f9-2.png")) << "no page after the one that failed";
    EXPECT_TRUE(made["1"] == made["8"]);
    EXPECT_TRUE(temporaries(sb.dir()).empty());
}

namespace {

// Waits until at least n outputs of pid's are begun in dir and the files
// done lie there.
bool outputs_appear(const std::string& dir, pid_t pid, std::size_t n, const std::vector<std::string>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        bool all = e2e::outputs_begun(dir, pid) >= n;
        for (const auto& d : done) all = all && fs::exists(dir + "/" + d);
        if (all) return true;
        std::this_thread::yield();
    }
    return false;
}

}  // namespace

// A terminating signal while workers write: one worker reads a FIFO the test
// holds open, the later ones have begun their outputs and wait for it to be
// done (with -j 1, the conversion in turn reads the FIFO). None of their
// temporary files stays, no worker outlives the run (the FIFO loses its
// reader), and no later file is under its name: new outputs are unnamed
// until placed; those that replace files are under temporary names, held by
// the parent once done, and the files they would replace stay as they were.
TEST(ConvertJobs, SignalDuringParallelRunLeavesNoTemporaryFile) {
    for (const bool replacing : {false, true})
    for (const int jobs : {4, 1})
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(sig));
        SCOPED_TRACE(jobs);
        SCOPED_TRACE(replacing);
        Sandbox sb;
        if (replacing) {
            fs::create_directories(sb.path("out"));
            for (int i = 2; i < 6; ++i) sb.write("out/f" + std::to_string(i) + ".pdf", "old");
        }
        std::vector<std::string> args = {"-j", std::to_string(jobs), "-T", "pdf", "-o", "out/"};
        for (int i = 0; i < 6; ++i) {
            if (i == 2) args.push_back("slow.fifo");
            sb.write("f" + std::to_string(i) + ".plt", drawing(i));
            args.push_back("f" + std::to_string(i) + ".plt");
        }
        ASSERT_EQ(::mkfifo(sb.path("slow.fifo").c_str(), 0600), 0);
        const pid_t pid = e2e::spawn_plotview(sb, args);
        ASSERT_GT(pid, 0);
        const int fifo = ::open(sb.path("slow.fifo").c_str(), O_WRONLY);
        ASSERT_GE(fifo, 0);
        const std::string part = drawing(7, 2);
        ASSERT_EQ(::write(fifo, part.data(), part.size()), static_cast<ssize_t>(part.size()));
        // The files before the FIFO are done; the FIFO's output and, with
        // several jobs, those of three later files are begun.
        ASSERT_TRUE(outputs_appear(sb.path("out"), pid, jobs == 1 ? 1 : 4, {"f0.pdf", "f1.pdf"}))
            << e2e::outputs_begun(sb.path("out"), pid);
        ASSERT_EQ(::kill(pid, sig), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_TRUE(temporaries(sb.dir()).empty());
        for (int i = 2; i < 6; ++i) {
            const std::string later = "out/f" + std::to_string(i) + ".pdf";
            if (replacing) EXPECT_EQ(sb.read(later), "old") << i;
            else EXPECT_FALSE(sb.exists(later)) << i;
        }
        EXPECT_TRUE(sb.exists("out/f0.pdf"));
        EXPECT_EQ(sb.read("err.txt"), "");
        ::signal(SIGPIPE, SIG_IGN);
        errno = 0;
        EXPECT_EQ(::write(fifo, "D1,1\n", 5), -1) << "a worker still reads the FIFO";
        EXPECT_EQ(errno, EPIPE);
        ::close(fifo);
    }
}

namespace {

// The FIFO at path opened for writing once pid opens it to read; -1 when pid
// ends first, or after a bound.
int writer_once_read(const std::string& path, pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, 0);
            return fd;
        }
        if (errno != ENXIO || ::waitpid(pid, nullptr, WNOHANG) == pid) return -1;
        std::this_thread::yield();
    }
    return -1;
}

}  // namespace

// An output whose place is taken by a folder after it was written, while an
// earlier file still runs: -j 2 says what -j 1 says when the folder is there
// before that output is begun, and, the failure being that name's, goes on
// with the later files. Both runs wait on a FIFO input; with -j 2 a second
// FIFO tells that the file after the first has been converted.
TEST(ConvertJobs, OutputPlaceTakenWhileEarlierFileRuns) {
    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        Sandbox sb;
        sb.write("x.plt", drawing(1));
        sb.write("after.plt", drawing(2));
        ASSERT_EQ(::mkfifo(sb.path("first.fifo").c_str(), 0600), 0);
        ASSERT_EQ(::mkfifo(sb.path("next.fifo").c_str(), 0600), 0);
        const pid_t pid = e2e::spawn_plotview(
            sb, {"-j", std::to_string(jobs), "-T", "png", "-o", "out/", "first.fifo", "x.plt", "next.fifo",
                 "after.plt"});
        ASSERT_GT(pid, 0);
        const int first = ::open(sb.path("first.fifo").c_str(), O_WRONLY);
        ASSERT_GE(first, 0);
        int next = jobs > 1 ? ::open(sb.path("next.fifo").c_str(), O_WRONLY) : -1;
        ASSERT_TRUE(jobs == 1 || next >= 0);
        fs::create_directories(sb.path("out/x.png/keep"));
        const std::string part = drawing(3);
        ASSERT_EQ(::write(first, part.data(), part.size()), static_cast<ssize_t>(part.size()));
        ::close(first);
        if (next < 0) next = writer_once_read(sb.path("next.fifo"), pid);  // once x.plt is done
        ASSERT_GE(next, 0) << "the run never opened the FIFO";
        const std::string later = drawing(4);
        ASSERT_EQ(::write(next, later.data(), later.size()), static_cast<ssize_t>(later.size()));
        ::close(next);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_EQ(sb.read("err.txt"), "plotview: out/x.png: Is a directory\n");
        EXPECT_TRUE(sb.exists("out/first.png"));
        EXPECT_TRUE(sb.exists("out/next.png"));
        EXPECT_TRUE(sb.exists("out/after.png"));
        EXPECT_TRUE(temporaries(sb.dir()).empty());
    }
}

// The progress line on a terminal: a message comes on a line of its own, the
// line cleared first; files done are counted; at the end, and when a signal
// ends the run, the line is cleared.
TEST(ConvertJobs, ProgressLineOnATerminal) {
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        Sandbox sb;
        sb.write("a.plt", drawing(1));
        sb.write("b.plt", drawing(2));
        robust::PtyOptions options;
        options.errors_on_pty = true;
        {
            robust::PtyRun run(sb, {"-j", jobs, "-T", "png", "-o", "out/", "a.plt", "gone.plt", "b.plt"},
                               robust::Tty::stdin_only, options);
            const int status = run.wait_exit();
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            EXPECT_NE(run.out.find("\r\x1b[Kplotview: gone.plt: No such file or directory\r\n"),
                      std::string::npos)
                << run.out;
            EXPECT_NE(run.out.find("of 3 files"), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("plotview: 2 of 3 files"), std::string::npos) << run.out;
            EXPECT_TRUE(run.out.ends_with("\r\x1b[K")) << run.out;
        }
        // A signal while a file (a FIFO) is read: the line goes too.
        ASSERT_EQ(::mkfifo(sb.path("slow.fifo").c_str(), 0600), 0);
        robust::PtyRun run(sb, {"-j", jobs, "-T", "png", "-o", "out2/", "a.plt", "slow.fifo", "b.plt"},
                           robust::Tty::stdin_only, options);
        const int fifo = ::open(sb.path("slow.fifo").c_str(), O_WRONLY);
        ASSERT_GE(fifo, 0);
        ASSERT_TRUE(run.read_until("1 of 3 files")) << run.out;
        run.signal(SIGTERM);
        const int status = run.wait_exit();
        ::close(fifo);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_TRUE(run.out.ends_with("\r\x1b[K")) << run.out;
        EXPECT_TRUE(temporaries(sb.dir()).empty());
    }
}
