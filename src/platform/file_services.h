// The file calls the program needs from the operating system.
#pragma once

#include <cstdint>

namespace platform {

// Wide enough for a POSIX descriptor and a Windows handle.
using Handle = std::intptr_t;

// Each call gets the table's context first and returns 0 on success or the program's code for
// the failure (platform/program_codes.h: a missing file is 2, refused access 5, a full disk 101
// and so on); none allocates or throws.
struct FileServices {
    void* context;
    // Opens an existing file for reading only; a directory is refused. *permanent tells that
    // the handle is one of the process's standard handles, which is never released.
    int (*openExisting)(void* context, const char* name, Handle* handle, bool* permanent);
    // Creates an ordinary writable file, or truncates an existing one, for writing.
    int (*createOrTruncate)(void* context, const char* name, Handle* handle, bool* permanent);
    // One read request of up to capacity bytes; *count 0 means the data has ended.
    int (*readSome)(void* context, Handle handle, unsigned char* into, int capacity, int* count);
    // One write request; *written may come back below count, which the caller judges.
    int (*writeOnce)(void* context, Handle handle, const unsigned char* from, int count,
                     int* written);
    // Gives the handle back to the system.
    int (*release)(void* context, Handle handle);
    // Whether the handle is a character device (a terminal, the null device) and not a disk file.
    int (*isDevice)(void* context, Handle handle, bool* answer);
    // For companion programs only; the program never asks. The bytes after the handle's position
    // in a regular file, or -1 in *left when the handle is no regular file (a pipe, a device).
    int (*bytesLeft)(void* context, Handle handle, std::int64_t* left);
};

}  // namespace platform
