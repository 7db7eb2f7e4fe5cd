// File services over POSIX descriptors, with the names taken relative to a folder.
#pragma once

#include <fcntl.h>

#include <atomic>
#include <cstdint>

#include "platform/companion_files.h"
#include "platform/file_services.h"

namespace platform {

// What one table of POSIX file services keeps between its calls.
struct PosixFiles {
    // The folder the names are taken relative to: a descriptor of it, or AT_FDCWD.
    int folder = AT_FDCWD;
    // Once this is set (a host that breaks its runs off without ending the process), a call
    // that a signal interrupted is not made again but fails, so that a run waiting for a pipe
    // reaches its next check. Null: every interrupted call is made again.
    const std::atomic<bool>* stop = nullptr;
    // The regular file last opened for reading, while it is open: a file created under a name
    // that leads to it would be truncated under the reader, so that is refused as a file in use.
    bool pictureOpen = false;
    Handle pictureHandle = 0;
    std::uint64_t pictureDevice = 0;
    std::uint64_t pictureInode = 0;
    // Files of the host's own that a name must not lead to either (a host's report on its
    // standard output): refused as in use like the picture, whatever kind of file they are.
    const FileKey* keptFiles = nullptr;
    int keptCount = 0;
    // What the look-up of the result's name before creating it told: whether the handle created
    // then is a character device, so that asking costs no second status query.
    bool resultKnown = false;
    Handle resultHandle = 0;
    bool resultIsDevice = false;
    // A companion's: standard input was left closed by the caller, and stays closed to a run
    // that reads its picture from there, though the null device now holds its number.
    bool inputClosed = false;
};

// The file services over the record, which must outlive the table. The system's own table
// (systemFileServices) is this one over a record of the current folder.
FileServices posixFileServices(PosixFiles& files);

}  // namespace platform
