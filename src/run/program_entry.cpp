// The whole run and the end of the process.
#include "run/program_entry.h"

#include <cstdlib>

namespace program {
namespace {

// The context must be the TextIo registered in runWholeProgram, since the cast back from void*
// checks nothing.
void breakRun(void* io) { textio::requestUserBreak(*static_cast<textio::TextIo*>(io)); }

}  // namespace

unsigned prepareProcess(const platform::ProcessServices& process) {
    return process.prepare(process.context);
}

textio::RunOutcome runWholeProgram(RunState& run, const platform::ProcessServices& process,
                                   const platform::FileServices& files,
                                   const RunObservers* observers) {
    (void)prepareProcess(process);
    // The callback keeps the address of run.io, so the state must outlive any call of it.
    // attachServices clears no flag, so a break that comes before the run starts still waits for
    // its first check.
    process.catchUserBreak(process.context, breakRun, &run.io);
    attachServices(run, files);
    return runProgram(run, observers);
}

void stopWithRuntimeError(const platform::ProcessServices& process, std::uint16_t code,
                          std::uint32_t location) {
    textio::StopMessage message = textio::formatStopMessage(code, location);
    // The length leaves out the array's last byte: "Runtime error 102 at 0001:0003." is 31
    // characters, 33 with CR LF.
    process.writeConsole(process.context, message.text, textio::STOP_MESSAGE_LENGTH);
    exitProgram(process, code);
}

void exitProgram(const platform::ProcessServices& process, std::uint16_t code) {
    // The mask drops the high byte: 258 ends the process with 2.
    process.endProcess(process.context, code & 0xFF);
    // The service does not return; should a broken one do so, nothing may run on.
    std::abort();
}

void exitWithOutcome(const platform::ProcessServices& process, const textio::RunOutcome& outcome) {
    if (outcome.end == textio::RUN_STOPPED) {
        stopWithRuntimeError(process, outcome.code, outcome.location);
    }
    // Reached only by complete and broken runs, since stopWithRuntimeError never returns.
    exitProgram(process, static_cast<std::uint16_t>(textio::exitStatus(outcome)));
}

}  // namespace program
