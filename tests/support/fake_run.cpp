// The whole program over the fakes.
#include "support/fake_run.h"

namespace support {
namespace {

// Carries the arguments of a whole run through the fake process's single context pointer and
// brings the outcome back.
struct WholeRun {
    program::RunState* run;
    const platform::ProcessServices* process;
    const platform::FileServices* files;
    const program::RunObservers* observers;
    textio::RunOutcome outcome;
};

void runThenEnd(void* context) {
    auto& whole = *static_cast<WholeRun*>(context);
    // The outcome must be stored before exitWithOutcome, because the process end jumps back into
    // FakeProcess::run and nothing after it here would run.
    whole.outcome =
        program::runWholeProgram(*whole.run, *whole.process, *whole.files, whole.observers);
    program::exitWithOutcome(*whole.process, whole.outcome);
}

}  // namespace

ProgramEnd runWholeProgram(program::RunState& run, FakeProcess& process,
                           const platform::FileServices& files,
                           const program::RunObservers* observers) {
    WholeRun whole{&run, &process.services(), &files, observers, {}};
    ProcessEnd end = process.run(runThenEnd, &whole);
    return ProgramEnd{whole.outcome, end};
}

}  // namespace support
