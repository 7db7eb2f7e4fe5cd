// The errno table, row by row, and every number up to beyond 16 bits against the rule for the
// numbers it does not list.
#include "platform/posix_error_codes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <utility>

#include "platform/program_codes.h"

namespace {

struct Case {
    const char* name;
    int error;
    int code;
    int whenCreating;
};

const Case LISTED[] = {
    {"ENOENT", ENOENT, 2, 3},     {"ENOTDIR", ENOTDIR, 3, 3},
    {"ELOOP", ELOOP, 3, 3},       {"ENAMETOOLONG", ENAMETOOLONG, 3, 3},
    {"EMFILE", EMFILE, 4, 4},     {"ENFILE", ENFILE, 4, 4},
    {"EACCES", EACCES, 5, 5},     {"EPERM", EPERM, 5, 5},
    {"EISDIR", EISDIR, 5, 5},     {"ETXTBSY", ETXTBSY, 5, 5},
    {"EBADF", EBADF, 6, 6},       {"ENOSPC", ENOSPC, 101, 101},
    {"EDQUOT", EDQUOT, 101, 101}, {"EFBIG", EFBIG, 101, 101},
    {"EROFS", EROFS, 150, 150},   {"ENXIO", ENXIO, 152, 152},
    {"ENODEV", ENODEV, 152, 152}, {"EIO", EIO, 162, 162},
};

TEST(PosixErrorCodes, EveryRow) {
    const Case unlisted[] = {
        // Unlisted numbers that would show as the program's own codes, or as 0 or 255, cannot
        // pass as them.
        {"3 (ESRCH on Linux)", 3, 162, 162},
        {"4 (EINTR on Linux)", 4, 162, 162},
        {"32 (EPIPE on Linux)", 32, 162, 162},
        {"101 (ENETUNREACH on Linux)", 101, 162, 162},
        {"104 (ECONNRESET on Linux)", 104, 162, 162},
        {"106 (EISCONN on Linux)", 106, 162, 162},
        {"150", 150, 162, 162},
        {"181", 181, 162, 162},
        {"201", 201, 162, 162},
        {"255", 255, 162, 162},
        {"256, shown as 0", 256, 162, 162},
        {"258, shown as 2", 258, 162, 162},
        {"457, shown as 201", 457, 162, 162},
        {"above 16 bits", 0x10050, 162, 162},
        // Everything else passes through.
        {"EOVERFLOW", EOVERFLOW, EOVERFLOW, EOVERFLOW},
        {"100", 100, 100, 100},
        {"107", 107, 107, 107},
        {"149", 149, 149, 149},
        {"182", 182, 182, 182},
        {"336, shown as 80", 336, 336, 336},
    };
    auto check = [](const Case& c) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::posixErrorCode(c.error), c.code);
        EXPECT_EQ(platform::posixErrorCode(c.error, true), c.whenCreating);
    };
    for (const Case& c : LISTED) check(c);
    for (const Case& c : unlisted) check(c);
}

// Every number to well beyond 16 bits, opening and creating: a listed one as its row says, any
// other passed on unless its low 8 bits are 0, 255 or one of the program's own codes, or it
// needs more than 16 bits. A code the table produces is one of the program's, with words.
TEST(PosixErrorCodes, EveryNumberFollowsTheRule) {
    std::map<int, std::pair<int, int>> listed;
    for (const Case& c : LISTED) listed[c.error] = {c.code, c.whenCreating};
    auto hidden = [](int error) {
        int shown = error & 0xFF;
        return error > 0xFFFF || shown == 0 || shown == 255 || (shown >= 2 && shown <= 6) ||
               shown == 32 || (shown >= 101 && shown <= 106) || (shown >= 150 && shown <= 181) ||
               shown == 201;
    };
    for (int error = 0; error <= 0x20000; ++error) {
        for (bool creating : {false, true}) {
            auto row = listed.find(error);
            int want = row != listed.end() ? (creating ? row->second.second : row->second.first)
                       : hidden(error)     ? 162
                                           : error;
            int code = platform::posixErrorCode(error, creating);
            ASSERT_EQ(code, want) << "errno " << error << (creating ? ", creating" : "");
            if (code != error) {
                ASSERT_NE(platform::findCode(code), nullptr) << code << " has no words";
            }
        }
    }
}

}  // namespace
