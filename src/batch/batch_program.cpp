// figures-batch as a whole.
#include "batch/batch_program.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>

#include "batch/batch_list.h"
#include "batch/batch_options.h"
#include "batch/batch_workers.h"
#include "batch/collect.h"
#include "batch/folder_list.h"
#include "batch/report.h"
#include "batch/report_output.h"
#include "batch/shard_summary.h"
#include "platform/program_codes.h"

namespace batch {

namespace {

// The workers that the process's descriptors allow: each needs a few beside those the process
// holds already, so that no folder fails for want of one that the batch itself holds.
std::size_t workersThatFit(const BatchSystem& system, std::size_t wanted) {
    std::size_t left = system.descriptorsLeft(system.context);
    // Zero means the system sets no limit, so it must not reach the division below, which would
    // cut the batch to one worker.
    if (left == 0) return wanted;
    // Room for 3 workers where 8 are wanted gives 3; room for less than one still gives 1, so that
    // the batch can try.
    return std::max<std::size_t>(1, std::min(wanted, left / DESCRIPTORS_PER_WORKER));
}

// Whether a report on standard output goes line by line: a terminal, and one still open.
bool eachLine(const BatchSystem& system, const platform::CompanionFiles& files) {
    platform::Handle output = 0;
    return !files.standardHandle(files.context, 1, &output).failed() &&
           system.isTerminal(system.context, 1);
}

}  // namespace

// Each stage can end the program early with its own status: the options, a collection, the folder
// list, then the workers. Only a batch that had workers, or asked for none, gets as far as the
// summary and the choice of status at the end.
int batchProgram(const BatchSystem& system, const platform::CompanionFiles& files, int argc,
                 char** argv) {
    // Taken before the options and the list are read, so the seconds shown include the time spent
    // finding the folders.
    auto started = std::chrono::steady_clock::now();
    // Catches the interrupt key from here on; its destructor hands the key back on every return
    // below.
    BreakKey key(system);
    Options options;
    int status = 0;
    if (!parseOptions(files, argc, argv, options, status)) return status;
    if (options.collect != 0) {
        status = collectProgram(files, options.collect, options.folders);
        return key.pressed() ? platform::USER_BREAK_STATUS : status;
    }
    FolderList list;
    bool json = options.style == ReportStyle::JSON;
    std::string listDigest;
    // The digest is asked for only with JSON, as the closing record alone uses it.
    if (!folderList(system, files, options, list, status, json ? &listDigest : nullptr)) {
        return status;
    }

    unsigned jobs = options.jobs != 0 ? options.jobs : system.usableCores(system.context);
    // No more workers than folders: 8 jobs over 3 folders want 3.
    std::size_t wanted = std::min<std::size_t>(jobs, list.size());
    std::size_t workers = workersThatFit(system, wanted);
    ReportOutput output(files, eachLine(system, files));
    if (workers < wanted) {
        output.tell("figures-batch: " + std::to_string(workers) + " workers, not " +
                    std::to_string(wanted) + ": the limit of open files allows no more\n");
    }
    bool progress = !options.quiet && system.isTerminal(system.context, 2);
    BatchChecks checks;
    checks.compare = options.compare;
    checks.warnings = options.warnings;
    checks.folderTime = options.folderTime;
    // Returns once every started worker is joined and the ordered report flushed, so the counts in
    // end are final.
    BatchEnd end = runBatch(system, files, key, list, options.style, checks, workers, progress,
                            output, started);
    // The messages below go straight to standard error, past output, so the progress line has to
    // be gone first.
    output.clearProgress();
    // A batch that asked for no workers has not failed to start them.
    if (end.workers == 0 && workers > 0) {
        std::string text =
            "figures-batch: no worker could start: " + reasonOf(files, end.startError) + "\n";
        (void)writeAll(files, 2, text.data(), text.size());
        return EXIT_USAGE;
    }
    if (json) {
        // The report ends with what it is of, so that the shards' reports can be joined.
        ShardSummary summary;
        summary.shard = options.shard;
        summary.shards = options.shards;
        summary.list = listDigest;
        // Without shards the part is the whole list, and its digest serves for both.
        summary.part = options.sharded ? namesDigest(list) : listDigest;
        summary.folders = list.size();
        summary.tally = end.tally;
        summary.compared = options.compare;
        summary.warned = options.warnings;
        summary.warnings = end.warnings;
        std::string record;
        appendSummaryRecord(record, summary);
        // Written before the check for a cut report, so that a failure of this last write counts
        // too.
        output.write(record);
    }
    if (output.cut()) {
        std::string text = std::string("figures-batch: the report cannot be written to ") +
                           (output.cutStream() == 1 ? "standard output" : "standard error") + ": " +
                           reasonOf(files, output.cutError()) + "\n";
        (void)writeAll(files, 2, text.data(), text.size());
    }

    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string summary =
        summaryLine(list.size(), end.tally, output.cut(), seconds, options.compare);
    if (options.warnings) summary += warningSummaryLine(end.warnings);
    // A summary that cannot be written counts as a cut report in the status below.
    bool summaryWritten = !writeAll(files, 2, summary.data(), summary.size()).failed();

    // An interrupt at any moment of the batch, its very end included, is the interrupt's status.
    if (end.brokenOff || key.pressed()) return platform::USER_BREAK_STATUS;
    if (output.cut() || !summaryWritten) return EXIT_REPORT_CUT;
    std::size_t stopped = 0;
    for (const auto& [code, count] : end.tally.stopped) stopped += count;
    bool ran = end.tally.complete + stopped + end.tally.interrupted + end.tally.timedOut > 0;
    // A shard with 5 folders, none entered, ends with this status; had one of them run, the checks
    // below would give EXIT_SOME_FAILED.
    if (options.sharded && !ran && end.tally.notEntered > 0) return EXIT_NONE_ENTERED;
    // A repeated folder counts as done, since its first name carries the outcome: 8 complete and 2
    // repeats make 10 of 10, but 1 complete, 1 stopped and 1 repeat make only 2 of 3.
    bool allComplete = end.tally.complete + end.tally.sameFolder == list.size();
    bool allTold = end.tally.differ == 0 && end.tally.untold == 0;
    return allComplete && allTold ? EXIT_ALL_COMPLETE : EXIT_SOME_FAILED;
}

}  // namespace batch
