// The Win32 calls the Windows file services make, as one table of functions with a context, so
// that a test on any system can stand in for Windows and fail any call. The numbers are
// Windows' own (windows_file_calls.cpp checks them against windows.h); this header needs none of
// it.
#pragma once

#include <cstdint>

namespace platform {

// The flags and answers of the calls below, as Windows numbers them.
constexpr std::uint32_t WINDOWS_GENERIC_READ = 0x80000000U;
constexpr std::uint32_t WINDOWS_GENERIC_WRITE = 0x40000000U;
constexpr std::uint32_t WINDOWS_FILE_SHARE_READ = 0x1U;
constexpr std::uint32_t WINDOWS_FILE_SHARE_WRITE = 0x2U;
constexpr std::uint32_t WINDOWS_CREATE_ALWAYS = 2;
constexpr std::uint32_t WINDOWS_OPEN_EXISTING = 3;
constexpr std::uint32_t WINDOWS_FILE_ATTRIBUTE_NORMAL = 0x80U;
constexpr std::uint32_t WINDOWS_FILE_TYPE_UNKNOWN = 0;
constexpr std::uint32_t WINDOWS_FILE_TYPE_DISK = 1;
constexpr std::uint32_t WINDOWS_FILE_TYPE_CHAR = 2;
constexpr std::uint32_t WINDOWS_FILE_TYPE_PIPE = 3;
// GetLastError's numbers that the services themselves look at or give.
constexpr std::uint32_t WINDOWS_NO_ERROR = 0;
constexpr std::uint32_t WINDOWS_ERROR_HANDLE_EOF = 38;
constexpr std::uint32_t WINDOWS_ERROR_BROKEN_PIPE = 109;
constexpr std::uint32_t WINDOWS_ERROR_INVALID_NAME = 123;
constexpr std::uint32_t WINDOWS_ERROR_FILENAME_EXCED_RANGE = 206;

// Each call is the Win32 function of its name with the arguments the services pass; those that
// tell of a failure return false (or FILE_TYPE_UNKNOWN) and leave its number to lastError, as
// GetLastError does. A handle is Windows' HANDLE as a pointer.
struct WindowsFileCalls {
    void* context;
    // CreateFileW(name, access, share, no security attributes, creation, attributes, no
    // template); a failure is INVALID_HANDLE_VALUE.
    bool (*createFile)(void* context, const wchar_t* name, std::uint32_t access,
                       std::uint32_t share, std::uint32_t creation, std::uint32_t attributes,
                       void** handle);
    // ReadFile and WriteFile, synchronous.
    bool (*readFile)(void* context, void* handle, unsigned char* into, std::uint32_t capacity,
                     std::uint32_t* got);
    bool (*writeFile)(void* context, void* handle, const unsigned char* from, std::uint32_t count,
                      std::uint32_t* put);
    bool (*closeHandle)(void* context, void* handle);
    // GetFileType; FILE_TYPE_UNKNOWN with NO_ERROR is an answer, with any other error a failure.
    std::uint32_t (*fileType)(void* context, void* handle);
    // GetFileSizeEx, and SetFilePointerEx moving by nothing from the current position.
    bool (*fileSize)(void* context, void* handle, std::int64_t* size);
    bool (*filePosition)(void* context, void* handle, std::int64_t* position);
    // GetLastError.
    std::uint32_t (*lastError)(void* context);
};

}  // namespace platform
