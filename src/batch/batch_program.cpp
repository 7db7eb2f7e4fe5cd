// figures-batch as a whole.
#include "batch/batch_program.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_list.h"
#include "batch/batch_options.h"
#include "batch/batch_workers.h"
#include "batch/folder_list.h"
#include "batch/report.h"
#include "batch/report_output.h"
#include "batch/tree_walk.h"
#include "platform/program_codes.h"

namespace batch {

namespace {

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
    FolderList given;
    std::vector<TreeRoot> streamed;
    if (!folderList(system, files, options, given, streamed, status)) return status;
    // With trees found beside the runs, the list is theirs and the given names go among them.
    FolderList found;
    std::unique_ptr<TreeWalk> walk;
    if (!streamed.empty()) {
        walk = std::make_unique<TreeWalk>(system, found, &given, std::move(streamed), true);
    } else {
        given.markWhole();
    }
    FolderList& list = walk != nullptr ? found : given;

    unsigned jobs = options.jobs != 0 ? options.jobs : system.usableCores(system.context);
    ReportOutput output(files, eachLine(system, files));
    bool progress = !options.quiet && system.isTerminal(system.context, 2);
    BatchChecks checks;
    checks.compare = options.compare;
    checks.warnings = options.warnings;
    BatchEnd end = runBatch(system, files, key, list, walk.get(), options.style, checks, jobs,
                            progress, output, started);
    output.clearProgress();
    if (end.noneStarted) {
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
    return allComplete && end.tally.differ == 0 ? EXIT_ALL_COMPLETE : EXIT_SOME_FAILED;
}

}  // namespace batch
