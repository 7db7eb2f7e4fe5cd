// figures-batch: the program's very run, in one process, over many folders.
#include "batch/batch_program.h"
#include "batch/batch_system.h"
#include "platform/process_services.h"
#include "platform/system_services.h"

int main(int argc, char** argv) {
    const batch::BatchSystem& system = batch::systemBatch();
    batch::StartingStreams streams = batch::startingStreams(system);
    // Every standard handle open, and a broken pipe or file size limit a write failure.
    const platform::ProcessServices& process = platform::systemProcessServices();
    process.prepare(process.context);
    return batch::batchProgram(system, streams, argc, argv);
}
