// The console, process end and user break services the program needs.
#pragma once

namespace platform {

struct ProcessServices {
    // Writes the bytes to standard output at once, unbuffered; failures are ignored, since
    // nothing is left to tell.
    void (*writeConsole)(const char* bytes, int count);
    // Ends the process with the status; does not return.
    void (*endProcess)(int status);
    // Makes the process sound against what its caller left it: every standard handle open (so
    // that no file of the program takes one), onBreak run when the user presses the interrupt
    // key even if the caller blocked it, and a broken pipe or a file size limit an ordinary write
    // failure rather than a signal.
    void (*catchUserBreak)(void (*onBreak)());
};

extern const ProcessServices POSIX_PROCESS_SERVICES;

}  // namespace platform
