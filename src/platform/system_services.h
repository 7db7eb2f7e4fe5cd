// The services of the system the program was built for.
#pragma once

#include "platform/file_services.h"
#include "platform/process_services.h"

#ifdef _WIN32
#include "platform/windows_file_services.h"
#else
#include "platform/posix_file_services.h"
#endif

namespace platform {

// What the system's file services keep between their calls (the folder, what the run holds
// open): a record of the caller's, which must outlive the table.
#ifdef _WIN32
using SystemFiles = WindowsFiles;
#else
using SystemFiles = PosixFiles;
#endif

// The system's file services over the current folder.
FileServices systemFileServices(SystemFiles& files);
const ProcessServices& systemProcessServices();

}  // namespace platform
