// An X display socket held by the test: connections to it are accepted and
// then get no answer until the test forwards them to a real X server, so a
// test decides when the display answers (never, for a display that does not
// answer). It takes a free display number with the lock file X servers use,
// so that no Xvfb picks the same one.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace xw {

class HeldDisplay {
public:
    HeldDisplay();
    ~HeldDisplay();
    HeldDisplay(const HeldDisplay&) = delete;
    HeldDisplay& operator=(const HeldDisplay&) = delete;

    // ":N", or empty when no number was free.
    const std::string& display() const { return display_; }
    // Connections accepted so far.
    int accepted() const { return accepted_.load(); }
    // From now on every connection, those waiting included, is joined byte
    // for byte to the X server of the display ":M" given.
    void forward_to(const std::string& display);

private:
    void serve();
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    std::string lock_, sock_, display_, target_;
    std::atomic<int> accepted_{0};
    std::atomic<bool> forwarding_{false}, stop_{false};
    std::thread server_;
};

// Waits until the child pid (of this process) is stopped by a signal.
bool wait_stopped(pid_t pid);

// The processes of the session led by sid (plotview run as a session
// leader): what a run left behind once it has ended.
std::vector<pid_t> session_processes(pid_t sid);

// A process's environment as it was started (/proc/PID/environ), entry by
// entry, sorted.
std::vector<std::string> start_environment(pid_t pid);

}  // namespace xw
