// figures-batch as a whole, over a system of its own: the command line, the folders, the
// workers and the summary, with the exit status.
#pragma once

#include "batch/batch_system.h"

namespace batch {

constexpr int EXIT_ALL_COMPLETE = 0;
constexpr int EXIT_SOME_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_REPORT_CUT = 3;

// The errors of the standard streams (0: open): those the caller left closed, as readying the
// process found them (platform::closedStream), though the null device now holds their numbers.
struct StartingStreams {
    int errors[3];
};
StartingStreams startingStreams(const BatchSystem& system, unsigned closed);

// The program over the system, as main runs it once the process is readied: the status to end
// with.
int batchProgram(const BatchSystem& system, const StartingStreams& streams, int argc, char** argv);

}  // namespace batch
