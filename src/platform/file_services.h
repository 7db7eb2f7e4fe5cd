// The file calls the program needs from the operating system.
#pragma once

#include <cstdint>

namespace platform {

// Wide enough for a descriptor now and a Windows handle later.
using Handle = std::intptr_t;

// Each call returns 0 on success or the program's error code for the failure (a missing file
// is 2, refused access 5, a full disk 101 and so on); none allocates or throws.
struct FileServices {
    // Opens an existing file for reading only; a directory is refused.
    int (*openExisting)(const char* name, Handle* handle);
    // Creates an ordinary writable file, or truncates an existing one, for writing.
    int (*createOrTruncate)(const char* name, Handle* handle);
    // One read request of up to capacity bytes; *count 0 means the data has ended.
    int (*readSome)(Handle handle, unsigned char* into, int capacity, int* count);
    // One write request; *written may come back below count, which the caller judges.
    int (*writeOnce)(Handle handle, const unsigned char* from, int count, int* written);
    // Gives the handle back to the system.
    int (*release)(Handle handle);
    // Whether the handle is a character device (a terminal, the null device) and not a disk file.
    int (*isDevice)(Handle handle, bool* answer);
    // Handles below this number belong to the process itself and are never released.
    Handle standardHandleCount;
};

extern const FileServices POSIX_FILE_SERVICES;

}  // namespace platform
