// File services over POSIX descriptors, with the names taken relative to a folder.
#pragma once

#include <sys/types.h>

#include "platform/file_services.h"

namespace platform {

// What one table of POSIX file services keeps between its calls.
struct PosixFiles {
    // The folder the names are taken relative to: a descriptor of it, or AT_FDCWD.
    int folder;
    // The regular file last opened for reading, while it is open: a file created under a name
    // that leads to it would be truncated under the reader, so that is refused as a file in use.
    bool pictureOpen;
    Handle pictureHandle;
    dev_t pictureDevice;
    ino_t pictureInode;
    // What the look-up of the result's name before creating it told: whether the handle created
    // then is a character device, so that asking costs no second status query.
    bool resultKnown;
    Handle resultHandle;
    bool resultIsDevice;
};

// The file services over the record, which must outlive the table. The system's own table
// (systemFileServices) is this one over the current folder.
FileServices posixFileServices(PosixFiles& files);

}  // namespace platform
