// The batch runner behind props and detect.
#include "batch.h"

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

namespace ztsa {

namespace {

// Runs one piece of work over many inputs, on the calling thread or on several workers, and prints
// the results in input order. Each worker has its own service table and stores its results by
// input index; the calling thread takes them out in sequence, prints them and lets the workers
// move on. A progress line on standard error is drawn and erased by the calling thread alone, so
// it needs no lock. RunDocumentCommand puts the command line in front: it parses options, collects
// the inputs and passes the work to RunBatch. The exit status is the highest one met.
class Progress {
public:
    explicit Progress(size_t total) : total_(total), on_(total > 1 && isatty(2)) {
        start_ = last_ = std::chrono::steady_clock::now();
    }
    ~Progress() { Clear(); }
    // Before a result is printed: the terminal line must not stay in the middle of output.
    void Clear() {
        // Writes nothing unless a line is on screen, so redirected error output gets no escape
        // codes. The sequence returns to column one and erases to the end of the line.
        if (shown_) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
            shown_ = false;
        }
    }
    void Update(size_t done) {
        if (!on_) return;
        auto now = std::chrono::steady_clock::now();
        // Redraws at most every 200 ms, except for the last file, whose count is shown regardless.
        if (now - last_ < std::chrono::milliseconds(200) && done != total_) return;
        last_ = now;
        double secs = std::chrono::duration<double>(now - start_).count();
        // The rate is the average since the start: 300 files after 2 seconds show as 150 files/s.
        std::fprintf(stderr, "\r\033[K%zu/%zu files, %.0f files/s", done, total_,
                     secs > 0 ? double(done) / secs : 0.0);
        std::fflush(stderr);
        shown_ = true;
    }

private:
    size_t total_;
    bool on_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

// Prints one result; false once standard output has failed.
bool Print(Progress &progress, const ItemResult &r) {
    progress.Clear();
    if (!r.err.empty()) std::fwrite(r.err.data(), 1, r.err.size(), stderr);
    return Emit(r.out);
}

} // namespace

// *jobs is left unchanged when the text is rejected.
bool ParseJobs(const char *s, int *jobs) {
    int32_t n;
    if (!ParseInt(s, 1, 256, n)) return false;
    *jobs = n;
    return true;
}

// Returns 0 for no inputs, 2 when a table cannot be had or output fails, and otherwise the highest
// item status.
int RunBatch(Host &host, const std::vector<std::string> &inputs, int jobs, const ItemWork &work) {
    int worst = 0;
    if (inputs.empty()) return 0;
    ZAPIServices *first = host.Table();
    if (!first) return 2;
    Progress progress(inputs.size());
    if (jobs <= 1 || inputs.size() == 1) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            ItemResult r = work(first, inputs[i]);
            worst = std::max(worst, r.status);
            if (!Print(progress, r)) return 2;
            progress.Update(i + 1);
        }
        return worst;
    }
    if (size_t(jobs) > inputs.size()) jobs = int(inputs.size());

    // tables[0] belongs to the host; the clean-up loops start at 1 to destroy only the tables made
    // here.
    std::vector<ZAPIServices *> tables{first};
    for (int k = 1; k < jobs; ++k) {
        ZAPIServices *t = host.NewTable();
        if (!t) {
            for (size_t j = 1; j < tables.size(); ++j) ZTSADestroyZAPIServices(tables[j]);
            return 2;
        }
        tables.push_back(t);
    }

    std::mutex m;
    std::condition_variable ready, room;
    std::map<size_t, ItemResult> done;
    size_t next = 0, printed = 0;
    bool stop = false;
    // Results wait in order for the printer; a slow document holds up at most this many.
    const size_t window = size_t(jobs) * 4;

    auto worker = [&](ZAPIServices *t) {
        for (;;) {
            size_t i;
            {
                std::unique_lock<std::mutex> lock(m);
                // Besides room in the window, a stop or the end of the inputs must end the wait,
                // or join would hang.
                room.wait(lock, [&] { return stop || next >= inputs.size() || next < printed + window; });
                if (stop || next >= inputs.size()) return;
                i = next++;
            }
            // Runs outside the lock, so work must bear being called from several threads at once,
            // each with a different table.
            ItemResult r = work(t, inputs[i]);
            {
                std::lock_guard<std::mutex> lock(m);
                done.emplace(i, std::move(r));
            }
            // Only the printing thread waits on ready, so waking one is enough.
            ready.notify_one();
        }
    };
    std::vector<std::thread> threads;
    for (ZAPIServices *t : tables) threads.emplace_back(worker, t);

    bool failed = false;
    while (printed < inputs.size()) {
        ItemResult r;
        {
            std::unique_lock<std::mutex> lock(m);
            // Later inputs may finish first; they stay in done until the one due next arrives.
            ready.wait(lock, [&] { return done.count(printed) != 0; });
            r = std::move(done[printed]);
            done.erase(printed);
        }
        worst = std::max(worst, r.status);
        if (!Print(progress, r)) {
            failed = true;
            // This lock ends with the if block, before the same non-recursive mutex is locked
            // again below.
            std::lock_guard<std::mutex> lock(m);
            stop = true;
        }
        {
            std::lock_guard<std::mutex> lock(m);
            // Workers read printed in their wait condition, so it changes under the lock; this
            // thread is its only writer and may read it without.
            ++printed;
        }
        room.notify_all();
        if (failed) break;
        progress.Update(printed);
    }
    room.notify_all();
    // Workers may still be using their tables, so they are joined before any is destroyed. After a
    // failed print, items already begun run to their end and their results are dropped.
    for (std::thread &th : threads) th.join();
    for (size_t j = 1; j < tables.size(); ++j) ZTSADestroyZAPIServices(tables[j]);
    return failed ? 2 : worst;
}

int RunDocumentCommand(Host &host, int argc, char **argv, const char *name, const char *usage,
                       const DocumentWork &work) {
    // 'J' and 'F' are missing from the short option string, so --json and --files-from have no
    // short form.
    static const option kOptions[] = {
        {"json", no_argument, nullptr, 'J'},
        {"recursive", no_argument, nullptr, 'r'},
        {"jobs", required_argument, nullptr, 'j'},
        {"files-from", required_argument, nullptr, 'F'},
        {"null", no_argument, nullptr, '0'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    bool json = false, recursive = false, nul = false;
    const char *filesFrom = nullptr;
    int jobs = 1, c;
    while ((c = getopt_long(argc, argv, "rj:0h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'J': json = true; break;
        case 'r': recursive = true; break;
        case 'j':
            if (!ParseJobs(optarg, &jobs)) return UsageError(name, usage, "-j wants 1 to 256");
            break;
        case 'F': filesFrom = optarg; break;
        case '0': nul = true; break;
        case 'h': return Help(usage);
        default: return UsageError(name, usage);
        }
    }
    std::vector<std::string> operands(argv + optind, argv + argc);
    if (operands.empty() && !filesFrom) return UsageError(name, usage);
    // "-" stands for standard input both as the list of files and as an operand; two uses in total
    // are refused, since the first would consume it.
    int stdinUses = (filesFrom && !std::strcmp(filesFrom, "-")) ? 1 : 0;
    for (const std::string &in : operands) stdinUses += in == "-";
    if (stdinUses > 1) return UsageError(name, usage, "standard input can be read only once");
    int status = 0;
    std::vector<std::string> inputs = CollectInputs(host, operands, recursive, filesFrom, nul, &status);
    // Capturing json by reference is sound because RunBatch joins its threads before it returns.
    int s = RunBatch(host, inputs, jobs, [&](ZAPIServices *t, const std::string &in) {
        return work(t, in, json);
    });
    // Trouble met while collecting does not stop the inputs that were found, but it still counts
    // in the exit status.
    return std::max(status, s);
}

} // namespace ztsa
