// The pending input/output failure, the check after each input/output statement, and the
// program's one way out.
#pragma once

#include <cstdint>

#include "platform/process_services.h"

namespace textio {

// Code of the latest failed input/output step; 0 while none is pending. Nothing clears it.
extern std::uint16_t pendingIoError;

// Console and process services; main points this at the system's, tests at a fake.
extern const platform::ProcessServices* processServices;

// Returns when no failure is pending; otherwise stops the program, naming this location.
void checkIo(std::uint32_t location);

// Writes "Runtime error CCC at HHHH:LLLL." and a line end to standard output, then ends the
// process with the code.
[[noreturn]] void stopWithRuntimeError(std::uint16_t code, std::uint32_t location);

// Ends the process with the code's low 8 bits, leaving open files and their buffers alone.
[[noreturn]] void exitProgram(std::uint16_t code);

// From now on the interrupt key ends the process with status 255, with no message.
void catchUserBreak();

}  // namespace textio
