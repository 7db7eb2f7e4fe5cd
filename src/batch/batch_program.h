// figures-batch as a whole, over a system of its own: the command line, the folders, the
// workers and the summary, with the exit status.
#pragma once

#include "batch/batch_system.h"

namespace batch {

constexpr int EXIT_ALL_COMPLETE = 0;
constexpr int EXIT_SOME_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_REPORT_CUT = 3;
// A --shard none of whose folders could be entered: its node does not see them.
constexpr int EXIT_NONE_ENTERED = 4;

// The program over the system and the companions' files of the current folder, as main runs it
// once the process is readied (and the files told which standard streams the caller left
// closed): the status to end with.
int batchProgram(const BatchSystem& system, const platform::CompanionFiles& files, int argc,
                 char** argv);

}  // namespace batch
