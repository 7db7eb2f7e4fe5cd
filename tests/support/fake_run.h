// The whole program over the fakes, as main runs it; shared by the tests and the fuzzers.
#pragma once

#include "run/program_entry.h"
#include "support/fake_process.h"
#include "textio/run_time_stop.h"

namespace support {

// What the program comes to over the fakes: the run's outcome and the process end it asks for.
struct ProgramEnd {
    textio::RunOutcome outcome;
    ProcessEnd process;
};

// The program's own entry and process end over the fake process and the file services, as main
// runs them. The run state must be all zero (program::resetRun).
ProgramEnd runWholeProgram(program::RunState& run, FakeProcess& process,
                           const platform::FileServices& files,
                           const program::RunObservers* observers = nullptr);

}  // namespace support
