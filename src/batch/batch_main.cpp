// figures-batch: the program's very run, in one process, over many folders.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_system.h"
#include "batch/folder_claims.h"
#include "batch/folder_list.h"
#include "batch/recording_files.h"
#include "batch/report.h"
#include "platform/process_services.h"
#include "platform/program_codes.h"
#include "platform/system_services.h"
#include "run/program_entry.h"

#ifndef FIGURES_VERSION
#define FIGURES_VERSION "unknown"
#endif

namespace {

constexpr int EXIT_ALL_COMPLETE = 0;
constexpr int EXIT_SOME_FAILED = 1;
constexpr int EXIT_USAGE = 2;

const char USAGE[] =
    "Usage: figures-batch [OPTIONS] FOLDER...\n"
    "Runs figures in every folder, in one process, and reports the folders that did not complete.\n"
    "\n"
    "  --from FILE     also the folders named in FILE, one a line ('-': standard input)\n"
    "  -0, --null      names in FILE end with a NUL byte, not a line end\n"
    "  --tree ROOT     also every folder under ROOT that holds a test.dat, in sorted order\n"
    "  --shard K/N     only the K-th of N parts (K from 0) of the sorted list\n"
    "  -j, --jobs N    runs at a time (default: the cores the process may use)\n"
    "  --all           a line for every folder, with the result of the complete ones\n"
    "  --json          one JSON object per folder\n"
    "  -q, --quiet     no progress line on a terminal\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 when every folder completed, 1 when any stopped or could not be entered,\n"
    "2 for bad usage, 255 after an interrupt.\n";

struct Options {
    std::vector<std::string> folders;
    std::vector<std::string> fromFiles;
    std::vector<std::string> trees;
    bool nulSeparated = false;
    bool sharded = false;
    std::size_t shard = 0;
    std::size_t shards = 1;
    unsigned jobs = 0;
    batch::ReportStyle style = batch::ReportStyle::FAILURES;
    bool quiet = false;
};

[[noreturn]] void usageError(const std::string& problem) {
    std::string text = "figures-batch: " + problem + "\nTry 'figures-batch --help'.\n";
    batch::writeAll(2, text.data(), text.size());
    std::exit(EXIT_USAGE);
}

bool parseCount(const char* text, unsigned long long& value) {
    if (*text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return *end == '\0' && errno == 0;
}

Options parseOptions(int argc, char** argv) {
    Options options;
    bool optionsEnded = false;
    for (int at = 1; at < argc; ++at) {
        std::string word = argv[at];
        if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
            options.folders.push_back(word);
            continue;
        }
        std::string value;
        bool hasValue = false;
        if (word.rfind("--", 0) == 0 && word.find('=') != std::string::npos) {
            value = word.substr(word.find('=') + 1);
            word = word.substr(0, word.find('='));
            hasValue = true;
        }
        bool valueTaken = false;
        auto refuseValue = [&] {
            if (hasValue) usageError(word + " takes no value");
        };
        auto takeValue = [&]() -> std::string {
            valueTaken = true;
            if (hasValue) return value;
            if (at + 1 >= argc) usageError(word + " needs a value");
            return argv[++at];
        };
        if (word == "--") {
            optionsEnded = true;
        } else if (word == "--help") {
            refuseValue();
            batch::writeAll(1, USAGE, sizeof USAGE - 1);
            std::exit(0);
        } else if (word == "--version") {
            refuseValue();
            std::string text = std::string("figures-batch ") + FIGURES_VERSION + "\n";
            batch::writeAll(1, text.data(), text.size());
            std::exit(0);
        } else if (word == "--from") {
            options.fromFiles.push_back(takeValue());
        } else if (word == "-0" || word == "--null") {
            options.nulSeparated = true;
        } else if (word == "--tree") {
            options.trees.push_back(takeValue());
        } else if (word == "--shard") {
            std::string part = takeValue();
            std::size_t slash = part.find('/');
            unsigned long long k = 0;
            unsigned long long n = 0;
            if (slash == std::string::npos || !parseCount(part.substr(0, slash).c_str(), k) ||
                !parseCount(part.substr(slash + 1).c_str(), n) || n == 0 || k >= n) {
                usageError("--shard wants K/N with 0 <= K < N, not '" + part + "'");
            }
            options.sharded = true;
            options.shard = static_cast<std::size_t>(k);
            options.shards = static_cast<std::size_t>(n);
        } else if (word == "-j" || word == "--jobs") {
            std::string count = takeValue();
            unsigned long long jobs = 0;
            if (!parseCount(count.c_str(), jobs) || jobs == 0 || jobs > 4096) {
                usageError("--jobs wants a number from 1 to 4096, not '" + count + "'");
            }
            options.jobs = static_cast<unsigned>(jobs);
        } else if (word == "--all") {
            if (options.style != batch::ReportStyle::JSON) options.style = batch::ReportStyle::ALL;
        } else if (word == "--json") {
            options.style = batch::ReportStyle::JSON;
        } else if (word == "-q" || word == "--quiet") {
            options.quiet = true;
        } else {
            usageError("unknown option '" + word + "'");
        }
        if (!valueTaken) refuseValue();
    }
    if (options.folders.empty() && options.fromFiles.empty() && options.trees.empty()) {
        usageError("no folder given (FOLDER, --from FILE or --tree ROOT)");
    }
    return options;
}

batch::FolderList folderList(const Options& options) {
    batch::FolderList list;
    for (const std::string& folder : options.folders) list.add(folder);
    for (const std::string& file : options.fromFiles) {
        std::string bytes;
        if (int error = batch::readWholeFile(file.c_str(), bytes); error != 0) {
            char buffer[256];
            usageError("cannot read '" + file +
                       "': " + batch::systemReason(error, buffer, sizeof buffer));
        }
        list.addSeparated(bytes, options.nulSeparated ? '\0' : '\n');
    }
    for (const std::string& root : options.trees) batch::walkTree(root, list);
    if (!options.trees.empty() || options.sharded) list.sort();
    if (options.sharded) list.keepPart(options.shard, options.shards);
    return list;
}

// Report lines from every worker to standard output, whole lines at a time and never mixed;
// at once when it is a terminal, else in large writes.
class Output {
public:
    Output() : lineByLine(batch::isTerminal(1)) {}

    [[nodiscard]] bool wantsEachLine() const { return lineByLine; }

    void write(std::string& lines) {
        if (lines.empty()) return;
        std::lock_guard<std::mutex> hold(lock);
        clearProgressLocked();
        batch::writeAll(1, lines.data(), lines.size());
        lines.clear();
    }

    void showProgress(const std::string& line) {
        std::lock_guard<std::mutex> hold(lock);
        batch::writeAll(2, line.data(), line.size());
        progressShown = true;
    }

    void clearProgress() {
        std::lock_guard<std::mutex> hold(lock);
        clearProgressLocked();
    }

private:
    void clearProgressLocked() {
        if (!progressShown) return;
        batch::writeAll(2, "\r\033[K", 4);
        progressShown = false;
    }

    std::mutex lock;
    bool lineByLine;
    bool progressShown = false;
};

// Set by the interrupt key: no new folder starts, and each run in progress stops at its check.
volatile std::sig_atomic_t breakingOff = 0;

// One thread of the batch, with a run state of its own that every folder reuses.
struct Worker {
    program::RunState run;
    std::unique_ptr<batch::FolderAccess> access;
    std::unique_ptr<batch::RecordingFiles> files;
    platform::ProcessServices process{};
    std::string lines;
    batch::Tally tally;
    std::thread thread;
};

// Read by the interrupt handler; set before the handler is in place.
Worker* const* breakWorkers = nullptr;
std::size_t breakWorkerCount = 0;

void onBreak() {
    breakingOff = 1;
    for (std::size_t i = 0; i < breakWorkerCount; ++i)
        textio::requestUserBreak(breakWorkers[i]->run.io);
}

// The process services of a worker's runs: the batch readied the process once, and the
// interrupt key is the batch's own; a run never ends the process.
void preparedAlready(void* /*context*/) {}
void noConsole(void* /*context*/, const char* /*bytes*/, int /*count*/) {}
void noProcessEnd(void* /*context*/, int /*status*/) {}
void breakIsTheBatchs(void* /*context*/, void (* /*onBreak*/)(void*), void* /*context*/) {}

struct Batch {
    const batch::FolderList& list;
    batch::ReportStyle style;
    batch::FolderClaims claims;
    Output& output;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<std::size_t> stopped{0};
    std::mutex finishedLock;
    std::condition_variable finishedSignal;
    std::size_t finished = 0;

    Batch(const batch::FolderList& folders, batch::ReportStyle reportStyle, Output& reports)
        : list(folders), style(reportStyle), claims(folders.size()), output(reports) {}
};

void report(Batch& batch, Worker& worker, std::size_t index, const batch::FolderResult& result) {
    worker.tally.count(result);
    if (!batch::completed(result)) batch.stopped.fetch_add(1, std::memory_order_relaxed);
    batch::appendReport(worker.lines, batch.style, batch.list.name(index),
                        batch.list.nameLength(index), result);
    if (worker.lines.size() >= 16384 || (batch.output.wantsEachLine() && !worker.lines.empty())) {
        batch.output.write(worker.lines);
    }
}

void runFolder(Batch& batch, Worker& worker, std::size_t index) {
    batch::FolderResult result{};
    const char* name = batch.list.name(index);
    if (int error = batch.list.error(index); error != 0) {
        result.end = batch::FolderEnd::NOT_ENTERED;
        result.error = error;
        report(batch, worker, index, result);
        return;
    }
    batch::FolderKey key{};
    if (int error = worker.access->enter(name, key); error != 0) {
        result.end = batch::FolderEnd::NOT_ENTERED;
        result.error = error;
        report(batch, worker, index, result);
        return;
    }
    std::size_t owner = 0;
    if (!batch.claims.claim(index, key, owner)) {
        worker.access->leave();
        result.end = batch::FolderEnd::SAME_FOLDER;
        result.sameAs = batch.list.name(owner);
        result.sameAsLength = batch.list.nameLength(owner);
        report(batch, worker, index, result);
        return;
    }
    worker.files->clear();
    textio::RunOutcome outcome =
        program::runWholeProgram(worker.run, worker.process, worker.files->files(), nullptr);
    // A picture refused because the folder cannot be searched: the folder cannot be entered.
    bool entered =
        !(outcome.end == textio::RUN_STOPPED && outcome.location == program::AFTER_OPEN_PICTURE &&
          outcome.code == platform::CODE_ACCESS_DENIED && !worker.access->searchable());
    worker.access->leave();
    if (!entered) {
        result.end = batch::FolderEnd::NOT_ENTERED;
        result.error = batch::accessDeniedError();
    } else {
        result.end = batch::FolderEnd::RUN;
        result.outcome = outcome;
        result.resultCreated = worker.files->resultCreated();
        result.result = worker.files->result();
        result.resultLength = worker.files->resultLength();
    }
    report(batch, worker, index, result);
}

void work(Batch& batch, Worker& worker) {
    for (;;) {
        // Reset before looking at the flag: a break after the look lands in this folder's run.
        program::resetRun(worker.run);
        if (breakingOff != 0) break;
        std::size_t index = batch.next.fetch_add(1, std::memory_order_relaxed);
        if (index >= batch.list.size()) break;
        runFolder(batch, worker, index);
        batch.done.fetch_add(1, std::memory_order_relaxed);
    }
    batch.output.write(worker.lines);
    std::lock_guard<std::mutex> hold(batch.finishedLock);
    ++batch.finished;
    batch.finishedSignal.notify_all();
}

std::string progressLine(std::size_t done, std::size_t total, double seconds, std::size_t stopped) {
    char line[160];
    (void)std::snprintf(line, sizeof line,
                        "\r%zu of %zu done, %.0f folders per second, %zu not complete\033[K", done,
                        total, seconds > 0 ? static_cast<double>(done) / seconds : 0.0, stopped);
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    auto started = std::chrono::steady_clock::now();
    // Every standard handle open, and a broken pipe or file size limit a write failure.
    const platform::ProcessServices& system = platform::systemProcessServices();
    system.prepare(system.context);
    Options options = parseOptions(argc, argv);
    batch::FolderList list = folderList(options);

    unsigned jobs = options.jobs != 0 ? options.jobs : batch::usableCores();
    std::size_t threads = std::min<std::size_t>(jobs, list.size());
    bool progress = !options.quiet && batch::isTerminal(2);
    Output output;
    Batch run(list, options.style, output);

    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<Worker*> workerList;
    for (std::size_t i = 0; i < threads; ++i) {
        auto worker = std::make_unique<Worker>();
        program::resetRun(worker->run);
        worker->access = batch::newFolderAccess(&breakingOff);
        worker->files = std::make_unique<batch::RecordingFiles>(worker->access->files());
        worker->process = {worker.get(), preparedAlready, noConsole, noProcessEnd,
                           breakIsTheBatchs};
        worker->lines.reserve(32768);
        workerList.push_back(worker.get());
        workers.push_back(std::move(worker));
    }
    breakWorkers = workerList.data();
    breakWorkerCount = workerList.size();
    batch::catchBreak(onBreak);

    for (auto& worker : workers) {
        Worker& one = *worker;
        one.thread = std::thread([&run, &one] { work(run, one); });
    }
    {
        std::unique_lock<std::mutex> hold(run.finishedLock);
        while (run.finished < workers.size()) {
            auto wait =
                breakingOff != 0 ? std::chrono::milliseconds(20) : std::chrono::milliseconds(100);
            run.finishedSignal.wait_for(hold, wait);
            if (breakingOff != 0) {
                // A run blocked in a system call (a pipe that sends nothing) is woken to reach
                // its check; the break is asked again of every run, in case one began after it.
                hold.unlock();
                onBreak();
                for (auto& worker : workers) batch::wakeThread(worker->thread);
                hold.lock();
            } else if (progress) {
                hold.unlock();
                double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                        .count();
                output.showProgress(
                    progressLine(run.done.load(), list.size(), seconds, run.stopped.load()));
                hold.lock();
            }
        }
    }
    for (auto& worker : workers) worker->thread.join();
    output.clearProgress();

    batch::Tally tally;
    for (auto& worker : workers) tally.add(worker->tally);
    std::size_t reached = run.done.load();
    tally.notStarted = list.size() - reached;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string summary = batch::summaryLine(list.size(), tally, seconds);
    batch::writeAll(2, summary.data(), summary.size());

    if (breakingOff != 0) return platform::USER_BREAK_STATUS;
    bool allComplete = tally.complete + tally.sameFolder == list.size();
    return allComplete ? EXIT_ALL_COMPLETE : EXIT_SOME_FAILED;
}
