// The one table from errno values to the program's codes.
#include "platform/posix_error_codes.h"

#include <cerrno>

#include "platform/program_codes.h"

namespace platform {
namespace {

struct ErrorRow {
    int error;
    int code;
    int whenCreating;  // the code when creating a file, where it differs; else 0
};

constexpr ErrorRow ERROR_CODES[] = {
    {ENOENT, CODE_FILE_NOT_FOUND, CODE_PATH_NOT_FOUND},
    {ENOTDIR, CODE_PATH_NOT_FOUND, 0},
    {ELOOP, CODE_PATH_NOT_FOUND, 0},
    {ENAMETOOLONG, CODE_PATH_NOT_FOUND, 0},
    {EMFILE, CODE_TOO_MANY_OPEN_FILES, 0},
    {ENFILE, CODE_TOO_MANY_OPEN_FILES, 0},
    {EACCES, CODE_ACCESS_DENIED, 0},
    {EPERM, CODE_ACCESS_DENIED, 0},
    {EISDIR, CODE_ACCESS_DENIED, 0},
    {ETXTBSY, CODE_ACCESS_DENIED, 0},
    {EBADF, CODE_INVALID_HANDLE, 0},
    {ENOSPC, CODE_DISK_FULL, 0},
    {EDQUOT, CODE_DISK_FULL, 0},
    // A write beyond the file size limit is refused like one beyond the disk's end.
    {EFBIG, CODE_DISK_FULL, 0},
    {EROFS, CODE_WRITE_PROTECTED, 0},
    {ENXIO, CODE_DRIVE_NOT_READY, 0},
    {ENODEV, CODE_DRIVE_NOT_READY, 0},
    {EIO, CODE_GENERAL_FAILURE, 0},
};

}  // namespace

int posixErrorCode(int error, bool creating) {
    for (const ErrorRow& row : ERROR_CODES) {
        if (row.error == error)
            return creating && row.whenCreating != 0 ? row.whenCreating : row.code;
    }
    return unlistedErrorCode(static_cast<unsigned long>(error));
}

}  // namespace platform
