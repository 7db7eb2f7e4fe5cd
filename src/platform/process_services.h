// The console, process end and user break services the program needs.
#pragma once

namespace platform {

// The bit of a standard stream (0 input, 1 output, 2 error) in what prepare gives back.
constexpr unsigned closedStream(int stream) { return 1U << stream; }

// Each call gets the table's context first.
struct ProcessServices {
    void* context;
    // Makes the process sound against what its caller left it: every standard handle open (so
    // that no file of the program takes one), and a broken pipe or a file size limit an
    // ordinary write failure rather than a signal. Gives back the standard streams the caller
    // left closed, one bit each (closedStream), which the null device now stands in for; asked
    // again, it finds none.
    unsigned (*prepare)(void* context);
    // Writes the bytes to standard output at once, unbuffered, waiting for an output that
    // cannot take them yet; failures are ignored, since nothing is left to tell.
    void (*writeConsole)(void* context, const char* bytes, int count);
    // Ends the process with the status; does not return.
    void (*endProcess)(void* context, int status);
    // From now on the interrupt key runs onBreak(breakContext) (nothing when it is null), even if
    // the caller blocked the key; the process then ends with status 255 should onBreak return.
    void (*catchUserBreak)(void* context, void (*onBreak)(void* breakContext), void* breakContext);
};

}  // namespace platform
