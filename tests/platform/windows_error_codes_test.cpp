// The Windows error table, row by row.
#include "platform/windows_error_codes.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowsErrorCodes, EveryRow) {
    struct Case {
        const char* name;
        unsigned long error;
        int code;
    };
    const Case cases[] = {
        {"ERROR_FILE_NOT_FOUND", 2, 2},
        {"ERROR_PATH_NOT_FOUND", 3, 3},
        {"ERROR_TOO_MANY_OPEN_FILES", 4, 4},
        {"ERROR_ACCESS_DENIED", 5, 5},
        {"ERROR_INVALID_HANDLE", 6, 6},
        {"ERROR_WRITE_PROTECT", 19, 150},
        {"ERROR_BAD_UNIT", 20, 151},
        {"ERROR_NOT_READY", 21, 152},
        {"ERROR_CRC", 23, 154},
        {"ERROR_WRITE_FAULT", 29, 160},
        {"ERROR_READ_FAULT", 30, 161},
        {"ERROR_GEN_FAILURE", 31, 162},
        {"ERROR_HANDLE_DISK_FULL", 39, 101},
        {"ERROR_DISK_FULL", 112, 101},
        {"ERROR_SHARING_VIOLATION", 32, 32},
        // Numbers that equal the program's own codes cannot pass as them.
        {"101", 101, 162},
        {"106", 106, 162},
        {"150", 150, 162},
        {"181", 181, 162},
        // Everything else passes through.
        {"ERROR_LOCK_VIOLATION", 33, 33},
        {"ERROR_INVALID_NAME", 123, 123},
        {"ERROR_FILENAME_EXCED_RANGE", 206, 206},
        {"100", 100, 100},
        {"107", 107, 107},
        {"182", 182, 182},
        {"above 16 bits", 0x10002, 162},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::windowsErrorCode(c.error), c.code);
    }
}

}  // namespace
