// The Win32 calls of the Windows file services, and the system's file services made of them.
#define WIN32_LEAN_AND_MEAN
#include "platform/windows_file_calls.h"

#include <windows.h>

#include "platform/file_services.h"
#include "platform/system_services.h"
#include "platform/windows_file_services.h"

namespace platform {
namespace {

// A mismatch stops the build here, so the services' numbers can go to the calls below
// untranslated.
static_assert(WINDOWS_GENERIC_READ == GENERIC_READ && WINDOWS_GENERIC_WRITE == GENERIC_WRITE);
static_assert(WINDOWS_FILE_SHARE_READ == FILE_SHARE_READ &&
              WINDOWS_FILE_SHARE_WRITE == FILE_SHARE_WRITE);
static_assert(WINDOWS_CREATE_ALWAYS == CREATE_ALWAYS && WINDOWS_OPEN_EXISTING == OPEN_EXISTING);
static_assert(WINDOWS_FILE_ATTRIBUTE_NORMAL == FILE_ATTRIBUTE_NORMAL);
static_assert(WINDOWS_FILE_TYPE_UNKNOWN == FILE_TYPE_UNKNOWN &&
              WINDOWS_FILE_TYPE_DISK == FILE_TYPE_DISK &&
              WINDOWS_FILE_TYPE_CHAR == FILE_TYPE_CHAR && WINDOWS_FILE_TYPE_PIPE == FILE_TYPE_PIPE);
static_assert(WINDOWS_NO_ERROR == NO_ERROR && WINDOWS_ERROR_HANDLE_EOF == ERROR_HANDLE_EOF &&
              WINDOWS_ERROR_BROKEN_PIPE == ERROR_BROKEN_PIPE &&
              WINDOWS_ERROR_INVALID_NAME == ERROR_INVALID_NAME &&
              WINDOWS_ERROR_FILENAME_EXCED_RANGE == ERROR_FILENAME_EXCED_RANGE);

// The caller's handle is written only on success. The null security attributes also keep child
// processes from inheriting the handle.
bool createFile(void* /*context*/, const wchar_t* name, std::uint32_t access, std::uint32_t share,
                std::uint32_t creation, std::uint32_t attributes, void** handle) {
    HANDLE opened = CreateFileW(name, access, share, nullptr, creation, attributes, nullptr);
    // CreateFileW fails with INVALID_HANDLE_VALUE, not null, so a null test would let a failure
    // through.
    if (opened == INVALID_HANDLE_VALUE) return false;
    *handle = opened;
    return true;
}

bool readFile(void* /*context*/, void* handle, unsigned char* into, std::uint32_t capacity,
              std::uint32_t* got) {
    DWORD count = 0;
    // At the end of a disk file this succeeds with a count of 0; a pipe whose writer has gone
    // fails instead, and readSome turns that into a count of 0.
    bool done = ReadFile(handle, into, capacity, &count, nullptr) != 0;
    *got = count;
    return done;
}

bool writeFile(void* /*context*/, void* handle, const unsigned char* from, std::uint32_t count,
               std::uint32_t* put) {
    DWORD written = 0;
    bool done = WriteFile(handle, from, count, &written, nullptr) != 0;
    *put = written;
    return done;
}

bool closeHandle(void* /*context*/, void* handle) { return CloseHandle(handle) != 0; }

// typeOf reads lastError straight after an unknown type, so no other system call may come between.
std::uint32_t fileType(void* /*context*/, void* handle) { return GetFileType(handle); }

bool fileSize(void* /*context*/, void* handle, std::int64_t* size) {
    LARGE_INTEGER answer{};
    if (!GetFileSizeEx(handle, &answer)) return false;
    *size = answer.QuadPart;
    return true;
}

bool filePosition(void* /*context*/, void* handle, std::int64_t* position) {
    // A distance of 0 from FILE_CURRENT reports the position without moving it: at byte 400 of
    // 1000, bytesLeft gets 600.
    LARGE_INTEGER none{};
    LARGE_INTEGER answer{};
    if (!SetFilePointerEx(handle, none, &answer, FILE_CURRENT)) return false;
    *position = answer.QuadPart;
    return true;
}

// The number is the calling thread's own and later calls may overwrite it, so ask right after the
// failure.
std::uint32_t lastError(void* /*context*/) { return GetLastError(); }

// The order must be the struct's: fileSize and filePosition have the same type, so swapping them
// would still compile. The services keep this table's address, which its static lifetime allows.
constexpr WindowsFileCalls SYSTEM_CALLS{nullptr,  createFile, readFile,     writeFile, closeHandle,
                                        fileType, fileSize,   filePosition, lastError};

}  // namespace

FileServices windowsFileServices(WindowsFiles& files) {
    return windowsFileServicesOver(files, SYSTEM_CALLS);
}

FileServices systemFileServices(WindowsFiles& files) { return windowsFileServices(files); }

}  // namespace platform
