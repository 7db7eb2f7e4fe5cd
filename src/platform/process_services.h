// The console, process end and user break services the program needs.
#pragma once

namespace platform {

struct ProcessServices {
    // Writes the bytes to standard output at once, unbuffered; failures are ignored, since
    // nothing is left to tell.
    void (*writeConsole)(const char* bytes, int count);
    // Ends the process with the status; does not return.
    void (*endProcess)(int status);
    // Arranges for onBreak to run when the user presses the interrupt key, and for a broken pipe
    // to be an ordinary write failure rather than a signal.
    void (*catchUserBreak)(void (*onBreak)());
};

extern const ProcessServices POSIX_PROCESS_SERVICES;

}  // namespace platform
