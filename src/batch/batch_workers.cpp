// The batch's workers and its interrupt key.
#include "batch/batch_workers.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/compare_files.h"
#include "batch/file_claims.h"
#include "batch/folder_claims.h"
#include "batch/recording_files.h"
#include "batch/report_order.h"
#include "explain/warning_gathering.h"
#include "platform/process_services.h"
#include "platform/program_codes.h"
#include "run/check_places.h"
#include "run/program_entry.h"
#include "text/shown_bytes.h"

namespace batch {

namespace {

struct Batch;

// The finished folders held back at most, for the report to follow the list's order.
constexpr std::size_t REPORT_WINDOW = 4096;

// Set in a worker's running folder once the main thread has taken its run to stop for its time.
constexpr std::uint64_t TIMED_OUT = std::uint64_t{1} << 63;

// The progress line names the folder that has run longest once it has run this long.
constexpr double LONG_RUN_SECONDS = 1;

std::int64_t clockTicks() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One thread of the batch, with a run state of its own that every folder reuses.
struct Worker {
    program::RunState run{};  // all zero, as each reset since leaves it
    platform::CompanionFiles access{};
    bool keptByFiles = false;
    std::unique_ptr<RecordingFiles> files;
    // --compare: over files, the run's services in their place.
    std::unique_ptr<CompareFiles> compare;
    platform::ProcessServices process{};
    // --warnings: the gathering its runs carry, and the folders with each warning.
    std::unique_ptr<explain::WarningGathering> gathering;
    WarningTally warned;
    char reason[256] = {};        // the words for a folder's error
    char onDiskReason[256] = {};  // and for a test.res on disk that cannot be read
    void* thread = nullptr;
    Batch* batch = nullptr;
    // The folder whose run goes on, as its index + 1 (TIMED_OUT added once the main thread has
    // taken it to stop), or 0 between runs; and when that run began, in clock ticks, stored
    // before the index. Once the main thread has asked that run to stop it sets stopAsked, for
    // the worker not to start the next run before the asking is done.
    std::atomic<std::uint64_t> running{0};
    std::atomic<std::int64_t> runStarted{0};
    std::atomic<bool> stopAsked{false};
};

// The process services of a worker's runs: the batch readied the process once, and the
// interrupt key is the batch's own; a run never ends the process.
unsigned preparedAlready(void* /*context*/) { return 0; }
void noConsole(void* /*context*/, const char* /*bytes*/, int /*count*/) {}
void noProcessEnd(void* /*context*/, int /*status*/) {}
void keyCaughtByBatch(void* /*context*/, void (* /*onBreak*/)(void*), void* /*context*/) {}

struct Batch {
    const BatchSystem& system;
    const BreakKey& key;
    const FolderList& list;
    ReportStyle style;
    BatchChecks checks;
    FolderClaims claims;
    FileClaims files;
    ReportOutput& output;
    OrderedReport order;
    // The batch's standard output and error, which no run may truncate as its test.res.
    FileKey guarded[2] = {};
    int guardedCount = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<std::size_t> stopped{0};
    std::mutex finishedLock;
    std::condition_variable finishedSignal;
    std::size_t finished = 0;

    Batch(const BatchSystem& services, const BreakKey& breakKey, const FolderList& folders,
          ReportStyle reportStyle, BatchChecks asked, ReportOutput& reports)
        : system(services),
          key(breakKey),
          list(folders),
          style(reportStyle),
          checks(asked),
          claims(folders.size()),
          files(folders.size(), asked.compare),
          output(reports),
          order(folders, reportStyle,
                {[&reports](std::string& lines) { reports.write(lines); }, reports.wantsEachLine()},
                REPORT_WINDOW) {}
};

void report(Batch& batch, Worker& worker, std::size_t index, FolderResult& result,
            std::size_t owner = 0) {
    const platform::CompanionFiles& access = worker.access;
    if (result.end == FolderEnd::NOT_ENTERED) {
        result.reason = result.error == NAME_WITH_NUL
                            ? "a bad name: it holds a NUL byte"
                            : access.errorWords(access.context, result.error, worker.reason,
                                                sizeof worker.reason);
    }
    if (result.onDisk != nullptr && result.onDisk->kind == ExistingFile::Kind::UNREADABLE) {
        result.onDiskReason = access.errorWords(access.context, result.onDisk->error,
                                                worker.onDiskReason, sizeof worker.onDiskReason);
    }
    if (result.warnings != nullptr) worker.warned.count(*result.warnings);
    if (!completed(result)) batch.stopped.fetch_add(1, std::memory_order_relaxed);
    batch.done.fetch_add(1, std::memory_order_relaxed);
    batch.order.finish(index, result, owner);
}

// A folder that runs no run claims no file: the names after it need not wait for it.
void claimNothing(Batch& batch, std::size_t index) {
    batch.files.claim(index, {}, {});
    batch.files.finish(index, nullptr);
}

// Runs the folder of the list's name number index and reports it; one that waited for an earlier
// folder that shares its files when the batch was broken off never starts.
void runFolder(Batch& batch, Worker& worker, std::size_t index) {
    FolderResult result{};
    result.compared = batch.checks.compare;
    result.warningsAsked = batch.checks.warnings;
    const char* name = batch.list.name(index);
    // A folder not entered is reported once, under the first of its names: a name it has
    // again (two roots of a tree that overlap) is the same folder as that one.
    auto notEntered = [&](int error) {
        claimNothing(batch, index);
        std::size_t first = batch.list.firstOfName(index);
        if (first != index) {
            result.end = FolderEnd::SAME_FOLDER;
            result.sameAs = batch.list.name(first);
            result.sameAsLength = batch.list.nameLength(first);
            report(batch, worker, index, result, first);
            return;
        }
        result.end = FolderEnd::NOT_ENTERED;
        result.error = error;
        report(batch, worker, index, result);
    };
    if (int error = batch.list.error(index); error != 0) {
        notEntered(error);
        return;
    }
    platform::CompanionFiles& access = worker.access;
    platform::FileStatus folder;
    if (CallResult entered = access.enter(access.context, name, &folder); entered.failed()) {
        notEntered(entered.error);
        return;
    }
    std::size_t owner = 0;
    if (!batch.claims.claim(index, folder.key, owner)) {
        claimNothing(batch, index);
        access.leave(access.context);
        result.end = FolderEnd::SAME_FOLDER;
        result.sameAs = batch.list.name(owner);
        result.sameAsLength = batch.list.nameLength(owner);
        report(batch, worker, index, result, owner);
        return;
    }
    // The folder's files, which another folder's run may read or write too: that one runs
    // first when it comes first in the list. A file that cannot be told apart is no claim.
    platform::FileIdentity picture;
    platform::FileIdentity resultFile;
    (void)access.identity(access.context, program::PICTURE_NAME, &picture);
    (void)access.identity(access.context, program::RESULT_NAME, &resultFile);
    batch.files.claim(index, picture, resultFile);
    if (!batch.files.waitForTurn(index,
                                 [&batch] { return batch.key.pressed() || batch.output.cut(); })) {
        batch.files.finish(index, nullptr);
        access.leave(access.context);
        batch.order.skip(index);
        return;
    }
    worker.files->clear();
    CompareFiles* compare = worker.compare.get();
    if (compare != nullptr) {
        compare->clear();
        compare->readsLeft(batch.files.leftBefore(index, picture),
                           batch.files.leftBefore(index, resultFile), picture.sameFile(resultFile));
    }
    const platform::FileServices* files =
        compare != nullptr ? &compare->files() : &worker.files->files();
    // The warnings are gathered from this very run, which hears the break as any other.
    explain::WarningGathering* gathering = worker.gathering.get();
    const program::RunObservers* observers = nullptr;
    if (gathering != nullptr) {
        files = &gathering->begin(*files, &worker.run.io.userBreak);
        observers = gathering->observers();
    }
    worker.runStarted.store(clockTicks());
    worker.running.store(index + 1);
    textio::RunOutcome outcome =
        program::runWholeProgram(worker.run, worker.process, *files, observers);
    bool timedOut = (worker.running.exchange(0) & TIMED_OUT) != 0;
    if (timedOut) {
        // The main thread asks the run to stop right after it took it: the next folder's run
        // must not begin before that asking is done.
        while (!worker.stopAsked.load()) std::this_thread::yield();
        worker.stopAsked.store(false);
    }
    if (gathering != nullptr) gathering->runEnded();
    // A run that ended just as its time ran out ended as it did.
    result.timedOut = timedOut && outcome.end == textio::RUN_BROKEN;
    result.folderTime = batch.checks.folderTime;
    // A run that stopped leaves its files open, as the process that ends would.
    worker.files->releaseLeftovers();
    if (compare != nullptr) {
        compare->readOnDisk();
        LeftInFile left = compare->left();
        batch.files.finish(index, &left);
    } else {
        batch.files.finish(index, nullptr);
    }
    // A file the system refused to open or create: its name may be a folder, or, for the
    // picture, the folder may not be searched, and then it cannot be entered.
    const program::CheckPlace* place =
        outcome.end == textio::RUN_STOPPED ? program::findCheckPlace(outcome.location) : nullptr;
    bool refused = place != nullptr && program::opensFile(*place) &&
                   outcome.code == platform::CODE_ACCESS_DENIED;
    CallResult searched;
    if (refused && place->phase == program::RunPhase::OPENING_PICTURE) {
        searched = access.searchable(access.context);
    }
    bool entered = !searched.failed();
    // Refused as a folder or not: the same code, told apart in words.
    if (entered && refused) {
        platform::FileStatus file;
        result.fileIsFolder = !access.status(access.context, place->file, &file).failed() &&
                              file.kind == platform::FileKind::FOLDER;
    }
    access.leave(access.context);
    if (gathering != nullptr && entered) {
        bool pictureIsFolder = result.fileIsFolder && place != nullptr &&
                               place->phase == program::RunPhase::OPENING_PICTURE;
        gathering->end(outcome, pictureIsFolder, batch.style == ReportStyle::JSON);
        result.warnings = &gathering->explanation().warnings;
        result.fix = &gathering->explanation().fix;
    }
    if (!entered) {
        result.end = FolderEnd::NOT_ENTERED;
        result.error = searched.error;
        result.timedOut = false;
    } else if (compare != nullptr) {
        result.end = FolderEnd::RUN;
        result.outcome = outcome;
        result.resultCreated = compare->resultCreated();
        result.result = compare->result();
        result.resultLength = compare->resultLength();
        result.onDisk = &compare->onDisk();
        result.same = compare->same();
        result.untold = compare->untold();
    } else {
        result.end = FolderEnd::RUN;
        result.outcome = outcome;
        result.resultCreated = worker.files->resultCreated();
        result.result = worker.files->result();
        result.resultLength = worker.files->resultLength();
    }
    report(batch, worker, index, result);
}

void work(void* argument) {
    Worker& worker = *static_cast<Worker*>(argument);
    Batch& batch = *worker.batch;
    // Every descriptor the worker opens it closes again on this thread, in its own table.
    (void)batch.system.ownDescriptors(batch.system.context);
    for (;;) {
        // Reset before looking at the flag: the main thread asks the run to stop after it saw
        // the flag set, so a break after this look lands in this folder's run.
        program::resetRun(worker.run);
        if (batch.key.pressed() || batch.output.cut()) break;
        std::size_t index = batch.next.fetch_add(1, std::memory_order_relaxed);
        if (index >= batch.list.size()) break;
        batch.order.waitForRoom(index);
        if (batch.key.pressed() || batch.output.cut()) {
            claimNothing(batch, index);
            batch.order.skip(index);
            break;
        }
        runFolder(batch, worker, index);
    }
    batch.system.closeAccess(batch.system.context, &worker.access);
    std::lock_guard<std::mutex> hold(batch.finishedLock);
    ++batch.finished;
    batch.finishedSignal.notify_all();
}

// Ready to run: the folder access made; false, with the failure, when it cannot be.
bool readyWorker(Batch& batch, Worker& worker, CallResult& error) {
    program::resetRun(worker.run);
    error = batch.system.openAccess(batch.system.context, &worker.run.io.userBreak, batch.guarded,
                                    batch.guardedCount, &worker.access, &worker.keptByFiles);
    if (error.failed()) return false;
    worker.files = std::make_unique<RecordingFiles>(worker.access, worker.keptByFiles,
                                                    batch.guarded, batch.guardedCount);
    if (batch.checks.compare) {
        worker.compare = std::make_unique<CompareFiles>(*worker.files, worker.access);
    }
    if (batch.checks.warnings) worker.gathering = std::make_unique<explain::WarningGathering>();
    worker.process = {&worker, preparedAlready, noConsole, noProcessEnd, keyCaughtByBatch};
    worker.batch = &batch;
    return true;
}

// The key of a standard stream where another name for it could cut or mix the report (a file,
// a pipe, a terminal); none for one closed, one that cannot be told apart, or a device that
// keeps nothing written to it (the null device), which is no report to protect.
bool streamKey(const BatchSystem& system, const platform::CompanionFiles& files, int stream,
               FileKey& key) {
    platform::Handle handle = 0;
    platform::FileStatus status;
    if (files.standardHandle(files.context, stream, &handle).failed() ||
        files.handleStatus(files.context, handle, &status).failed() || !status.identified) {
        return false;
    }
    if (status.kind == platform::FileKind::DEVICE && !system.isTerminal(system.context, stream)) {
        return false;
    }
    key = status.key;
    return true;
}

// Asks every run that has gone on longer than the folder time to stop, as the interrupt key
// asks it, waking it from a call that waits.
void stopLongRuns(const BatchSystem& system, std::uint64_t folderTime,
                  std::vector<std::unique_ptr<Worker>>& workers) {
    const auto limit = static_cast<std::int64_t>(folderTime) * 1'000'000'000;
    std::int64_t now = clockTicks();
    for (auto& worker : workers) {
        std::uint64_t running = worker->running.load();
        if (running == 0 || (running & TIMED_OUT) != 0) continue;
        // Stored before the index seen: the start of that very run, or of a later one.
        if (now - worker->runStarted.load() < limit) continue;
        if (!worker->running.compare_exchange_strong(running, running | TIMED_OUT)) continue;
        textio::requestUserBreak(worker->run.io);
        system.wakeThread(system.context, worker->thread);
        worker->stopAsked.store(true);
    }
}

// The folder whose run has gone on longest, shown, and for how long; "" when none has run for
// long.
std::string longestRun(const FolderList& list, std::vector<std::unique_ptr<Worker>>& workers,
                       double& seconds) {
    std::int64_t now = clockTicks();
    std::int64_t earliest = now;
    std::uint64_t longest = 0;
    for (auto& worker : workers) {
        std::uint64_t running = worker->running.load();
        std::int64_t began = worker->runStarted.load();
        // The start read is that run's only while the worker is still on it.
        if (running != 0 && worker->running.load() == running && began < earliest) {
            earliest = began;
            longest = running & ~TIMED_OUT;
        }
    }
    seconds = static_cast<double>(now - earliest) / 1e9;
    if (longest == 0 || seconds < LONG_RUN_SECONDS) return "";
    // An index of the list, which fits a size.
    auto index = static_cast<std::size_t>(longest - 1);
    std::string shown;
    text::appendShownName(shown, list.name(index), list.nameLength(index));
    return shown;
}

}  // namespace

BreakKey::BreakKey(const BatchSystem& batchSystem) : system(batchSystem) {
    system.catchBreak(system.context, onBreak, &flag);
}

BreakKey::~BreakKey() { system.catchBreak(system.context, nullptr, nullptr); }

void BreakKey::onBreak(void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }

BatchEnd runBatch(const BatchSystem& system, const platform::CompanionFiles& files,
                  const BreakKey& key, const FolderList& list, ReportStyle style,
                  BatchChecks checks, std::size_t workerCount, bool progress, ReportOutput& output,
                  std::chrono::steady_clock::time_point started) {
    Batch run(system, key, list, style, checks, output);
    for (int stream = 1; stream <= 2; ++stream) {
        FileKey guarded{};
        if (streamKey(system, files, stream, guarded)) run.guarded[run.guardedCount++] = guarded;
    }
    BatchEnd end{};

    // Workers that cannot be made or started are done without: the batch goes on with the rest.
    std::vector<std::unique_ptr<Worker>> workers;
    for (std::size_t i = 0; i < workerCount; ++i) {
        auto worker = std::make_unique<Worker>();
        CallResult error;
        if (!readyWorker(run, *worker, error) ||
            (error = system.startThread(system.context, work, worker.get(), &worker->thread))
                .failed()) {
            if (worker->files != nullptr) system.closeAccess(system.context, &worker->access);
            end.startError = error.error;
            break;
        }
        workers.push_back(std::move(worker));
    }
    end.workers = workers.size();
    if (!workers.empty() && workers.size() < workerCount) {
        output.tell("figures-batch: " + std::to_string(workers.size()) + " of " +
                    std::to_string(workerCount) + " workers started (" +
                    reasonOf(files, end.startError) + "); the batch goes on with them\n");
    }
    {
        std::unique_lock<std::mutex> hold(run.finishedLock);
        while (run.finished < workers.size()) {
            auto wait =
                key.pressed() ? std::chrono::milliseconds(20) : std::chrono::milliseconds(100);
            run.finishedSignal.wait_for(hold, wait);
            if (key.pressed()) {
                // Every run is asked to stop at its next check, again and again, in case one
                // began after the last asking; a run blocked in a system call (a pipe that
                // sends nothing) is woken to reach its check.
                hold.unlock();
                for (auto& worker : workers) {
                    textio::requestUserBreak(worker->run.io);
                    system.wakeThread(system.context, worker->thread);
                }
                hold.lock();
            } else if (progress || checks.folderTime != 0) {
                hold.unlock();
                if (checks.folderTime != 0) stopLongRuns(system, checks.folderTime, workers);
                if (progress) {
                    double seconds =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                            .count();
                    double runFor = 0;
                    std::string longest = longestRun(list, workers, runFor);
                    output.showProgress(progressLine(run.done.load(), list.size(), seconds,
                                                     run.stopped.load(), longest, runFor));
                }
                hold.lock();
            }
        }
    }
    for (auto& worker : workers) system.joinThread(system.context, worker->thread);

    run.order.flush();
    end.tally.add(run.order.tally());
    for (auto& worker : workers) end.warnings.add(worker->warned);
    std::size_t reached = run.done.load();
    end.tally.notStarted = list.size() - reached;
    end.brokenOff = key.pressed();
    return end;
}

}  // namespace batch
