// File services over Windows handles: the rules, over a table of the Win32 calls they make, so
// that they build and are tested on every system.
#include "platform/windows_file_services.h"

#include <bit>
#include <cstring>

#include "platform/file_services.h"
#include "platform/windows_error_codes.h"
#include "platform/windows_file_calls.h"
#include "platform/windows_wide_names.h"

namespace platform {
namespace {

// A handle holds the system's pointer as its bits.
void* native(Handle handle) { return std::bit_cast<void*>(handle); }

WindowsFiles& filesOf(void* context) { return *static_cast<WindowsFiles*>(context); }

const WindowsFileCalls& callsOf(void* context) { return *filesOf(context).calls; }

int lastErrorCode(const WindowsFileCalls& calls) {
    return windowsErrorCode(calls.lastError(calls.context));
}

// CreateFileW always hands out a new handle, never one of the process's standard handles, so
// nothing it opens is permanent. A directory cannot be opened this way: it is refused with
// access denied (5), as the program wants. The file is shared for reading only, so that a name
// that leads to the open picture cannot be created (truncated) while it is read: Windows
// refuses that as a sharing violation (32).
int openNamed(void* context, const char* name, std::uint32_t access, std::uint32_t creation,
              Handle* handle, bool* permanent) {
    WindowsFiles& files = filesOf(context);
    const WindowsFileCalls& calls = *files.calls;
    if (files.folderLength > 0) {
        std::size_t length = std::strlen(name);
        if (static_cast<std::size_t>(files.folderLength) + length >= sizeof files.path) {
            return windowsErrorCode(WINDOWS_ERROR_FILENAME_EXCED_RANGE);
        }
        std::memcpy(files.path, files.folder, static_cast<std::size_t>(files.folderLength));
        std::memcpy(files.path + files.folderLength, name, length + 1);
        name = files.path;
    }
    // Names are UTF-8, which the wide call takes whatever the code page.
    wchar_t wide[sizeof files.path];
    if (wideFromUtf8(name, wide, static_cast<int>(sizeof wide / sizeof wide[0])) < 0) {
        return windowsErrorCode(WINDOWS_ERROR_INVALID_NAME);
    }
    void* opened = nullptr;
    if (!calls.createFile(calls.context, wide, access, WINDOWS_FILE_SHARE_READ, creation,
                          WINDOWS_FILE_ATTRIBUTE_NORMAL, &opened)) {
        return lastErrorCode(calls);
    }
    *handle = reinterpret_cast<Handle>(opened);
    *permanent = false;
    return 0;
}

int openExisting(void* context, const char* name, Handle* handle, bool* permanent) {
    WindowsFiles& files = filesOf(context);
    files.pictureOpen = false;
    int code =
        openNamed(context, name, WINDOWS_GENERIC_READ, WINDOWS_OPEN_EXISTING, handle, permanent);
    if (code == 0) {
        files.pictureOpen = true;
        files.pictureHandle = *handle;
    }
    return code;
}

int createOrTruncate(void* context, const char* name, Handle* handle, bool* permanent) {
    return openNamed(context, name, WINDOWS_GENERIC_WRITE, WINDOWS_CREATE_ALWAYS, handle,
                     permanent);
}

int readSome(void* context, Handle handle, unsigned char* into, int capacity, int* count) {
    const WindowsFileCalls& calls = callsOf(context);
    std::uint32_t got = 0;
    if (!calls.readFile(calls.context, native(handle), into, static_cast<std::uint32_t>(capacity),
                        &got)) {
        // A pipe whose writer has gone has simply ended.
        std::uint32_t error = calls.lastError(calls.context);
        if (error != WINDOWS_ERROR_BROKEN_PIPE && error != WINDOWS_ERROR_HANDLE_EOF) {
            return windowsErrorCode(error);
        }
        got = 0;
    }
    *count = static_cast<int>(got);
    return 0;
}

int writeOnce(void* context, Handle handle, const unsigned char* from, int count, int* written) {
    const WindowsFileCalls& calls = callsOf(context);
    std::uint32_t put = 0;
    if (!calls.writeFile(calls.context, native(handle), from, static_cast<std::uint32_t>(count),
                         &put)) {
        return lastErrorCode(calls);
    }
    *written = static_cast<int>(put);
    return 0;
}

int release(void* context, Handle handle) {
    WindowsFiles& files = filesOf(context);
    if (files.pictureOpen && files.pictureHandle == handle) files.pictureOpen = false;
    const WindowsFileCalls& calls = *files.calls;
    return calls.closeHandle(calls.context, native(handle)) ? 0 : lastErrorCode(calls);
}

// The handle's type: 0, or the code of a failure (FILE_TYPE_UNKNOWN with an error).
int typeOf(const WindowsFileCalls& calls, Handle handle, std::uint32_t* type) {
    *type = calls.fileType(calls.context, native(handle));
    if (*type == WINDOWS_FILE_TYPE_UNKNOWN && calls.lastError(calls.context) != WINDOWS_NO_ERROR) {
        return lastErrorCode(calls);
    }
    return 0;
}

// A character device (NUL, the console, a printer port) and not a disk file or a pipe.
int isDevice(void* context, Handle handle, bool* answer) {
    std::uint32_t type = 0;
    if (int code = typeOf(callsOf(context), handle, &type); code != 0) return code;
    *answer = type == WINDOWS_FILE_TYPE_CHAR;
    return 0;
}

int bytesLeft(void* context, Handle handle, std::int64_t* left) {
    const WindowsFileCalls& calls = callsOf(context);
    *left = -1;
    std::uint32_t type = 0;
    if (int code = typeOf(calls, handle, &type); code != 0) return code;
    if (type != WINDOWS_FILE_TYPE_DISK) return 0;
    std::int64_t size = 0;
    std::int64_t position = 0;
    if (!calls.fileSize(calls.context, native(handle), &size) ||
        !calls.filePosition(calls.context, native(handle), &position)) {
        return lastErrorCode(calls);
    }
    *left = size > position ? size - position : 0;
    return 0;
}

}  // namespace

FileServices windowsFileServicesOver(WindowsFiles& files, const WindowsFileCalls& calls) {
    files.calls = &calls;
    return {&files,    openExisting, createOrTruncate, readSome,
            writeOnce, release,      isDevice,         bytesLeft};
}

}  // namespace platform
