// The parent's side of a parallel convert run: its view of the files and of
// the workers, one record shared by the run's scheduling (convert_jobs.cpp)
// and its links to the workers (convert_links.cpp). Relies on the held files
// and the worker's wire; limits: at most max_live workers.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "convert/parallel/convert_held.h"
#include "convert/parallel/convert_jobs.h"
#include "convert/parallel/convert_worker.h"

namespace pv::conv::par {

constexpr int max_live = 4096;
constexpr std::size_t idle = static_cast<std::size_t>(-1);

// The parent's end of one worker. It tells the parent of claims, outputs
// passed on and files done, and the parent sends it orders: its next files
// and the answers (convert_wire.h).
struct Worker {
    pid_t pid = -1;
    std::size_t file = idle;   // the file it converts
    std::size_t ahead = idle;  // the one it was sent to convert next
    std::size_t files_done = 0;  // how many of its files were read to the end
    int err[2] = {-1, -1};       // its standard error, read here
    int now = 0;                 // the pipe of err that file writes into
    int ctl = -1;
    std::string inbox;           // bytes read of messages not yet whole
    std::string request;         // the name claimed
    bool asking = false;         // a claim waits for its answer
    std::deque<int> fds;         // descriptors received, for the unnamed outputs to come (-1: lost)
};

using File = HeldFile;

// The module's state: the parent's view of the run.
struct Jobs {
    std::vector<File> files;
    std::vector<Worker> workers;
    std::size_t next = 0;         // the next file to hand out
    std::set<std::size_t> again;  // handed out to a worker that went before it began them
    std::size_t head = 0;        // the first file not done
    bool ended = false;          // a file ended the run
    std::map<std::string, std::size_t> made;  // the names claimed so far, and by which file
    bool (*could_name)(std::size_t file, const std::string& name) = nullptr;
    void (*before_sending)(std::size_t file) = nullptr;
    int last_error = 0;          // why the last worker could not start
    std::size_t most_workers = 0;  // as many as the descriptor limit allows
    std::size_t most_held = 0;     // unnamed outputs held, past which only the first file's are read
    // What a terminating signal stops and waits for; changed with signals held.
    pid_t live[max_live] = {};
    volatile int n_live = 0;
};
extern Jobs parallel_run;

// Clean-up action: the workers remove their temporary files and end.
void stop_workers();
// Forks a new worker, at the end of parallel_run.workers; false (parallel_run.last_error) when
// it cannot start.
bool start_worker(Outcome (*convert_one)(std::size_t));
// Sends an order; false when the worker has gone (then seen to as gone).
bool send_order(Worker& w, wire::Order o);
// Waits up to timeout_ms (-1: until something comes) for what the workers
// say and takes it in: messages, handed-on outputs, claims, files done; a
// worker that has gone leaves parallel_run.workers.
void wait_for_workers(int timeout_ms);
// Closes every socket, so that each worker ends, and waits for them; with
// stop, they are stopped first (their temporary files go).
void end_workers(bool stop);

}  // namespace pv::conv::par
