// The one table from errno values to the program's codes.
#include "platform/posix_error_codes.h"

#include <cerrno>

namespace platform {
namespace {

struct ErrorRow {
    int error;
    int code;
    int whenCreating;  // the code when creating a file, where it differs; else 0
};

constexpr int GENERAL_FAILURE = 162;

constexpr ErrorRow ERROR_CODES[] = {
    {ENOENT, 2, 3},
    {ENOTDIR, 3, 0},
    {ELOOP, 3, 0},
    {ENAMETOOLONG, 3, 0},
    {EMFILE, 4, 0},
    {ENFILE, 4, 0},
    {EACCES, 5, 0},
    {EPERM, 5, 0},
    {EISDIR, 5, 0},
    {ETXTBSY, 5, 0},
    {EBADF, 6, 0},
    {ENOSPC, 101, 0},
    {EDQUOT, 101, 0},
    // A write beyond the file size limit is refused like one beyond the disk's end.
    {EFBIG, 101, 0},
    {EROFS, 150, 0},
    {ENXIO, 152, 0},
    {ENODEV, 152, 0},
    {EIO, GENERAL_FAILURE, 0},
};

// Codes that mean something of their own to the program: a missing folder, its own failures
// and the device failures.
bool isProgramCode(int value) {
    return value == 3 || (value >= 101 && value <= 106) || (value >= 150 && value <= 181);
}

}  // namespace

int posixErrorCode(int error, bool creating) {
    for (const ErrorRow& row : ERROR_CODES) {
        if (row.error == error) return creating && row.whenCreating != 0 ? row.whenCreating : row.code;
    }
    return isProgramCode(error) ? GENERAL_FAILURE : error;
}

}  // namespace platform
