// The program's entry: the system's services, one run, and the process end its outcome asks for.
#include "platform/system_services.h"
#include "run/program_entry.h"

namespace {

// The run's state lives for the whole process, outside the stack: grid, tables and buffers. It
// is all zero when the process starts.
program::RunState run;

}  // namespace

int main() {
    // What the file services keep of the current folder and of the files the run has open.
    platform::SystemFiles files;
    const platform::FileServices services = platform::systemFileServices(files);
    const platform::ProcessServices& process = platform::systemProcessServices();
    program::exitWithOutcome(process, program::runWholeProgram(run, process, services, nullptr));
}
