// The convert mode's outputs, further: the mode, owner and ACL a file keeps
// or gets, a folder that refuses, a full disk, names that would inject code
// or break a format, and names with control bytes in every message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "pages.h"

namespace fs = std::filesystem;
using e2e::Sandbox;
using pages::shell;

namespace {

const std::string plot = "M100,100\nD2400,1700\n";

struct stat stat_of(const std::string& path) {
    struct stat st;
    std::memset(&st, 0, sizeof st);
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// Runs plotview under a shell that first runs the given commands (umask).
std::vector<std::string> after(const std::string& commands) {
    return {"/bin/sh", "-c", commands + "; exec \"$0\" \"$@\""};
}

std::string acl_of(const Sandbox& sb, const std::string& name) {
    EXPECT_EQ(shell("cd '" + sb.dir() + "' && getfacl -cp '" + name + "' >acl.txt 2>&1"), 0);
    return sb.read("acl.txt");
}

}  // namespace

// A file replaced keeps its owner and group (another user's: root only).
TEST(Outputs, ReplacedFileKeepsItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file another user's owner";
    Sandbox sb;
    sb.write("in.plt", plot);
    sb.write("kept.png", "old");
    ASSERT_EQ(::chown(sb.path("kept.png").c_str(), 4242, 4343), 0);
    ASSERT_EQ(::chmod(sb.path("kept.png").c_str(), 0640), 0);
    const auto r = sb.run({"-o", "kept.png", "in.plt"}, "", {}, after("umask 077"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const struct stat st = stat_of(sb.path("kept.png"));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
}

// A file replaced keeps its mode; a new one gets what open(O_CREAT, 0666)
// gives under the umask, or under a folder's default ACL.
TEST(Outputs, ModesAndAcls) {
    Sandbox sb;
    sb.write("in.plt", plot);
    sb.write("kept.png", "old");
    ASSERT_EQ(::chmod(sb.path("kept.png").c_str(), 0604), 0);
    auto r = sb.run({"-o", "kept.png", "in.plt"}, "", {}, after("umask 077"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(stat_of(sb.path("kept.png")).st_mode & 07777, 0604u);

    r = sb.run({"-o", "new.pdf", "in.plt"}, "", {}, after("umask 027"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(stat_of(sb.path("new.pdf")).st_mode & 07777, 0640u);

    // Under a default ACL the umask does not apply; the reference file is
    // made by the shell's own open(O_CREAT, 0666) in the same folder.
    fs::create_directories(sb.path("acl"));
    if (shell("setfacl -d -m u::rw,g::rw,o::r,u:4242:rw '" + sb.path("acl") + "' 2>/dev/null") != 0)
        GTEST_SKIP() << "setfacl refused here (no ACL support on " << sb.dir() << ")";
    ASSERT_EQ(shell("cd '" + sb.dir() + "' && umask 077 && : >acl/reference"), 0);
    r = sb.run({"-o", "acl/made.png", "in.plt"}, "", {}, after("umask 077"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(stat_of(sb.path("acl/made.png")).st_mode & 07777, stat_of(sb.path("acl/reference")).st_mode & 07777);
    EXPECT_EQ(acl_of(sb, "acl/made.png"), acl_of(sb, "acl/reference"));
    EXPECT_NE(acl_of(sb, "acl/made.png").find("user:4242:rw-"), std::string::npos);
}

// A folder that refuses the temporary file is named, not the writable file
// in it; the file keeps its contents. Root may write anywhere, so as root
// the run is made as nobody, the file nobody's and the folder root's.
TEST(Outputs, ReadOnlyFolderIsNamed) {
    Sandbox sb;
    ::chmod(sb.dir().c_str(), 0755);
    sb.write("in.plt", plot);
    fs::create_directories(sb.path("locked"));
    sb.write("locked/out.png", "old");
    std::vector<std::string> starter;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(sb.path("locked/out.png").c_str(), 65534, 65534), 0);
        starter = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    } else {
        ASSERT_EQ(::chmod(sb.path("locked/out.png").c_str(), 0644), 0);
    }
    ASSERT_EQ(::chmod(sb.path("locked").c_str(), 0555), 0);
    const auto r = sb.run({"-o", "locked/out.png", "in.plt"}, "", {}, starter);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "plotview: locked: Permission denied\n");
    EXPECT_EQ(sb.read("locked/out.png"), "old");
}

// A full disk: a tmpfs mounted by the test and filled. One line with the
// system's reason, nothing under the requested name, no temporary left.
TEST(Outputs, FullDiskGivesOneLineWithTheReason) {
    Sandbox sb;
    // Thousands of lines in every colour: a picture far larger than the
    // output's buffer, so that the encoder's own writes fail.
    std::string busy;
    unsigned seed = 3;
    auto next = [&seed](unsigned range) { return (seed = seed * 1103515245u + 12345u) / 65536u % range; };
    for (int i = 0; i < 3000; ++i) {
        char line[64];
        const unsigned pen = 1 + next(8), x1 = next(2500), y1 = next(1800), x2 = next(2500), y2 = next(1800);
        std::snprintf(line, sizeof line, "J%u\nM%u,%u\nD%u,%u\n", pen, x1, y1, x2, y2);
        busy += line;
    }
    sb.write("in.plt", busy);
    ASSERT_EQ(sb.run({"-o", "big.png", "in.plt"}, "").status, 0);
    ASSERT_GT(fs::file_size(sb.path("big.png")), 40000u);
    // Standard output is named so, whichever writer fails on it.
    for (const char* format : {"png", "pdf"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(shell("cd '" + sb.dir() + "' && '" PLOTVIEW_BIN "' -T " + format +
                        " -o - in.plt >/dev/full 2>err.txt"), 1);
        EXPECT_EQ(sb.read("err.txt"), "plotview: standard output: No space left on device\n");
    }
    fs::create_directories(sb.path("full"));
    if (::mount("tmpfs", sb.path("full").c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "mounting a tmpfs refused: " << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{sb.path("full")};
    shell("head -c 1000000 /dev/zero >'" + sb.path("full/filler") + "' 2>/dev/null");
    for (const char* out : {"full/out.png", "full/out.pdf", "full/out.svg"}) {
        SCOPED_TRACE(out);
        const auto r = sb.run({"-o", out, "in.plt"}, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("plotview: ") + out + ": No space left on device\n");
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(sb.path("full"))) names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"filler"});
    }
}

// A name holding a line break and PostScript: in folder mode the output is
// named after the input and the name is the document's title. Ghostscript
// runs the file and must not run the name; the whole file is clean 7-bit
// text, as its %%DocumentData comment says.
TEST(Outputs, NameCannotInjectPostScript) {
    Sandbox sb;
    const std::string name = "x\n(pwned) print flush\nquit\n%\x1b[2J\xe9";
    sb.write(name + ".plt", plot);
    sb.write("b.plt", plot);
    const auto r = sb.run({"-T", "ps", "-o", "out/", name + ".plt", "b.plt"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string ps = sb.read("out/" + name + ".ps");
    ASSERT_FALSE(ps.empty());
    EXPECT_NE(ps.find("\n%%Title: x?(pwned) print flush?quit?%?[2J?.ps\n"), std::string::npos) << ps.substr(0, 400);
    EXPECT_NE(ps.find("\n%%DocumentData: Clean7Bit\n"), std::string::npos);
    for (const char c : ps) {
        const auto u = static_cast<unsigned char>(c);
        ASSERT_TRUE((u >= 0x20 && u < 0x7f) || c == '\n' || c == '\r' || c == '\t') << "byte " << int(u);
    }
    fs::copy_file(sb.path("out/" + name + ".ps"), sb.path("named.ps"));
    EXPECT_EQ(shell("cd '" + sb.dir() + "' && gs -q -dBATCH -dNOPAUSE -sDEVICE=nullpage named.ps >gs.out 2>&1"), 0)
        << sb.read("gs.out");
    EXPECT_EQ(sb.read("gs.out"), "");
    EXPECT_EQ(pages::render(sb, "named.ps").size(), 1u);
}

// A name that is not UTF-8 gives a PDF title that is, converted lossily, and
// the run goes on to the next file.
TEST(Outputs, NameNotUtf8GivesAValidPdfTitle) {
    Sandbox sb;
    for (const char* n : {"a.plt", "caf\xe9.plt", "z.plt"}) sb.write(n, plot);
    const auto r = sb.run({"-T", "pdf", "-o", "out/", "a.plt", "caf\xe9.plt", "z.plt"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(sb.exists("out/z.pdf"));
    ASSERT_EQ(shell("cd '" + sb.dir() + "/out' && pdfinfo -enc UTF-8 \"$(printf 'caf\\351.pdf')\" >../info.txt 2>&1"), 0)
        << sb.read("info.txt");
    const std::string info = sb.read("info.txt");
    const std::size_t title = info.find("Title:");
    ASSERT_NE(title, std::string::npos) << info;
    EXPECT_EQ(info.substr(info.find_first_not_of(' ', title + 6), 11), "caf\xEF\xBF\xBD.pdf\n") << info;
}

// Control bytes in a name never reach the terminal raw: the convert mode's
// lines, run mode's read error, the copier's ink line.
TEST(Outputs, NamesWithControlBytesAreEscapedInEveryMessage) {
    Sandbox sb;
    const std::string clear = "\x1b[2J";
    sb.write("in.plt", plot);
    auto r = sb.run({"-o", "out.pdf", clear + "gone.plt"}, "");
    EXPECT_EQ(r.err, "plotview: \\x1b[2Jgone.plt: No such file or directory\n");
    r = sb.run({"-o", clear + "no/out.png", "in.plt"}, "");
    EXPECT_EQ(r.err, "plotview: \\x1b[2Jno/out.png: No such file or directory\n");
    fs::create_symlink("/proc/self/mem", sb.path(clear + "mem"));
    r = sb.run({clear + "mem"}, "e");
    EXPECT_NE(r.err.find("plotview: \\x1b[2Jmem: read error: Input/output error\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(clear), std::string::npos);
    r = sb.run({"--bogus" + clear, "in.plt"}, "");
    EXPECT_EQ(r.err.rfind("plotview: unknown option '--bogus\\x1b[2J'\n", 0), 0u) << r.err;
    r = sb.run({"-o", "out.pdf", "in.plt"}, "", {"PLOTVIEW_INKS=" + clear});
    EXPECT_EQ(r.err, "plotview: PLOTVIEW_INKS=\\x1b[2J: not an ink set (screen, mono, or unset for printing inks)\n");
}

// The progress line names a large file: escaped like every other name.
TEST(Outputs, ProgressLineEscapesTheName) {
    Sandbox sb;
    const std::string name = "\x1b[2Jbig.plt";
    std::string big;
    while (big.size() < (5u << 20)) big += "M100,100\nD200,200\n";
    sb.write(name, big);
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    const pid_t pid = e2e::spawn_plotview(sb, {"-o", "out.pdf", name}, slave);
    ASSERT_GT(pid, 0);
    ::close(slave);
    std::string seen;
    char buf[4096];
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) seen.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(seen.find("plotview: \\x1b[2Jbig.plt "), std::string::npos) << seen;
    EXPECT_EQ(seen.find("\x1b[2J"), std::string::npos) << "the name reached the terminal raw";
}
