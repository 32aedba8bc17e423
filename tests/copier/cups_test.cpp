// Hard copies through a real CUPS queue: the test starts its own cupsd (its
// own configuration, socket, spool and logs in the sandbox) with a cups-pdf
// queue whose PDFs land in the sandbox, and ends it. Root only (see below).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace fs = std::filesystem;
using e2e::Sandbox;

extern char** environ;

namespace {

// The text a shell command writes on standard output.
std::string capture(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

int lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// A private cupsd. The cups-pdf backend reads its settings from the fixed
// /etc/cups/cups-pdf.conf (an output folder under the user's home), so the
// daemon runs in a mount namespace of its own where the sandbox's settings
// are bound over that file; the host's file and its CUPS are untouched.
// The backend has mode 0700 and runs only as root, and unshare needs
// CAP_SYS_ADMIN: without them the test is skipped.
class PrivateCups {
public:
    explicit PrivateCups(const Sandbox& sb) : dir_(sb.path("cups")) {
        fs::create_directories(dir_ + "/spool/tmp");
        fs::create_directories(dir_ + "/log");
        fs::create_directories(dir_ + "/out");
        for (const char* d : {"cache", "state"}) fs::create_directories(dir_ + "/" + d);
        // Filters run as user lp and must reach the spool.
        ::chmod(sb.dir().c_str(), 0755);
        write("cupsd.conf", "Listen " + socket() + "\nLogLevel info\nWebInterface No\n"
                            "Browsing No\nDefaultAuthType None\n"
                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
        write("cups-files.conf", "ServerRoot " + dir_ + "\nRequestRoot " + dir_ + "/spool\n"
                                 "TempDir " + dir_ + "/spool/tmp\nCacheDir " + dir_ + "/cache\n"
                                 "StateDir " + dir_ + "/state\nErrorLog " + dir_ + "/log/error_log\n"
                                 "AccessLog " + dir_ + "/log/access_log\n"
                                 "PageLog " + dir_ + "/log/page_log\n");
        write("cups-pdf.conf", "Out " + out() + "\nAnonDirName " + out() + "\nSpool " + dir_ +
                                   "/spool/cups-pdf\nLog " + dir_ + "/log\n");
        const std::string script =
            "mount --bind \"$1\" /etc/cups/cups-pdf.conf && exec cupsd -f -c \"$2\" -s \"$3\"";
        std::vector<std::string> args = {"unshare", "--mount", "--propagation", "private",
                                         "/bin/sh", "-c", script, "sh",
                                         dir_ + "/cups-pdf.conf", dir_ + "/cupsd.conf",
                                         dir_ + "/cups-files.conf"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        const std::string log = dir_ + "/log/cupsd.out";
        posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        if (posix_spawnp(&pid_, "unshare", &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }

    ~PrivateCups() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    std::string socket() const { return dir_ + "/cups.sock"; }
    std::string out() const { return dir_ + "/out"; }

    // Runs a CUPS client command against this server; its standard output.
    std::string client(const std::string& command) const {
        return capture("CUPS_SERVER='" + socket() + "' " + command + " 2>/dev/null");
    }

    // Waits until the scheduler answers (true) or the daemon has ended.
    bool ready() {
        for (int i = 0; i < 600 && pid_ > 0; ++i) {
            if (client("lpstat -r").find("scheduler is running") != std::string::npos) return true;
            int status;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
            else ::usleep(50000);
        }
        return false;
    }

    // Waits until no job is pending or printing (60 s at most).
    bool idle() const {
        for (int i = 0; i < 1200; ++i) {
            if (client("lpstat -o").empty() &&
                client("lpstat -p").find("idle") != std::string::npos)
                return true;
            ::usleep(50000);
        }
        return false;
    }

    std::string log() const {
        return capture("cat '" + dir_ + "/log/cupsd.out' '" + dir_ + "/log/error_log' 2>/dev/null | tail -40");
    }

private:
    void write(const std::string& name, const std::string& text) const {
        std::FILE* f = std::fopen((dir_ + "/" + name).c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }

    std::string dir_;
    pid_t pid_ = -1;
};

std::vector<std::string> pdfs(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".pdf") found.push_back(e.path().string());
    return found;
}

}  // namespace

// Three "c" through |lp give three jobs: three one-page PDFs, each with the
// picture on it and named after the plot file, and no blank sheet holding
// only the page eject. Once with
// the queue named, once through the server's default queue as the README
// shows it.
TEST(Cups, ThreeHardCopiesAreThreeJobsOfOnePage) {
    if (::geteuid() != 0) GTEST_SKIP() << "the cups-pdf backend runs only as root";
    if (::access("/etc/cups/cups-pdf.conf", F_OK) != 0)
        GTEST_SKIP() << "printer-driver-cups-pdf is not installed";
    Sandbox sb;
    fs::remove(sb.path("bin/gcopym"));
    fs::create_symlink(GCOPYM_BIN, sb.path("bin/gcopym"));
    PrivateCups cups(sb);
    if (!cups.ready()) {
        const std::string started = sb.read("cups/log/cupsd.out");
        if (started.rfind("unshare: ", 0) == 0 || started.rfind("mount: ", 0) == 0)
            GTEST_SKIP() << "no private mount namespace here: " << started;
        FAIL() << "cupsd did not start:\n" << cups.log();
    }
    capture("CUPS_SERVER='" + cups.socket() +
            "' lpadmin -p plotq -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>&1");
    capture("CUPS_SERVER='" + cups.socket() + "' lpadmin -d plotq 2>&1");
    ASSERT_NE(cups.client("lpstat -p plotq").find("plotq"), std::string::npos) << cups.log();
    ASSERT_NE(cups.client("lpstat -d").find("plotq"), std::string::npos) << cups.log();

    sb.write("plot.plt", "J2\nM200,200\nD2300,1600\nJ6\nM200,1600\nD2300,200\n");
    std::vector<std::string> seen;
    for (const std::string command : {"|lp -d plotq", "|lp"}) {
        SCOPED_TRACE(command);
        const auto r = sb.run({"plot.plt"}, "ccce",
                              {"PLOTVIEW_PRN=" + command, "CUPS_SERVER=" + cups.socket()});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        ASSERT_TRUE(cups.idle()) << cups.log();
        EXPECT_EQ(lines(cups.client("lpstat -W completed -o plotq")),
                  static_cast<int>(seen.size()) + 3);

        std::vector<std::string> files;
        for (const std::string& pdf : pdfs(cups.out()))
            if (std::find(seen.begin(), seen.end(), pdf) == seen.end()) files.push_back(pdf);
        ASSERT_EQ(files.size(), 3u) << cups.log();
        for (const std::string& pdf : files) {
            SCOPED_TRACE(pdf);
            seen.push_back(pdf);
            // cups-pdf names the file after the job, which the page's title named.
            EXPECT_EQ(fs::path(pdf).filename().string().rfind("plot.plt", 0), 0u);
            const std::string pages = sb.path("pages");
            fs::remove_all(pages);
            fs::create_directories(pages);
            ASSERT_EQ(capture("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r40 "
                              "-sOutputFile='" + pages + "/p%d.png' '" + pdf + "' 2>&1"),
                      "");
            ASSERT_TRUE(fs::exists(pages + "/p1.png"));
            EXPECT_FALSE(fs::exists(pages + "/p2.png")) << "more than one page";
            const e2e::Image page = e2e::read_png(pages + "/p1.png");
            const int paper = e2e::count(page, 0xFFFFFF);
            EXPECT_GT(page.width * page.height - paper, 1000) << "a blank sheet";
        }
    }
}
