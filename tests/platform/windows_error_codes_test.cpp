// The Windows error table, row by row, and every number up to beyond 16 bits against the rule for
// the numbers it does not list. The table needs no Windows, so every build runs this.
#include "platform/windows_error_codes.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/program_codes.h"

namespace {

struct Case {
    const char* name;
    unsigned long error;
    int code;
};

const Case LISTED[] = {
    {"ERROR_FILE_NOT_FOUND", 2, 2},      {"ERROR_PATH_NOT_FOUND", 3, 3},
    {"ERROR_TOO_MANY_OPEN_FILES", 4, 4}, {"ERROR_ACCESS_DENIED", 5, 5},
    {"ERROR_INVALID_HANDLE", 6, 6},      {"ERROR_WRITE_PROTECT", 19, 150},
    {"ERROR_BAD_UNIT", 20, 151},         {"ERROR_NOT_READY", 21, 152},
    {"ERROR_BAD_COMMAND", 22, 153},      {"ERROR_CRC", 23, 154},
    {"ERROR_BAD_LENGTH", 24, 155},       {"ERROR_SEEK", 25, 156},
    {"ERROR_NOT_DOS_DISK", 26, 157},     {"ERROR_SECTOR_NOT_FOUND", 27, 158},
    {"ERROR_OUT_OF_PAPER", 28, 159},     {"ERROR_WRITE_FAULT", 29, 160},
    {"ERROR_READ_FAULT", 30, 161},       {"ERROR_GEN_FAILURE", 31, 162},
    {"ERROR_HANDLE_DISK_FULL", 39, 101}, {"ERROR_DISK_FULL", 112, 101},
    {"ERROR_SHARING_VIOLATION", 32, 32}, {"ERROR_CANT_RESOLVE_FILENAME (a link loop)", 1921, 3},
};

TEST(WindowsErrorCodes, EveryRow) {
    const Case unlisted[] = {
        // Numbers that would show as the program's own codes, or as 0 or 255, cannot pass.
        {"101", 101, 162},
        {"106", 106, 162},
        {"150", 150, 162},
        {"181", 181, 162},
        {"201", 201, 162},
        {"ERROR_EA_LIST_INCONSISTENT, 255", 255, 162},
        {"256, shown as 0", 256, 162},
        {"512, shown as 0", 512, 162},
        {"WAIT_TIMEOUT, 258, shown as 2", 258, 162},
        {"336, shown as 80", 336, 336},
        {"ERROR_INVALID_EA_NAME, 254", 254, 254},
        {"261, shown as 5", 261, 162},
        {"357, shown as 101", 357, 162},
        {"362, shown as 106", 362, 162},
        {"ERROR_NO_SUCH_DEVICE, 433, shown as 177", 433, 162},
        {"457, shown as 201", 457, 162},
        {"ERROR_NOT_ALL_ASSIGNED, 1300, shown as 20", 1300, 1300},
        {"1127, shown as 103", 1127, 162},
        {"1130, shown as 106", 1130, 162},
        {"0xFFFF", 0xFFFF, 162},
        {"0xFFFE, shown as 254", 0xFFFE, 0xFFFE},
        // Everything else passes through.
        {"ERROR_LOCK_VIOLATION", 33, 33},
        {"ERROR_INVALID_NAME", 123, 123},
        {"ERROR_FILENAME_EXCED_RANGE", 206, 206},
        {"100", 100, 100},
        {"107", 107, 107},
        {"182", 182, 182},
        {"above 16 bits", 0x10002, 162},
        {"above 16 bits, shown as 80", 0x10050, 162},
        {"the largest", 0xFFFFFFFFUL, 162},
    };
    auto check = [](const Case& c) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::windowsErrorCode(c.error), c.code);
    };
    for (const Case& c : LISTED) check(c);
    for (const Case& c : unlisted) check(c);
}

// Every number to well beyond 16 bits: a listed one as its row says, any other passed on unless
// its low 8 bits are 0, 255 or one of the program's own codes, or it needs more than 16 bits. A
// code the table produces is one of the program's, with words.
TEST(WindowsErrorCodes, EveryNumberFollowsTheRule) {
    std::map<unsigned long, int> listed;
    for (const Case& c : LISTED) listed[c.error] = c.code;
    auto hidden = [](unsigned long error) {
        unsigned long shown = error & 0xFF;
        return error > 0xFFFF || shown == 0 || shown == 255 || (shown >= 2 && shown <= 6) ||
               shown == 32 || (shown >= 101 && shown <= 106) || (shown >= 150 && shown <= 181) ||
               shown == 201;
    };
    for (unsigned long error = 0; error <= 0x20000; ++error) {
        auto row = listed.find(error);
        int want = row != listed.end() ? row->second
                   : hidden(error)     ? 162
                                       : static_cast<int>(error);
        int code = platform::windowsErrorCode(error);
        ASSERT_EQ(code, want) << "error " << error;
        if (code != static_cast<int>(error)) {
            ASSERT_NE(platform::findCode(code), nullptr) << code << " has no words";
        }
    }
}

}  // namespace
