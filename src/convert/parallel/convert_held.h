// What one file of a parallel convert run has written and closed, held until
// the file comes first and then released in the order it was made: messages
// to standard error, outputs renamed to their names.
// Relies on the output files and the progress line; limits: in the parent.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "output/outfile.h"
#include "convert/parallel/convert_jobs.h"

namespace pv::conv {

struct HeldFile {
    std::string name;  // the input, as messages name it
    bool done = false;
    bool lost_output = false;  // an output failed, or its descriptor could not be passed here
    Outcome outcome = Outcome::not_run;
    std::string err;        // its messages
    std::size_t shown = 0;  // of which this many are out
    // Closed outputs not yet renamed, in the order closed, each after the
    // first at bytes of err (what was reported before it was closed).
    struct Placing {
        outfile::Closed output;
        std::size_t at = 0;
    };
    std::vector<Placing> outputs;
    std::vector<std::string> placed_new;  // where its outputs were placed as new files

    // Takes a closed output, guarded here from now on.
    void take(outfile::Closed c);
    // Lets out the messages up to byte end, whole lines unless all.
    void put_out(std::size_t end, bool all);
    // Renames the outputs, each after the messages written before it; false
    // when one fails (reported), the rest then removed.
    bool place_outputs();
    // Removes the outputs not yet renamed.
    void drop_outputs();
    // Removes the outputs it placed as new files.
    void remove_placed();
    // A line of its own among its messages, as say writes it.
    void note(const std::string& line);
    // In a worker just forked: the held descriptors are the parent's.
    void close_descriptors();
};

// Unnamed outputs held, each an open descriptor, and how many may be: past
// that, one is given a temporary name at once.
std::size_t held_descriptors();
void set_most_held_descriptors(std::size_t most);

}  // namespace pv::conv
