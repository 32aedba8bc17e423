// Files converted by worker processes (convert_worker.cpp), each a fork of
// the parent converting one file after another from a fresh start, as the
// run in turn does. A busy worker is sent its next file ahead, so that it
// need not wait for this process between files. Their standard error comes
// back through pipes, two a worker, used in turn by its files, and goes
// out in the order of the files (the first file not done writes through,
// whole lines at a time). Names are claimed as in turn: a claim is answered
// at once when no earlier file still running could ask for that name, else
// once every earlier file is done. Closed outputs are renamed here, in the
// order of the files and among their messages, so a run-ending failure keeps
// every later output out, as in turn; a full disk hands the rest of the run
// to the run in turn. Relies on the parent's links to its workers
// (convert_links.cpp) and the signals module; limits: at most 2 x jobs
// workers, and no more than the descriptor limit allows.
#include "convert/parallel/convert_jobs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <sys/resource.h>

#include "host/signals.h"
#include "output/outfile.h"
#include "convert/convert_progress.h"
#include "convert/convert_run_state.h"

namespace pv::conv {

using namespace par;

namespace {

// The file to hand out next: one a worker that went was to convert, first.
std::size_t next_file() {
    return parallel_run.again.empty() ? parallel_run.next : std::min(*parallel_run.again.begin(), parallel_run.next);
}

void take_next_file() {
    if (!parallel_run.again.empty() && *parallel_run.again.begin() < parallel_run.next) parallel_run.again.erase(parallel_run.again.begin());
    else ++parallel_run.next;
}

// Hands out files while fewer than jobs workers are busy. A worker waiting
// for its answer is not busy; so more workers than jobs may be needed, but
// never more than 2 x jobs. Then a busy worker is sent its next file ahead,
// while more files are left than jobs, so that the last ones still go to
// whichever worker is free first.
void hand_out(int jobs, Outcome (*convert_one)(std::size_t)) {
    const std::size_t most = std::min(2 * static_cast<std::size_t>(jobs), parallel_run.most_workers);
    while (next_file() < parallel_run.files.size()) {
        std::size_t busy = 0;
        Worker* free = nullptr;
        Worker* ahead = nullptr;
        for (Worker& w : parallel_run.workers) {
            busy += w.file != idle && !w.asking;
            if (w.file == idle && w.ctl >= 0) free = &w;
            if (w.file != idle && w.ahead == idle && !w.asking && w.ctl >= 0) ahead = &w;
        }
        if (busy >= static_cast<std::size_t>(jobs)) {
            const std::size_t left = parallel_run.files.size() - parallel_run.next + parallel_run.again.size();
            if (!ahead || left <= static_cast<std::size_t>(jobs)) return;
            const std::size_t file = next_file();
            parallel_run.before_sending(file);
            if (!send_order(*ahead, {wire::Order::convert, file, 0})) return;
            ahead->ahead = file;
            take_next_file();
            continue;
        }
        if (!free) {
            if (parallel_run.workers.size() >= most || !start_worker(convert_one)) return;
            free = &parallel_run.workers.back();
        }
        const std::size_t file = next_file();
        parallel_run.before_sending(file);
        if (!send_order(*free, {wire::Order::convert, file, 0})) return;
        free->file = file;
        take_next_file();
    }
}

// A claim is answered as in turn once no earlier file that is not done
// could ask for the name: at once for names no earlier file makes.
bool may_answer(std::size_t file, const std::string& name) {
    for (std::size_t i = parallel_run.head; i < file; ++i)
        if (!parallel_run.files[i].done && parallel_run.could_name(i, name)) return false;
    return true;
}

void answer_claims() {
    for (Worker& w : parallel_run.workers) {
        if (!w.asking || w.file == idle || w.ctl < 0 || !may_answer(w.file, w.request)) continue;
        const bool granted = parallel_run.made.emplace(w.request, w.file).second;
        w.asking = false;
        w.request.clear();
        send_order(w, {granted ? wire::Order::granted : wire::Order::refused, 0, 0});
    }
}

// No file from first on counts: the run ends here.
void end_run_before(std::size_t first) {
    parallel_run.ended = true;
    for (std::size_t i = first; i < parallel_run.files.size(); ++i) parallel_run.files[i].outcome = Outcome::not_run;
    end_workers(true);
    for (std::size_t i = first; i < parallel_run.files.size(); ++i) parallel_run.files[i].drop_outputs();
}

// The first file not done found the disk full while later files held space:
// it and every later one are left to be converted in turn. What the later
// ones made goes, and so do the first's outputs already placed as new files,
// so that the disk is as a run in turn would have found it.
void leave_to_turn(std::size_t first) {
    parallel_run.ended = true;
    for (std::size_t i = first; i < parallel_run.files.size(); ++i) parallel_run.files[i].outcome = Outcome::in_turn;
    end_workers(true);
    for (std::size_t i = first; i < parallel_run.files.size(); ++i) parallel_run.files[i].drop_outputs();
    parallel_run.files[first].remove_placed();
    std::erase_if(parallel_run.made, [first](const auto& claimed) { return claimed.second >= first; });
}

// Takes in what the workers say, waiting up to timeout_ms for it, and sends
// the ones that are done their next files and the claims their answers.
// Placing the outputs of a long run of done files takes a while, so it is
// also done between one file's outputs and the next, without waiting: no
// worker that finishes meanwhile waits for all of them.
void serve_workers(int timeout_ms, int jobs, Outcome (*convert_one)(std::size_t)) {
    wait_for_workers(timeout_ms);
    hand_out(jobs, convert_one);
    answer_claims();
}

// Lets out the messages and outputs of the first files, in order, and moves
// past the done ones.
void advance_head(int jobs, Outcome (*convert_one)(std::size_t)) {
    while (parallel_run.head < parallel_run.files.size()) {
        File& f = parallel_run.files[parallel_run.head];
        if (!f.place_outputs()) {  // none of its later outputs is kept
            if (outfile::failure_ends_run()) {  // nothing more of it is reported either
                f.outcome = Outcome::ends_run;
                end_run_before(parallel_run.head + 1);
                return;
            }
            f.lost_output = true;
        }
        if (f.done && f.lost_output && f.outcome == Outcome::converted) f.outcome = Outcome::failed;
        if (f.done && f.outcome == Outcome::in_turn) {
            leave_to_turn(parallel_run.head);
            return;
        }
        f.put_out(f.err.size(), f.done);
        if (!f.done) return;
        f.err.clear();
        ++parallel_run.head;
        if (f.outcome == Outcome::ends_run) {  // no later file counts
            end_run_before(parallel_run.head);
            return;
        }
        if (parallel_run.head < parallel_run.files.size() && parallel_run.files[parallel_run.head].done) serve_workers(0, jobs, convert_one);
    }
}

// Raises the soft descriptor limit to the hard one and shares it out: three
// for each worker (its socket and two pipes; six while one starts), a
// reserve for this process's own files, and the rest for unnamed outputs
// held, at least a quarter.
void share_descriptors() {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &lim);
        ::getrlimit(RLIMIT_NOFILE, &lim);
    }
    constexpr std::size_t reserve = 24, per_worker = 3;
    const std::size_t limit = lim.rlim_cur == RLIM_INFINITY ? 1u << 20 : static_cast<std::size_t>(lim.rlim_cur);
    const std::size_t spare = limit > reserve + 8 ? limit - reserve : 8;
    parallel_run.most_workers = std::max<std::size_t>(1, std::min<std::size_t>(max_live, spare * 3 / 4 / per_worker));
    parallel_run.most_held = std::max<std::size_t>(4, spare - std::min(spare, per_worker * parallel_run.most_workers + 3));
    set_most_held_descriptors(parallel_run.most_held);
}

}  // namespace

std::vector<Outcome> convert_in_parallel(const std::vector<std::string>& names, int jobs,
                                         Outcome (*convert_one)(std::size_t),
                                         bool (*could_name)(std::size_t, const std::string&),
                                         void (*before_sending)(std::size_t),
                                         std::set<std::string>* names_made) {
    const std::size_t n = names.size();
    parallel_run.files.assign(n, File{});
    for (std::size_t i = 0; i < n; ++i) parallel_run.files[i].name = names[i];
    parallel_run.could_name = could_name;
    parallel_run.before_sending = before_sending;
    share_descriptors();
    sigs::add_cleanup(stop_workers);
    show_progress();
    while (parallel_run.head < n && !parallel_run.ended) {
        hand_out(jobs, convert_one);
        if (parallel_run.workers.empty()) {  // none could start
            say(std::string("cannot start a conversion: ") + std::strerror(parallel_run.last_error));
            parallel_run.files[parallel_run.head].outcome = Outcome::ends_run;
            end_run_before(parallel_run.head + 1);
            break;
        }
        serve_workers(-1, jobs, convert_one);  // a worker that is done goes on before the renames here
        advance_head(jobs, convert_one);
        answer_claims();  // the new first file may be waiting already
    }
    end_workers(false);
    for (const auto& claimed : parallel_run.made) names_made->insert(claimed.first);
    std::vector<Outcome> outcomes;
    for (const File& f : parallel_run.files) outcomes.push_back(f.outcome);
    return outcomes;
}

}  // namespace pv::conv
