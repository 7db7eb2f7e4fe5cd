// The whole program over the fakes.
#include "support/fake_run.h"

namespace support {
namespace {

struct WholeRun {
    analysis::RunState* run;
    const platform::ProcessServices* process;
    textio::RunOutcome outcome;
};

void breakRun(void* run) { textio::requestUserBreak(static_cast<analysis::RunState*>(run)->io); }

void runThenEnd(void* context) {
    auto& whole = *static_cast<WholeRun*>(context);
    whole.outcome = analysis::runProgram(*whole.run);
    textio::endRun(*whole.process, whole.outcome);
}

}  // namespace

ProgramEnd runWholeProgram(analysis::RunState& run, FakeProcess& process) {
    // As a host that goes on after a break would: the key ends the run at its next check.
    const platform::ProcessServices& services = process.services();
    services.catchUserBreak(services.context, breakRun, &run);
    WholeRun whole{&run, &services, {}};
    ProcessEnd end = process.run(runThenEnd, &whole);
    return ProgramEnd{whole.outcome, end};
}

}  // namespace support
