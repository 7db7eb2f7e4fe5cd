// The one entry for a whole run, as figures, its tests, its fuzzers, figures-explain, each worker
// of figures-batch and the playground's export start it, and the process end that a run's
// outcome asks for. Each hands in its own services and observers; the preparation, the
// attachment and the run are this file's alone.
#pragma once

#include "platform/file_services.h"
#include "platform/process_services.h"
#include "run/program_run.h"
#include "textio/run_time_stop.h"

namespace program {

// Readies the process as the services say: every standard handle open, a broken pipe or a file
// size limit an ordinary write failure. Asking again finds nothing left to do, so a program that
// writes before its run (a companion's help or usage) readies the process first. Gives back the
// standard streams the caller left closed (platform::closedStream), found this once.
unsigned prepareProcess(const platform::ProcessServices& process);

// Readies the process (prepareProcess), has the interrupt key stop the run at its next check
// (the system's services then end the process with 255 at once; a host that goes on lets the
// run end as broken), and runs the program over the file services. The state must be all zero:
// a static one at the start of the process, or one after resetRun.
textio::RunOutcome runWholeProgram(RunState& run, const platform::ProcessServices& process,
                                   const platform::FileServices& files,
                                   const RunObservers* observers);

// Writes the stop message to standard output, then ends the process with the code's low 8 bits.
// Open files and their buffers are left alone: what waits in a buffer is lost.
[[noreturn]] void stopWithRuntimeError(const platform::ProcessServices& process, std::uint16_t code,
                                       std::uint32_t location);

// Ends the process with the code's low 8 bits, leaving open files and their buffers alone.
[[noreturn]] void exitProgram(const platform::ProcessServices& process, std::uint16_t code);

// Ends the process as the outcome says: silently with 0 or 255, or with the stop message.
[[noreturn]] void exitWithOutcome(const platform::ProcessServices& process,
                                  const textio::RunOutcome& outcome);

}  // namespace program
