// figures-batch: the program's very run, in one process, over many folders.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>

#include "batch/batch_list.h"
#include "batch/batch_options.h"
#include "batch/batch_system.h"
#include "batch/batch_workers.h"
#include "batch/folder_list.h"
#include "batch/report.h"
#include "batch/report_output.h"
#include "platform/process_services.h"
#include "platform/program_codes.h"
#include "platform/system_services.h"

namespace {

constexpr int EXIT_ALL_COMPLETE = 0;
constexpr int EXIT_SOME_FAILED = 1;

}  // namespace

int main(int argc, char** argv) {
    auto started = std::chrono::steady_clock::now();
    // Every standard handle open, and a broken pipe or file size limit a write failure.
    const platform::ProcessServices& system = platform::systemProcessServices();
    system.prepare(system.context);
    batch::Options options = batch::parseOptions(argc, argv);
    batch::FolderList list = batch::folderList(options);

    unsigned jobs = options.jobs != 0 ? options.jobs : batch::usableCores();
    std::size_t threads = std::min<std::size_t>(jobs, list.size());
    bool progress = !options.quiet && batch::isTerminal(2);
    batch::ReportOutput output;
    batch::BatchChecks checks;
    checks.compare = options.compare;
    checks.warnings = options.warnings;
    batch::BatchEnd end =
        batch::runBatch(list, options.style, checks, threads, progress, output, started);
    output.clearProgress();

    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string summary = batch::summaryLine(list.size(), end.tally, seconds, options.compare);
    batch::writeAll(2, summary.data(), summary.size());
    if (options.warnings) {
        std::string counts = batch::warningSummaryLine(end.warnings);
        batch::writeAll(2, counts.data(), counts.size());
    }

    if (end.brokenOff) return platform::USER_BREAK_STATUS;
    bool allComplete = end.tally.complete + end.tally.sameFolder == list.size();
    return allComplete && end.tally.differ == 0 ? EXIT_ALL_COMPLETE : EXIT_SOME_FAILED;
}
