// The program's entry: the system's services, one run, and the process end its outcome asks for.
#include "analysis/program_run.h"
#include "platform/program_codes.h"
#include "platform/system_services.h"
#include "textio/run_time_stop.h"

namespace {

// The run's state lives for the whole process, outside the stack: grid, tables and buffers. It
// is all zero when the process starts.
analysis::RunState run;

// The interrupt key ends the process at once, with no message and no buffer written out.
void onUserBreak(void* /*context*/) {
    textio::exitProgram(platform::systemProcessServices(), platform::USER_BREAK_STATUS);
}

}  // namespace

int main() {
    const platform::ProcessServices& process = platform::systemProcessServices();
    process.prepare(process.context);
    process.catchUserBreak(process.context, onUserBreak, nullptr);
    analysis::startRun(run, platform::systemFileServices());
    textio::endRun(process, analysis::runProgram(run));
}
