// A command file that draws until the test says it ends: a FIFO fed with
// the first lines once and then the same lines over and over, from a thread
// of its own. Relies on POSIX FIFOs; limits: one reader.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace xw {

class Feeder {
public:
    // Makes the FIFO at path; feeding starts when plotview opens it.
    Feeder(const std::string& path, std::string first, std::string again) : path_(path) {
        ::unlink(path.c_str());
        made_ = ::mkfifo(path.c_str(), 0600) == 0;
        if (!made_) return;
        thread_ = std::thread([this, first = std::move(first), again = std::move(again)] {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return;
            std::string chunk;
            while (chunk.size() < 60000) chunk += again;
            std::string bytes = first + chunk;
            while (!stop_) {
                if (::write(fd, bytes.data(), bytes.size()) < 0) break;  // the reader is gone
                bytes = chunk;
            }
            ::close(fd);  // the file ends
        });
    }
    ~Feeder() { end(); }
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    bool made() const { return made_; }
    // Ends the file after the chunk being written; a reader that never came
    // is let go.
    void end() {
        stop_ = true;
        if (!thread_.joinable()) return;
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        thread_.join();
        if (fd >= 0) ::close(fd);
    }

private:
    std::string path_;
    bool made_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace xw
