// The services of the system the program was built for.
#pragma once

#include "platform/file_services.h"
#include "platform/process_services.h"

namespace platform {

const FileServices& systemFileServices();
const ProcessServices& systemProcessServices();

}  // namespace platform
