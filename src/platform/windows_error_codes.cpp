// The one table from Windows error numbers to the program's codes.
#include "platform/windows_error_codes.h"

#include "platform/program_codes.h"

namespace platform {
namespace {

struct ErrorRange {
    unsigned long first;
    unsigned long last;
    int code;  // the code of first; the range counts up from it
};

// ERROR_WRITE_PROTECT is 19 and ERROR_GEN_FAILURE 31: the device errors, in their order.
constexpr ErrorRange ERROR_CODES[] = {
    {2, 6, CODE_FILE_NOT_FOUND},  // file and path not found, no handle, access, handle
    {19, 31, CODE_DEVICE_FIRST},  // write-protected medium ... general failure
    {32, 32, CODE_FILE_IN_USE},   // ERROR_SHARING_VIOLATION
    {39, 39, CODE_DISK_FULL},     // ERROR_HANDLE_DISK_FULL
    {112, 112, CODE_DISK_FULL},   // ERROR_DISK_FULL
    // ERROR_CANT_RESOLVE_FILENAME, a link loop among others: path not found, as ELOOP is.
    {1921, 1921, CODE_PATH_NOT_FOUND},
};

}  // namespace

int windowsErrorCode(unsigned long error) {
    for (const ErrorRange& range : ERROR_CODES) {
        if (error >= range.first && error <= range.last) {
            return range.code + static_cast<int>(error - range.first);
        }
    }
    return unlistedErrorCode(error);
}

}  // namespace platform
