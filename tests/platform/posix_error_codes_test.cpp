// The errno table, row by row.
#include "platform/posix_error_codes.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(PosixErrorCodes, EveryRow) {
    struct Case {
        const char* name;
        int error;
        int code;
        int whenCreating;
    };
    const Case cases[] = {
        {"ENOENT", ENOENT, 2, 3},
        {"ENOTDIR", ENOTDIR, 3, 3},
        {"ELOOP", ELOOP, 3, 3},
        {"ENAMETOOLONG", ENAMETOOLONG, 3, 3},
        {"EMFILE", EMFILE, 4, 4},
        {"ENFILE", ENFILE, 4, 4},
        {"EACCES", EACCES, 5, 5},
        {"EPERM", EPERM, 5, 5},
        {"EISDIR", EISDIR, 5, 5},
        {"ETXTBSY", ETXTBSY, 5, 5},
        {"EBADF", EBADF, 6, 6},
        {"ENOSPC", ENOSPC, 101, 101},
        {"EDQUOT", EDQUOT, 101, 101},
        {"EFBIG", EFBIG, 101, 101},
        {"EROFS", EROFS, 150, 150},
        {"ENXIO", ENXIO, 152, 152},
        {"ENODEV", ENODEV, 152, 152},
        {"EIO", EIO, 162, 162},
        // Unlisted numbers that equal the program's own codes cannot pass as them.
        {"3 (ESRCH on Linux)", 3, 162, 162},
        {"32 (EPIPE on Linux)", 32, 162, 162},
        {"101 (ENETUNREACH on Linux)", 101, 162, 162},
        {"104 (ECONNRESET on Linux)", 104, 162, 162},
        {"106 (EISCONN on Linux)", 106, 162, 162},
        {"150", 150, 162, 162},
        {"181", 181, 162, 162},
        // Everything else passes through.
        {"EOVERFLOW", EOVERFLOW, EOVERFLOW, EOVERFLOW},
        {"100", 100, 100, 100},
        {"107", 107, 107, 107},
        {"149", 149, 149, 149},
        {"182", 182, 182, 182},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::posixErrorCode(c.error), c.code);
        EXPECT_EQ(platform::posixErrorCode(c.error, true), c.whenCreating);
    }
}

}  // namespace
