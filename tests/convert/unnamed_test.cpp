// Outputs begun and not complete: a signal leaves none of them. New outputs
// are written without a name and linked in when complete: a name taken
// meanwhile is replaced, as a file there from the start would be; the
// parallel run's parent, holding many done behind a slow file, gives the
// rest temporary names, which a signal still removes.
// Relies on build/plotview, the sandbox and /proc; the runs wait on a FIFO
// input the test holds open, never on time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

namespace fs = std::filesystem;
using e2e::Sandbox;

namespace {

std::size_t temporaries(const std::string& dir) {
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        n += e.path().filename().string().find(".part-") != std::string::npos;
    return n;
}

bool wait_for_outputs(const Sandbox& sb, pid_t pid, std::size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (e2e::outputs_begun(sb.path("out"), pid) >= n) return true;
        std::this_thread::yield();
    }
    return false;
}

std::string drawing(int n) {
    return "J" + std::to_string(1 + n % 7) + "\nM" + std::to_string(100 + 13 * n) + ",200\nD" +
           std::to_string(2400 - 7 * n) + ",300\n";
}

}  // namespace

// SIGTERM while a file is still being read: the command file is a FIFO the
// test holds open, so plotview is mid-file for certain when the signal comes.
// It goes once the output is begun; neither a temporary file nor a file
// under the requested name is left. A new output has no name until it is
// complete, so even SIGKILL leaves nothing of it; one that would replace a
// file is written under a temporary name, which SIGTERM removes, and the
// file it would have replaced stays as it was.
TEST(Convert, InterruptedConversionLeavesNoFile) {
    struct Case {
        const char* out;
        int sig;
        bool replacing;
    };
    for (const Case c : {Case{"out.pdf", SIGTERM, false}, Case{"out.ps", SIGTERM, false},
                         Case{"out.pdf", SIGKILL, false}, Case{"out.pdf", SIGTERM, true}}) {
        const char* out = c.out;
        SCOPED_TRACE(out);
        SCOPED_TRACE(c.sig);
        SCOPED_TRACE(c.replacing);
        Sandbox sb;
        if (c.replacing) sb.write(out, "old");
        ASSERT_EQ(::mkfifo(sb.path("plot.fifo").c_str(), 0600), 0);
        const pid_t pid = e2e::spawn_plotview(sb, {"-o", out, "plot.fifo"});
        ASSERT_GT(pid, 0);
        const int fd = ::open(sb.path("plot.fifo").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const std::string part = drawing(1) + "/\n" + drawing(2) + "/\nD100,100\n";
        ASSERT_EQ(::write(fd, part.data(), part.size()), static_cast<ssize_t>(part.size()));
        // The event: the output begun, named only when it replaces a file.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool seen = false, named = false;
        while (!seen && std::chrono::steady_clock::now() < deadline) {
            named |= temporaries(sb.dir()) > 0;
            seen = e2e::outputs_begun(sb.dir(), pid) > 0;
            if (!seen) std::this_thread::yield();
        }
        ASSERT_TRUE(seen) << "no output was begun";
        EXPECT_EQ(named, c.replacing);
        ASSERT_EQ(::kill(pid, c.sig), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(fd);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status;
        EXPECT_EQ(temporaries(sb.dir()), 0u);
        if (c.replacing) EXPECT_EQ(sb.read(out), "old");
        else EXPECT_FALSE(sb.exists(out));
        EXPECT_EQ(sb.read("err.txt"), "");
    }
}

// A file comes under the output's name while the output is written: in turn
// and in a parallel run, the output replaces it once complete.
TEST(UnnamedOutputs, NameTakenMeanwhileIsReplaced) {
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        Sandbox sb;
        fs::create_directories(sb.path("out"));
        sb.write("a.plt", drawing(1));
        ASSERT_EQ(::mkfifo(sb.path("slow.fifo").c_str(), 0600), 0);
        const pid_t pid = e2e::spawn_plotview(sb, {"-j", jobs, "-T", "pdf", "-o", "out/", "slow.fifo", "a.plt"});
        ASSERT_GT(pid, 0);
        const int fifo = ::open(sb.path("slow.fifo").c_str(), O_WRONLY);
        ASSERT_GE(fifo, 0);
        const std::string part = drawing(2);
        ASSERT_EQ(::write(fifo, part.data(), part.size()), static_cast<ssize_t>(part.size()));
        ASSERT_TRUE(wait_for_outputs(sb, pid, 1));
        EXPECT_EQ(temporaries(sb.path("out")), 0u) << "a new output has no name";
        sb.write("out/slow.pdf", "came meanwhile");
        ::close(fifo);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(sb.read("err.txt"), "");
        EXPECT_EQ(sb.read("out/slow.pdf").substr(0, 5), "%PDF-");
        EXPECT_EQ(sb.read("out/a.pdf").substr(0, 5), "%PDF-");
        EXPECT_EQ(temporaries(sb.dir()), 0u);
    }
}

// Files done behind a slow first one: the parent keeps them open without a
// name (as many as its descriptor limit allows, raised to the hard limit),
// none under a temporary name. Once the first is done, all are in place with
// the bytes of a run in turn; a signal instead leaves none of them and no
// temporary file.
TEST(UnnamedOutputs, ManyHeldBehindASlowFileStayUnnamed) {
    for (const bool interrupted : {false, true}) {
        SCOPED_TRACE(interrupted);
        Sandbox sb;
        std::vector<std::string> args = {"-j", "2", "-T", "png", "-o", "out/", "slow.fifo"};
        std::vector<std::string> in_turn = {"-j", "1", "-T", "png", "-o", "turn/", "slow.plt"};
        for (int i = 0; i < 80; ++i) {
            const std::string name = "f" + std::to_string(i) + ".plt";
            sb.write(name, drawing(i));
            args.push_back(name);
            in_turn.push_back(name);
        }
        sb.write("slow.plt", drawing(99));
        ASSERT_EQ(::mkfifo(sb.path("slow.fifo").c_str(), 0600), 0);
        const pid_t pid = e2e::spawn_plotview(sb, args);
        ASSERT_GT(pid, 0);
        const int fifo = ::open(sb.path("slow.fifo").c_str(), O_WRONLY);
        ASSERT_GE(fifo, 0);
        // Most are done (one may wait in the slow file's worker, sent ahead).
        ASSERT_TRUE(wait_for_outputs(sb, pid, 70)) << e2e::outputs_begun(sb.path("out"), pid);
        EXPECT_EQ(temporaries(sb.path("out")), 0u) << "held under a temporary name";
        const std::string rest = drawing(99);
        if (interrupted) {
            ASSERT_EQ(::kill(pid, SIGTERM), 0);
        } else {
            ASSERT_EQ(::write(fifo, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
        }
        ::close(fifo);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_EQ(temporaries(sb.dir()), 0u);
        if (interrupted) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
            EXPECT_FALSE(fs::exists(sb.path("out/f0.png")));
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(sb.run(in_turn, "").status, 0);
        for (int i = 0; i < 80; ++i) {
            const std::string name = "f" + std::to_string(i) + ".png";
            EXPECT_EQ(sb.read("out/" + name), sb.read("turn/" + name)) << name;
        }
        EXPECT_EQ(sb.read("out/slow.png"), sb.read("turn/slow.png"));
    }
}
