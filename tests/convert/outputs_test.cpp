// The convert mode's outputs as a careless user and a hostile folder meet
// them: every kind of target (file, link, planted link, device, FIFO, the
// input itself, a long name), the modes a file keeps or gets, and a full disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "pages.h"

namespace fs = std::filesystem;
using e2e::Sandbox;
using pages::shell;

namespace {

// One page of plot. two.plt adds "/" and another stroke to it, which makes a second page.
const std::string plot = "M100,100\nD2400,1700\n";
// The eight bytes that begin a PNG. None of them is zero, so building the string from a literal
// keeps them all.
const std::string png_magic = "\x89PNG\r\n\x1a\n";
// Ownership is set by number, so no account with this uid has to exist.
constexpr uid_t other_user = 4242;
// Opened by that case's make and closed by its holds. It is shared here because the two are
// separate functions with no other common state.
int fifo_reader = -1;  // the reading end of the FIFO case, open while plotview runs

// With a start position of 0, rfind can match only at the beginning, so the rest of the picture is
// not searched.
bool is_png(const std::string& bytes) { return bytes.rfind(png_magic, 0) == 0; }

// Uses lstat so that a link is reported as a link and not as what it points to. The struct is
// zeroed first, so after a failed call the checks compare against zeros and not stray memory.
struct stat lstat_of(const std::string& path) {
    struct stat st;
    std::memset(&st, 0, sizeof st);
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// No temporary output left anywhere in the sandbox.
bool no_temporary_left(const Sandbox& sb) {
    // Links to folders are not entered by default, so the case that links to /proc/self/fd does
    // not lead the search out of the sandbox.
    for (const auto& e : fs::recursive_directory_iterator(sb.dir()))
        if (e.path().filename().string().find(".part-") != std::string::npos) return false;
    return true;
}

// A sticky, world-writable folder "shared" holding a link of another user's.
void plant_link(const Sandbox& sb, const std::string& name, const std::string& to) {
    // The mode is set by a separate chmod because the umask would take bits from the one given at
    // creation.
    fs::create_directories(sb.path("shared"));
    ::chmod(sb.path("shared").c_str(), 01777);
    // The target is read relative to shared/, so "../victim.png" is the file at the top of the
    // sandbox.
    fs::create_symlink(to, sb.path("shared/" + name));
    // lchown changes the link itself and leaves its target alone. Giving it to another user takes
    // root, so cases that call this set needs_root.
    ASSERT_EQ(::lchown(sb.path("shared/" + name).c_str(), other_user, other_user), 0);
}

// A temporary name made by adding ".part-" and even one more character would pass 255 bytes, the
// usual limit for a name on Linux.
const std::string long_name = std::string(245, 'x') + ".png";  // 249 bytes

// One target and what must come of it. make prepares the sandbox before the run and may be null
// when the common files are enough; err is the whole of standard error, not a fragment; holds
// looks at the paths afterwards.
struct TargetCase {
    const char* what;
    std::function<void(const Sandbox&)> make;
    std::vector<std::string> args;
    int status;
    std::string err;
    // The result is passed too, for the cases where the picture arrives on standard output.
    std::function<void(const Sandbox&, const e2e::Result&)> holds;
    bool needs_root = false;  // makes another user's file or a device node
};

const std::string planted =
    ": symlink not followed: owned by another user in a sticky world-writable directory\n";

// Built on the first call and kept, so the count taken when the tests are registered and the index
// used in each test refer to the same table.
const std::vector<TargetCase>& target_cases() {
    static const std::vector<TargetCase> cases = {
        {"a regular file is replaced", [](const Sandbox& sb) { sb.write("out.png", "old"); },
         {"-o", "out.png", "in.plt"}, 0, "",
         [](const Sandbox& sb, const e2e::Result&) { EXPECT_TRUE(is_png(sb.read("out.png"))); }},
        {"a 0600 file stays 0600",
         [](const Sandbox& sb) {
             sb.write("out.png", "old");
             ::chmod(sb.path("out.png").c_str(), 0600);
         },
         {"-o", "out.png", "in.plt"}, 0, "",
         [](const Sandbox& sb, const e2e::Result&) {
             EXPECT_TRUE(is_png(sb.read("out.png")));
             // The mask drops the file type and keeps the permission, set-id and sticky bits.
             EXPECT_EQ(lstat_of(sb.path("out.png")).st_mode & 07777, 0600u);
         }},
        {"a symlink is written through",
         [](const Sandbox& sb) {
             fs::create_directories(sb.path("real"));
             sb.write("real/pic.png", "old");
             fs::create_symlink("real/pic.png", sb.path("link.png"));
         },
         {"-o", "link.png", "in.plt"}, 0, "",
         [](const Sandbox& sb, const e2e::Result&) {
             // Both halves matter: a rename over the link would put a PNG at link.png but leave
             // the old bytes in real/pic.png.
             EXPECT_TRUE(S_ISLNK(lstat_of(sb.path("link.png")).st_mode));
             EXPECT_TRUE(is_png(sb.read("real/pic.png")));
         }},
        {"a planted link in a sticky folder is refused",
         [](const Sandbox& sb) {
             sb.write("victim.png", "victim");
             plant_link(sb, "out.png", "../victim.png");
         },
         {"-o", "shared/out.png", "in.plt"}, 1, "plotview: shared/out.png" + planted,
         [](const Sandbox& sb, const e2e::Result&) {
             EXPECT_EQ(sb.read("victim.png"), "victim");
             // The refusal must also leave the link in place, not replace it with a picture.
             EXPECT_TRUE(S_ISLNK(lstat_of(sb.path("shared/out.png")).st_mode));
         },
         true},
        {"a planted link to a folder is refused as the output folder",
         [](const Sandbox& sb) {
             // Two inputs are given, yet one line of error is expected: the folder is refused
             // once, not once for each file.
             fs::create_directories(sb.path("victim"));
             plant_link(sb, "pngs", "../victim");
         },
         {"-T", "png", "-o", "shared/pngs", "in.plt", "two.plt"}, 1, "plotview: shared/pngs" + planted,
         [](const Sandbox& sb, const e2e::Result&) { EXPECT_TRUE(fs::is_empty(sb.path("victim"))); }, true},
        {"the user's own link in a sticky folder is followed",
         [](const Sandbox& sb) {
             sb.write("mine.png", "old");
             fs::create_directories(sb.path("shared"));
             ::chmod(sb.path("shared").c_str(), 01777);
             // The same folder mode and kind of link as in the planted case. Only the owner
             // differs, so this shows that ownership decides, and it needs no root.
             fs::create_symlink("../mine.png", sb.path("shared/out.png"));
         },
         {"-o", "shared/out.png", "in.plt"}, 0, "",
         [](const Sandbox& sb, const e2e::Result&) { EXPECT_TRUE(is_png(sb.read("mine.png"))); }},
        {"a device node is written into",
         [](const Sandbox& sb) { ASSERT_EQ(::mknod(sb.path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); },
         {"-T", "png", "-o", "null", "in.plt"}, 0, "",
         [](const Sandbox& sb, const e2e::Result&) {
             // The node must still be a character device with the same numbers. A regular file
             // renamed over it would fail here.
             const struct stat st = lstat_of(sb.path("null"));
             EXPECT_TRUE(S_ISCHR(st.st_mode));
             EXPECT_EQ(st.st_rdev, makedev(1, 3));
         },
         true},
        // As /dev/stdout and /dev/fd are made, here in the sandbox: a build
        // that gets it wrong replaces these links, not the system's.
        {"a link to /proc/self/fd/1 is standard output",
         [](const Sandbox& sb) { fs::create_symlink("/proc/self/fd/1", sb.path("stdout")); },
         {"-T", "png", "-o", "stdout", "in.plt"}, 0, "",
         [](const Sandbox& sb, const e2e::Result& r) {
             // /proc/self is resolved by the process that opens it, so the link leads to
             // plotview's own standard output, which the sandbox captures.
             EXPECT_TRUE(is_png(r.out));
             EXPECT_TRUE(S_ISLNK(lstat_of(sb.path("stdout")).st_mode));
         }},
        {"fd/1 through a link to /proc/self/fd is standard output",
         [](const Sandbox& sb) { fs::create_symlink("/proc/self/fd", sb.path("fd")); },
         {"-T", "pdf", "-o", "fd/1", "in.plt"}, 0, "",
         [](const Sandbox& sb, const e2e::Result& r) {
             EXPECT_EQ(r.out.rfind("%PDF-", 0), 0u);
             EXPECT_TRUE(S_ISLNK(lstat_of(sb.path("fd")).st_mode));
         }},
        {"a FIFO without a reader", [](const Sandbox& sb) { ASSERT_EQ(::mkfifo(sb.path("fifo").c_str(), 0600), 0); },
         {"-T", "png", "-o", "fifo", "in.plt"}, 1, "plotview: fifo: no reader\n",
         [](const Sandbox& sb, const e2e::Result&) { EXPECT_TRUE(S_ISFIFO(lstat_of(sb.path("fifo")).st_mode)); }},
        {"the input itself", nullptr, {"-T", "png", "-o", "in.plt", "in.plt"}, 1,
         "plotview: in.plt: is an input file, not overwritten\n",
         [](const Sandbox& sb, const e2e::Result&) { EXPECT_EQ(sb.read("in.plt"), plot); }},
        {"the input through a hard link",
         [](const Sandbox& sb) { fs::create_hard_link(sb.path("in.plt"), sb.path("hard.plt")); },
         {"-T", "pdf", "-o", "hard.plt", "in.plt"}, 1, "plotview: hard.plt: is an input file, not overwritten\n",
         [](const Sandbox& sb, const e2e::Result&) { EXPECT_EQ(sb.read("in.plt"), plot); }},
        {"the input by a second path", [](const Sandbox& sb) { fs::create_directories(sb.path("sub")); },
         {"-T", "png", "-o", "sub/../in.plt", "in.plt"}, 1,
         "plotview: sub/../in.plt: is an input file, not overwritten\n",
         [](const Sandbox& sb, const e2e::Result&) { EXPECT_EQ(sb.read("in.plt"), plot); }},
        {"the input through a symlink", [](const Sandbox& sb) { fs::create_symlink("in.plt", sb.path("to-in")); },
         {"-T", "ps", "-o", "to-in", "in.plt"}, 1, "plotview: to-in: is an input file, not overwritten\n",
         [](const Sandbox& sb, const e2e::Result&) { EXPECT_EQ(sb.read("in.plt"), plot); }},
        {"a later input among several", nullptr, {"-T", "png", "-o", "pngs", "in.plt", "pngs/two.png"}, 1,
         "plotview: pngs/two.png: is an input file, not overwritten\n",
         [](const Sandbox& sb, const e2e::Result&) { EXPECT_EQ(sb.read("pngs/two.png"), plot); }},
        // The run goes on: the second file's output would be itself too.
        {"a numbered page onto an input", nullptr, {"-T", "png", "-o", "pngs", "two.plt", "pngs/two-2.png"}, 1,
         "plotview: pngs/two-2.png: is an input file, not overwritten\n"
         "plotview: pngs/two-2.png: is an input file, not overwritten\n",
         [](const Sandbox& sb, const e2e::Result&) { EXPECT_EQ(sb.read("pngs/two-2.png"), plot); }},
        {"a FIFO with a reader gets the picture",
         [](const Sandbox& sb) {
             ASSERT_EQ(::mkfifo(sb.path("fifo").c_str(), 0600), 0);
             // The reader has to exist before plotview starts, or this becomes the case without a
             // reader. O_NONBLOCK lets the open return with no writer yet, and O_CLOEXEC keeps
             // plotview from inheriting the reading end.
             fifo_reader = ::open(sb.path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             ASSERT_GE(fifo_reader, 0);
         },
         {"-T", "png", "-o", "fifo", "in.plt"}, 0, "",
         [](const Sandbox& sb, const e2e::Result&) {
             // The picture is smaller than the pipe holds: all of it waits there.
             std::string got;
             char buf[4096];
             // plotview has exited by now, so once the pipe is drained there is no writer and read
             // returns 0, which ends the loop.
             for (ssize_t n; (n = ::read(fifo_reader, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
             ::close(fifo_reader);
             EXPECT_TRUE(is_png(got));
             sb.write("got.png", got);
             // The right first bytes do not prove that the whole picture came through, so it is
             // decoded from a file and its pixels are compared with the plot's screen.
             EXPECT_EQ(e2e::read_png(sb.path("got.png")).rgb, sb.screen_of(plot).rgb);
             EXPECT_TRUE(S_ISFIFO(lstat_of(sb.path("fifo")).st_mode));
         }},
        {"a 249-byte name", nullptr, {"-o", long_name, "in.plt"}, 0, "",
         [](const Sandbox& sb, const e2e::Result&) { EXPECT_TRUE(is_png(sb.read(long_name))); }},
        {"a 255-byte name", nullptr, {"-o", std::string(251, 'y').append(".pdf"), "in.plt"}, 0, "",
         [](const Sandbox& sb, const e2e::Result&) {
             // 251 bytes and ".pdf" make 255, the longest name usual Linux file systems take.
             EXPECT_EQ(sb.read(std::string(251, 'y').append(".pdf")).rfind("%PDF-", 0), 0u);
         }},
    };
    return cases;
}

// The parameter is an index into target_cases(), not the case itself.
class Targets : public testing::TestWithParam<std::size_t> {};

}  // namespace

// Each kind of target: the status, the exact stderr, and what every path
// involved holds afterwards. Nothing is ever left under a temporary name.
TEST_P(Targets, EveryKindOfTarget) {
    const TargetCase& c = target_cases()[GetParam()];
    SCOPED_TRACE(c.what);
    // Skipped before the sandbox is made, so nothing is prepared for a case that cannot run.
    if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << c.what << ": needs root (another user's file, a device node)";
    {
        Sandbox sb;
        sb.write("in.plt", plot);
        sb.write("two.plt", plot + "/\nD100,100\n");
        fs::create_directories(sb.path("pngs"));
        // These two hold plot text in spite of their names. They serve as inputs that an output
        // would land on: page one of two.plt goes to pngs/two.png and page two to pngs/two-2.png.
        sb.write("pngs/two.png", plot);
        sb.write("pngs/two-2.png", plot);
        // An ASSERT that fails inside make leaves only that function. The run below still takes
        // place, so its failures may follow from the first one.
        if (c.make) c.make(sb);
        const e2e::Result r = sb.run(c.args, "");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        // Reached even when the status or the message was wrong, so a failure also shows what
        // happened to the files.
        if (c.holds) c.holds(sb, r);
        EXPECT_TRUE(no_temporary_left(sb));
    }
}

// Range leaves out its end, so the indices run from 0 to size - 1, and a case added to the table
// gets its test without a change here.
INSTANTIATE_TEST_SUITE_P(Outputs, Targets, testing::Range<std::size_t>(0, target_cases().size()));
