// The whole program over the fakes, as main runs it; shared by the tests and the fuzzers.
#pragma once

#include "analysis/program_run.h"
#include "support/fake_process.h"
#include "textio/run_time_stop.h"

namespace support {

// What the program comes to over the fakes: the run's outcome and the process end it asks for.
struct ProgramEnd {
    textio::RunOutcome outcome;
    ProcessEnd process;
};

// The whole program over the fakes, as main runs it: the run, then the process end that its
// outcome asks for. The run state must have been reset over the fake file system.
ProgramEnd runWholeProgram(analysis::RunState& run, FakeProcess& process);

}  // namespace support
