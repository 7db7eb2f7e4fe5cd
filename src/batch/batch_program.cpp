// figures-batch as a whole.
#include "batch/batch_program.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>

#include "batch/batch_list.h"
#include "batch/batch_options.h"
#include "batch/batch_workers.h"
#include "batch/folder_list.h"
#include "batch/report.h"
#include "batch/report_output.h"
#include "platform/program_codes.h"

namespace batch {

namespace {

// The workers that the process's descriptors allow: each needs a few beside those the process
// holds already, so that no folder fails for want of one that the batch itself holds.
std::size_t workersThatFit(const BatchSystem& system, std::size_t wanted) {
    std::size_t left = system.descriptorsLeft(system.context);
    if (left == 0) return wanted;
    return std::max<std::size_t>(1, std::min(wanted, left / DESCRIPTORS_PER_WORKER));
}

// Whether a report on standard output goes line by line: a terminal, and one still open.
bool eachLine(const BatchSystem& system, const platform::CompanionFiles& files) {
    platform::Handle output = 0;
    return !files.standardHandle(files.context, 1, &output).failed() &&
           system.isTerminal(system.context, 1);
}

}  // namespace

int batchProgram(const BatchSystem& system, const platform::CompanionFiles& files, int argc,
                 char** argv) {
    auto started = std::chrono::steady_clock::now();
    BreakKey key(system);
    Options options;
    int status = 0;
    if (!parseOptions(files, argc, argv, options, status)) return status;
    FolderList list;
    if (!folderList(system, files, options, list, status)) return status;

    unsigned jobs = options.jobs != 0 ? options.jobs : system.usableCores(system.context);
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
    BatchEnd end = runBatch(system, files, key, list, options.style, checks, workers, progress,
                            output, started);
    output.clearProgress();
    if (end.workers == 0 && workers > 0) {
        std::string text =
            "figures-batch: no worker could start: " + reasonOf(files, end.startError) + "\n";
        (void)writeAll(files, 2, text.data(), text.size());
        return EXIT_USAGE;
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
    bool summaryWritten = !writeAll(files, 2, summary.data(), summary.size()).failed();

    // An interrupt at any moment of the batch, its very end included, is the interrupt's status.
    if (end.brokenOff || key.pressed()) return platform::USER_BREAK_STATUS;
    if (output.cut() || !summaryWritten) return EXIT_REPORT_CUT;
    bool allComplete = end.tally.complete + end.tally.sameFolder == list.size();
    bool allTold = end.tally.differ == 0 && end.tally.untold == 0;
    return allComplete && allTold ? EXIT_ALL_COMPLETE : EXIT_SOME_FAILED;
}

}  // namespace batch
