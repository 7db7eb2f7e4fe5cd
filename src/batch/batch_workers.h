// The batch's workers: threads that take the next folder of the list and run the program in it,
// and the interrupt key that breaks them off.
#pragma once

#include <chrono>
#include <cstddef>

#include "batch/folder_list.h"
#include "batch/report.h"
#include "batch/report_output.h"
#include "batch/warning_tally.h"

namespace batch {

// What the batch checks beside running each folder.
struct BatchChecks {
    bool compare = false;   // nothing written; each result compared with the test.res on disk
    bool warnings = false;  // figures-explain's warnings for each picture
};

struct BatchEnd {
    Tally tally;  // every folder, those not started included
    WarningTally warnings;
    bool brokenOff;  // by the interrupt key
};

// Runs every folder of the list on as many threads, each folder's report to the output, with a
// progress line on standard error when asked; the interrupt key breaks the batch off.
BatchEnd runBatch(const FolderList& list, ReportStyle style, BatchChecks checks,
                  std::size_t threads, bool progress, ReportOutput& output,
                  std::chrono::steady_clock::time_point started);

}  // namespace batch
