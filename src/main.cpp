// The program's entry: wires the system's services and runs.
#include "analysis/program_run.h"
#include "platform/file_services.h"
#include "platform/process_services.h"
#include "textio/run_time_stop.h"
#include "textio/text_file.h"

int main() {
    textio::fileServices = &platform::POSIX_FILE_SERVICES;
    textio::processServices = &platform::POSIX_PROCESS_SERVICES;
    textio::catchUserBreak();
    analysis::runProgram();
}
