// File services over Windows handles.
#define WIN32_LEAN_AND_MEAN
#include "platform/windows_file_services.h"

#include <windows.h>

#include "platform/file_services.h"
#include "platform/system_services.h"
#include "platform/windows_calls.h"
#include "platform/windows_error_codes.h"
#include "platform/windows_wide_names.h"

namespace platform {
namespace {

HANDLE native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

int lastErrorCode() { return windowsErrorCode(GetLastError()); }

// CreateFileW always hands out a new handle, never one of the process's standard handles, so
// nothing it opens is permanent. A directory cannot be opened this way: it is refused with
// access denied (5), as the program wants.
int openNamed(void* context, const char* name, DWORD access, DWORD creation, Handle* handle,
              bool* permanent) {
    WindowsFiles& files = *static_cast<WindowsFiles*>(context);
    if (files.folderLength > 0) {
        int length = 0;
        while (name[length] != '\0') ++length;
        if (files.folderLength + length >= static_cast<int>(sizeof files.path)) {
            return windowsErrorCode(ERROR_FILENAME_EXCED_RANGE);
        }
        CopyMemory(files.path, files.folder, static_cast<SIZE_T>(files.folderLength));
        CopyMemory(files.path + files.folderLength, name, static_cast<SIZE_T>(length) + 1);
        name = files.path;
    }
    // Names are UTF-8, which the wide call takes whatever the code page.
    WCHAR wide[sizeof files.path];
    if (wideFromUtf8(name, wide, static_cast<int>(sizeof wide / sizeof wide[0])) < 0) {
        return windowsErrorCode(ERROR_INVALID_NAME);
    }
    HANDLE opened = CreateFileW(wide, access, FILE_SHARE_READ, nullptr, creation,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return lastErrorCode();
    *handle = reinterpret_cast<Handle>(opened);
    *permanent = false;
    return 0;
}

int openExisting(void* context, const char* name, Handle* handle, bool* permanent) {
    WindowsFiles& files = *static_cast<WindowsFiles*>(context);
    files.pictureOpen = false;
    int code = openNamed(context, name, GENERIC_READ, OPEN_EXISTING, handle, permanent);
    if (code == 0) {
        files.pictureOpen = true;
        files.pictureHandle = *handle;
    }
    return code;
}

int createOrTruncate(void* context, const char* name, Handle* handle, bool* permanent) {
    return openNamed(context, name, GENERIC_WRITE, CREATE_ALWAYS, handle, permanent);
}

int readSome(void* /*context*/, Handle handle, unsigned char* into, int capacity, int* count) {
    DWORD got = 0;
    if (DWORD error = readFromHandle(native(handle), into, static_cast<DWORD>(capacity), &got);
        error != 0) {
        return windowsErrorCode(error);
    }
    *count = static_cast<int>(got);
    return 0;
}

int writeOnce(void* /*context*/, Handle handle, const unsigned char* from, int count,
              int* written) {
    DWORD put = 0;
    if (DWORD error = writeToHandle(native(handle), from, static_cast<DWORD>(count), &put);
        error != 0) {
        return windowsErrorCode(error);
    }
    *written = static_cast<int>(put);
    return 0;
}

int release(void* context, Handle handle) {
    WindowsFiles& files = *static_cast<WindowsFiles*>(context);
    if (files.pictureOpen && files.pictureHandle == handle) files.pictureOpen = false;
    return CloseHandle(native(handle)) ? 0 : lastErrorCode();
}

// A character device (NUL, the console, a printer port) and not a disk file or a pipe.
int isDevice(void* /*context*/, Handle handle, bool* answer) {
    DWORD type = GetFileType(native(handle));
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return lastErrorCode();
    *answer = type == FILE_TYPE_CHAR;
    return 0;
}

int bytesLeft(void* /*context*/, Handle handle, std::int64_t* left) {
    *left = -1;
    DWORD type = GetFileType(native(handle));
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return lastErrorCode();
    if (type != FILE_TYPE_DISK) return 0;
    LARGE_INTEGER size{};
    LARGE_INTEGER position{};
    LARGE_INTEGER none{};
    if (!GetFileSizeEx(native(handle), &size) ||
        !SetFilePointerEx(native(handle), none, &position, FILE_CURRENT)) {
        return lastErrorCode();
    }
    *left = size.QuadPart > position.QuadPart ? size.QuadPart - position.QuadPart : 0;
    return 0;
}

constexpr FileServices tableOver(WindowsFiles& files) {
    return {&files,    openExisting, createOrTruncate, readSome,
            writeOnce, release,      isDevice,         bytesLeft};
}

}  // namespace

FileServices windowsFileServices(WindowsFiles& files) { return tableOver(files); }

FileServices systemFileServices(WindowsFiles& files) { return tableOver(files); }

}  // namespace platform
