// File services over Windows handles, with the names taken relative to a folder.
#pragma once

#include "platform/file_services.h"
#include "platform/windows_file_calls.h"

namespace platform {

// The longest folder name, with its separator, that names can be taken relative to.
constexpr int WINDOWS_FOLDER_CAPACITY = 1024;

// What one table of Windows file services keeps.
struct WindowsFiles {
    // The folder's name ended by a separator, folderLength bytes; none: the current folder.
    char folder[WINDOWS_FOLDER_CAPACITY] = {};
    int folderLength = 0;
    // The folder's name and a file's name joined, for each opening.
    char path[WINDOWS_FOLDER_CAPACITY + 128] = {};
    // The picture while it is open for reading, which a companion's question about creating a
    // file under a name leading to it answers as in use, as the opening itself would.
    bool pictureOpen = false;
    Handle pictureHandle = 0;
    // A companion's: standard input was left closed by the caller, and stays closed to a run
    // that reads its picture from there.
    bool inputClosed = false;
    // The Win32 calls the services make.
    const WindowsFileCalls* calls = nullptr;
};

// The file services over the record, making the calls given (a test's stand-in for Windows);
// the record and the calls must outlive the table. Built on every system.
FileServices windowsFileServicesOver(WindowsFiles& files, const WindowsFileCalls& calls);

// The same over the system's own calls; the system's table (systemFileServices) is this one over
// a record of the current folder. Windows only.
FileServices windowsFileServices(WindowsFiles& files);

}  // namespace platform
