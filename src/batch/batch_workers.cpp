// The batch's workers and its interrupt key.
#include "batch/batch_workers.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_system.h"
#include "batch/compare_files.h"
#include "batch/folder_claims.h"
#include "batch/recording_files.h"
#include "platform/process_services.h"
#include "platform/program_codes.h"
#include "run/program_entry.h"

namespace batch {

namespace {

// Set by the interrupt key: no new folder starts, and each run in progress stops at its check.
volatile std::sig_atomic_t breakingOff = 0;

// One thread of the batch, with a run state of its own that every folder reuses.
struct Worker {
    program::RunState run;
    std::unique_ptr<FolderAccess> access;
    std::unique_ptr<RecordingFiles> files;
    std::unique_ptr<CompareFiles> compare;  // --compare: the run's services in place of files
    platform::ProcessServices process{};
    std::string lines;
    Tally tally;
    std::vector<explain::Warning> warnings;  // the folder's, with --warnings
    WarningTally warned;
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
    const FolderList& list;
    ReportStyle style;
    BatchChecks checks;
    FolderClaims claims;
    ReportOutput& output;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<std::size_t> stopped{0};
    std::mutex finishedLock;
    std::condition_variable finishedSignal;
    std::size_t finished = 0;

    Batch(const FolderList& folders, ReportStyle reportStyle, BatchChecks asked,
          ReportOutput& reports)
        : list(folders),
          style(reportStyle),
          checks(asked),
          claims(folders.size()),
          output(reports) {}
};

void report(Batch& batch, Worker& worker, std::size_t index, const FolderResult& result) {
    worker.tally.count(result);
    if (result.warnings != nullptr) worker.warned.count(*result.warnings);
    if (!completed(result)) batch.stopped.fetch_add(1, std::memory_order_relaxed);
    appendReport(worker.lines, batch.style, batch.list.name(index), batch.list.nameLength(index),
                 result);
    if (worker.lines.size() >= 16384 || (batch.output.wantsEachLine() && !worker.lines.empty())) {
        batch.output.write(worker.lines);
    }
}

void runFolder(Batch& batch, Worker& worker, std::size_t index) {
    FolderResult result{};
    result.compared = batch.checks.compare;
    result.warningsAsked = batch.checks.warnings;
    const char* name = batch.list.name(index);
    if (int error = batch.list.error(index); error != 0) {
        result.end = FolderEnd::NOT_ENTERED;
        result.error = error;
        report(batch, worker, index, result);
        return;
    }
    FolderKey key{};
    if (int error = worker.access->enter(name, key); error != 0) {
        result.end = FolderEnd::NOT_ENTERED;
        result.error = error;
        report(batch, worker, index, result);
        return;
    }
    std::size_t owner = 0;
    if (!batch.claims.claim(index, key, owner)) {
        worker.access->leave();
        result.end = FolderEnd::SAME_FOLDER;
        result.sameAs = batch.list.name(owner);
        result.sameAsLength = batch.list.nameLength(owner);
        report(batch, worker, index, result);
        return;
    }
    CompareFiles* compare = worker.compare.get();
    if (compare != nullptr) {
        compare->clear();
    } else {
        worker.files->clear();
    }
    const platform::FileServices& files =
        compare != nullptr ? compare->files() : worker.files->files();
    textio::RunOutcome outcome =
        program::runWholeProgram(worker.run, worker.process, files, nullptr);
    if (compare != nullptr) compare->readOnDisk();
    if (batch.checks.warnings) gatherWarnings(*worker.access, worker.warnings);
    // A picture refused because the folder cannot be searched: the folder cannot be entered.
    bool entered =
        !(outcome.end == textio::RUN_STOPPED && outcome.location == program::AFTER_OPEN_PICTURE &&
          outcome.code == platform::CODE_ACCESS_DENIED && !worker.access->searchable());
    worker.access->leave();
    if (!entered) {
        result.end = FolderEnd::NOT_ENTERED;
        result.error = accessDeniedError();
    } else if (compare != nullptr) {
        result.warnings = batch.checks.warnings ? &worker.warnings : nullptr;
        result.end = FolderEnd::RUN;
        result.outcome = outcome;
        result.resultCreated = compare->resultCreated();
        result.result = compare->result();
        result.resultLength = compare->resultLength();
        result.onDisk = &compare->onDisk();
        result.same = compare->same();
    } else {
        result.warnings = batch.checks.warnings ? &worker.warnings : nullptr;
        result.end = FolderEnd::RUN;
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

}  // namespace

BatchEnd runBatch(const FolderList& list, ReportStyle style, BatchChecks checks,
                  std::size_t threads, bool progress, ReportOutput& output,
                  std::chrono::steady_clock::time_point started) {
    Batch run(list, style, checks, output);

    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<Worker*> workerList;
    for (std::size_t i = 0; i < threads; ++i) {
        auto worker = std::make_unique<Worker>();
        program::resetRun(worker->run);
        worker->access = newFolderAccess(&breakingOff);
        worker->files = std::make_unique<RecordingFiles>(worker->access->files());
        if (checks.compare) {
            worker->compare =
                std::make_unique<CompareFiles>(worker->access->files(), *worker->access);
        }
        worker->process = {worker.get(), preparedAlready, noConsole, noProcessEnd,
                           breakIsTheBatchs};
        worker->lines.reserve(32768);
        workerList.push_back(worker.get());
        workers.push_back(std::move(worker));
    }
    breakWorkers = workerList.data();
    breakWorkerCount = workerList.size();
    catchBreak(onBreak);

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
                for (auto& worker : workers) wakeThread(worker->thread);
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

    BatchEnd end{};
    for (auto& worker : workers) {
        end.tally.add(worker->tally);
        end.warnings.add(worker->warned);
    }
    std::size_t reached = run.done.load();
    end.tally.notStarted = list.size() - reached;
    end.brokenOff = breakingOff != 0;
    return end;
}

}  // namespace batch
