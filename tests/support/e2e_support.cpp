/*
 * Runs plotview as a child process in a temporary folder and turns what it leaves there into
 * strings, statuses and images that tests can compare. Sandbox::run waits for the process to end;
 * screen_of builds on it, decoding the one snapshot a run must produce. File names in shots are
 * the shared state: the copier script numbers each snapshot by counting the PNG files present, and
 * shot_count and shot rely on that numbering from 0. spawn_plotview returns while the process
 * still runs, and children_of and outputs_begun look at such a process through /proc.
 */
#include "e2e_support.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

Sandbox::Sandbox() {
    // mkdtemp replaces the X's in this buffer with the name it chose, so dir_ can be set only
    // after the call.
    std::string tmpl = (fs::temp_directory_path() / "plotview-e2e-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    fs::create_directories(dir_ + "/bin");
    fs::create_directories(dir_ + "/shots");
    fs::create_directories(dir_ + "/tmp");
    // The stand-in copier keeps the snapshot and marks the printer stream so
    // that tests can check the order of copier and page eject. Its files
    // appear whole (written under a dot name, then renamed): a test that
    // sees shot-N.png may read it at once.
    write("bin/gcopym",
          "#!/bin/sh\n"
          "n=$(ls \"$SANDBOX\"/shots/*.png 2>/dev/null | wc -l)\n"
          "stat -c %a \"$PLOTVIEW_SCREEN\" > \"$SANDBOX/shots/.mode-$n\"\n"
          "mv \"$SANDBOX/shots/.mode-$n\" \"$SANDBOX/shots/mode-$n\"\n"
          "cp \"$PLOTVIEW_SCREEN\" \"$SANDBOX/shots/.shot-$n\"\n"
          "mv \"$SANDBOX/shots/.shot-$n\" \"$SANDBOX/shots/shot-$n.png\"\n"
          "printf 'COPY%s' \"$n\" >> \"$PLOTVIEW_PRN\"\n");
    // A file made by ofstream has no execute bit, and without one the script could not be started
    // by name from PATH.
    fs::permissions(dir_ + "/bin/gcopym", fs::perms::owner_all);
}

Sandbox::~Sandbox() {
    // With an error_code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void Sandbox::write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(path(name), std::ios::binary);
    f << bytes;
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string Sandbox::read(const std::string& name) const { return read_file(path(name)); }

bool Sandbox::exists(const std::string& name) const { return fs::exists(path(name)); }

Result Sandbox::run(const std::vector<std::string>& args, const std::string& keys,
                    const std::vector<std::string>& env,
                    const std::vector<std::string>& starter) const {
    write(".keys", keys);
    // timeout sends TERM to a run still going after 120 seconds and KILL 5 seconds later, so a
    // hung plotview cannot block the waitpid below. A run that TERM ends gives status 124.
    std::vector<std::string> argv_s = {"/usr/bin/timeout", "-k", "5", "120"};
    argv_s.insert(argv_s.end(), starter.begin(), starter.end());
    argv_s.push_back(PLOTVIEW_BIN);
    for (const auto& a : args) argv_s.push_back(a);
    // These pointers lead into the strings of argv_s, so that vector must be complete first: a
    // later push_back could move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_s = {"PATH=" + dir_ + "/bin:/usr/bin:/bin",
                                      "PLOTVIEW_PRN=" + dir_ + "/PRN", "TMPDIR=" + dir_ + "/tmp",
                                      "SANDBOX=" + dir_, "SDL_VIDEODRIVER=dummy"};
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        if (s.rfind("ASAN_OPTIONS=", 0) == 0 || s.rfind("UBSAN_OPTIONS=", 0) == 0 ||
            s.rfind("HOME=", 0) == 0)
            env_s.push_back(s);
    }
    for (const auto& e : env) {
        // The key keeps its "=", so "TMPDIR=/x" replaces the "TMPDIR=" entry but not one whose
        // name merely starts the same way. Each entry needs its "=": without it the key would be
        // empty and match every entry.
        const std::string key = e.substr(0, e.find('=') + 1);
        for (auto it = env_s.begin(); it != env_s.end();)
            it = it->rfind(key, 0) == 0 ? env_s.erase(it) : it + 1;
        env_s.push_back(e);
    }
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, dir_.c_str());
    posix_spawn_file_actions_addopen(&fa, 0, path(".keys").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, path(".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, path(".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    Result r;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        throw std::runtime_error("spawn failed");
    }
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit with 3 gives 3, and death by signal 11 gives 139. The output files are read only
    // after the wait, when the run has finished writing.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read(".out");
    r.err = read(".err");
    return r;
}

Image Sandbox::screen_of(const std::string& plot, Result* result) const {
    write("plot.plt", plot);
    // The count before the run is also the index of the next snapshot: with shot-0 and shot-1
    // present it is 2, and the copier writes shot-2.png.
    const int before = shot_count();
    Result r = run({"plot.plt"}, "ce");
    // Handed over before the check below, so a caller that catches the exception still has the
    // status and outputs.
    if (result) *result = r;
    if (shot_count() != before + 1) throw std::runtime_error("no snapshot: " + r.err);
    return shot(before);
}

int Sandbox::shot_count() const {
    int n = 0;
    while (exists("shots/shot-" + std::to_string(n) + ".png")) ++n;
    return n;
}

Image Sandbox::shot(int i) const { return read_png(path("shots/shot-" + std::to_string(i) + ".png")); }

Image read_png(const std::string& path) {
    png_image im{};
    im.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&im, path.c_str()))
        throw std::runtime_error("cannot read " + path);
    // The format must be set before PNG_IMAGE_SIZE, which depends on it. RGB gives three bytes a
    // pixel and, with row stride 0, rows without padding, so pixel i starts at byte 3 * i.
    im.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> buf(PNG_IMAGE_SIZE(im));
    if (!png_image_finish_read(&im, nullptr, buf.data(), 0, nullptr))
        throw std::runtime_error("cannot decode " + path);
    Image out;
    out.width = static_cast<int>(im.width);
    out.height = static_cast<int>(im.height);
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height);
    for (std::size_t i = 0; i < out.rgb.size(); ++i)
        out.rgb[i] = (std::uint32_t{buf[3 * i]} << 16) | (std::uint32_t{buf[3 * i + 1]} << 8) |
                     buf[3 * i + 2];
    return out;
}

int count(const Image& im, std::uint32_t rgb) {
    int n = 0;
    for (auto p : im.rgb) n += p == rgb;
    return n;
}

// Tries every corner at which part fits inside im, row by row, and leaves a place at its first
// differing pixel. Overlapping places are all reported; a part larger than im gives none.
std::vector<std::pair<int, int>> places_of(const Image& im, const Image& part) {
    std::vector<std::pair<int, int>> found;
    for (int oy = 0; oy + part.height <= im.height; ++oy)
        for (int ox = 0; ox + part.width <= im.width; ++ox) {
            bool here = true;
            for (int y = 0; y < part.height && here; ++y)
                for (int x = 0; x < part.width && here; ++x) here = im.at(ox + x, oy + y) == part.at(x, y);
            if (here) found.push_back({ox, oy});
        }
    return found;
}

// No timeout wraps this process, so the caller must end it if need be and reap it with waitpid.
// posix_spawn does not search PATH, so a starter must begin with the path of its program.
pid_t spawn_plotview(const Sandbox& sb, const std::vector<std::string>& args, int stderr_fd,
                     const std::vector<std::string>& starter) {
    std::vector<std::string> argv_s = starter;
    argv_s.push_back(PLOTVIEW_BIN);
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, sb.dir().c_str());
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, sb.path("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child gets a copy; the caller's descriptor stays open here. A test reading the other end
    // of a pipe sees end of file only once it has closed its own write end too.
    if (stderr_fd >= 0) posix_spawn_file_actions_adddup2(&fa, stderr_fd, 2);
    else posix_spawn_file_actions_addopen(&fa, 2, sb.path("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Every signal at its default and none blocked, whatever the test runner
    // left: the signal tests send plotview what a user's shell would.
    posix_spawnattr_t at;
    posix_spawnattr_init(&at);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&at, &none);
    posix_spawnattr_setsigdefault(&at, &all);
    // Without these flags posix_spawn ignores the mask and the default set given above.
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, &at, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    return pid;
}

std::vector<pid_t> children_of(pid_t pid) {
    namespace fs = std::filesystem;
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& p : fs::directory_iterator("/proc", ec)) {
        const std::string name = p.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string line = read_file(p.path() / "stat");
        // The process name stands in parentheses and may itself hold spaces or ")", so fields are
        // counted from the last one: "42 (a) b) S 7" leaves "S 7", parent 7. A process that ended
        // since the listing reads as "" and is skipped.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == pid) found.push_back(std::stoi(name));
    }
    return found;
}

std::size_t outputs_begun(const std::string& dir, pid_t pid) {
    namespace fs = std::filesystem;
    // A set of paths, because a parent and its child can hold the same unnamed file open; both
    // links then read alike, inode number included, and count once.
    std::set<std::string> begun;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().find(".part-") != std::string::npos) begun.insert(it->path());
    // An unnamed file shows in /proc as "FOLDER/#INODE (deleted)".
    const std::string folder = fs::canonical(dir, ec).string() + "/";
    std::vector<pid_t> family = children_of(pid);
    family.push_back(pid);
    for (pid_t member : family) {
        std::error_code fd_ec;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(member) + "/fd", fd_ec)) {
            std::error_code link_ec;
            const std::string to = fs::read_symlink(fd.path(), link_ec).string();
            // The link holds the resolved path, hence the canonical folder above. For /tmp/s,
            // "/tmp/s/#12 (deleted)" counts, while a deleted file that had a name, "/tmp/s/a
            // (deleted)", does not.
            if (!link_ec && to.rfind(folder + "#", 0) == 0 && to.find(" (deleted)") != std::string::npos)
                begun.insert(to);
        }
    }
    return begun.size();
}

}  // namespace e2e
