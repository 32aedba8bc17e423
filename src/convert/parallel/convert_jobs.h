// Several files converted at once, each in a worker process of its own, with
// the results of converting them in turn: messages in the order of the files,
// names claimed in that order, no output kept after one that ends the run.
// Relies on fork, pipes and the signals module; limits: one file a worker
// at a time.
#pragma once
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace pv::conv {

// What became of one file. ends_run: an output could not be written, as the
// next file's would not be either, so no later file is converted. in_turn:
// an output found the disk full while later files' outputs held space, so
// that file and every later one are to be converted one after another, as
// -j 1 would have met the disk.
enum class Outcome : unsigned char { converted = 0, failed = 1, usage = 2, ends_run = 3, not_run = 4, in_turn = 5 };

// Converts the files named (0 to n - 1) by convert_one, up to jobs of them at once, and
// returns their outcomes in order (not_run after one that ended the run;
// in_turn from a file that found the disk full on; then *names_made holds
// the names claimed by the files before it).
// could_name tells whether a file could claim a name (false only when it
// never would); before_sending is called here for each file just before a
// worker is sent it.
std::vector<Outcome> convert_in_parallel(const std::vector<std::string>& names, int jobs, Outcome (*convert_one)(std::size_t),
                                         bool (*could_name)(std::size_t file, const std::string& name),
                                         void (*before_sending)(std::size_t file),
                                         std::set<std::string>* names_made);

// Whether this process is a worker.
bool in_worker();
// In a worker: whether the run lets the file write name, decided once every
// earlier file is done (false: an earlier file made it).
bool claim_in_worker(const std::string& name);

}  // namespace pv::conv
