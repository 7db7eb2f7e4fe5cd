// The program's codes: what a failure is reported as, in the stop message and the exit status.
// Every layer names them from here; PROGRAM_CODES gives each its name and its words, for the
// reports and the manual page alike.
#pragma once

#include <cstdint>

namespace platform {

// The system's own file errors, as the program reports them on every system.
constexpr std::uint16_t CODE_FILE_NOT_FOUND = 2;
constexpr std::uint16_t CODE_PATH_NOT_FOUND = 3;
constexpr std::uint16_t CODE_TOO_MANY_OPEN_FILES = 4;
constexpr std::uint16_t CODE_ACCESS_DENIED = 5;
constexpr std::uint16_t CODE_INVALID_HANDLE = 6;
// The file is in use: test.res leads to the very file test.dat, which creating it would truncate.
// Windows refuses it by itself (a sharing violation); POSIX services find it out.
constexpr std::uint16_t CODE_FILE_IN_USE = 32;

// The program's own failures.
constexpr std::uint16_t CODE_DISK_FULL = 101;
constexpr std::uint16_t CODE_FILE_NOT_BOUND = 102;
constexpr std::uint16_t CODE_FILE_NOT_OPEN = 103;
constexpr std::uint16_t CODE_NOT_OPEN_FOR_READING = 104;
constexpr std::uint16_t CODE_NOT_OPEN_FOR_WRITING = 105;
constexpr std::uint16_t CODE_NOT_A_NUMBER = 106;

// Device failures: 150 + the device error number (0 to 31).
constexpr std::uint16_t CODE_DEVICE_FIRST = 150;
constexpr std::uint16_t CODE_WRITE_PROTECTED = 150;
constexpr std::uint16_t CODE_DRIVE_NOT_READY = 152;
constexpr std::uint16_t CODE_GENERAL_FAILURE = 162;
constexpr std::uint16_t CODE_DEVICE_LAST = 181;

// A header that announces a cell outside the grid.
constexpr std::uint16_t CODE_PICTURE_TOO_LARGE = 201;

// The exit status after the interrupt key.
constexpr std::uint16_t USER_BREAK_STATUS = 255;

// One code of the program: its number, a name for tools and the words for people.
struct ProgramCode {
    std::uint16_t code;
    const char* name;
    const char* words;
};

// Every code the program gives a meaning of its own, in ascending order. Like the constants above,
// the table and the functions over it belong to each file that includes them, so that no symbol
// is shared between files.
constexpr ProgramCode PROGRAM_CODES[] = {
    {CODE_FILE_NOT_FOUND, "FILE_NOT_FOUND", "file not found"},
    {CODE_PATH_NOT_FOUND, "PATH_NOT_FOUND", "path not found"},
    {CODE_TOO_MANY_OPEN_FILES, "TOO_MANY_OPEN_FILES", "too many open files"},
    {CODE_ACCESS_DENIED, "ACCESS_DENIED", "access denied"},
    {CODE_INVALID_HANDLE, "INVALID_HANDLE", "invalid file handle"},
    {CODE_FILE_IN_USE, "FILE_IN_USE", "the file is in use"},
    {CODE_DISK_FULL, "DISK_FULL", "disk full"},
    {CODE_FILE_NOT_BOUND, "FILE_NOT_BOUND", "file not bound to a name"},
    {CODE_FILE_NOT_OPEN, "FILE_NOT_OPEN", "file not open"},
    {CODE_NOT_OPEN_FOR_READING, "NOT_OPEN_FOR_READING", "file not open for reading"},
    {CODE_NOT_OPEN_FOR_WRITING, "NOT_OPEN_FOR_WRITING", "file not open for writing"},
    {CODE_NOT_A_NUMBER, "NOT_A_NUMBER", "a header count is not a number"},
    {CODE_WRITE_PROTECTED, "WRITE_PROTECTED", "write-protected medium"},
    {151, "UNIT_NOT_RECOGNISED", "unit not recognised"},
    {CODE_DRIVE_NOT_READY, "DRIVE_NOT_READY", "drive not ready"},
    {153, "COMMAND_NOT_RECOGNISED", "command not recognised"},
    {154, "DATA_ERROR", "data error"},
    {155, "BAD_REQUEST_LENGTH", "bad request length"},
    {156, "SEEK_ERROR", "seek error"},
    {157, "MEDIUM_NOT_RECOGNISED", "medium type not recognised"},
    {158, "SECTOR_NOT_FOUND", "sector not found"},
    {159, "OUT_OF_PAPER", "printer out of paper"},
    {160, "WRITE_FAULT", "write fault"},
    {161, "READ_FAULT", "read fault"},
    {CODE_GENERAL_FAILURE, "GENERAL_FAILURE", "general failure"},
    // Device error numbers 13 to 31 have no name of their own.
    {163, "DEVICE_ERROR_13", "device failure"},
    {164, "DEVICE_ERROR_14", "device failure"},
    {165, "DEVICE_ERROR_15", "device failure"},
    {166, "DEVICE_ERROR_16", "device failure"},
    {167, "DEVICE_ERROR_17", "device failure"},
    {168, "DEVICE_ERROR_18", "device failure"},
    {169, "DEVICE_ERROR_19", "device failure"},
    {170, "DEVICE_ERROR_20", "device failure"},
    {171, "DEVICE_ERROR_21", "device failure"},
    {172, "DEVICE_ERROR_22", "device failure"},
    {173, "DEVICE_ERROR_23", "device failure"},
    {174, "DEVICE_ERROR_24", "device failure"},
    {175, "DEVICE_ERROR_25", "device failure"},
    {176, "DEVICE_ERROR_26", "device failure"},
    {177, "DEVICE_ERROR_27", "device failure"},
    {178, "DEVICE_ERROR_28", "device failure"},
    {179, "DEVICE_ERROR_29", "device failure"},
    {180, "DEVICE_ERROR_30", "device failure"},
    {CODE_DEVICE_LAST, "DEVICE_ERROR_31", "device failure"},
    {CODE_PICTURE_TOO_LARGE, "PICTURE_TOO_LARGE", "the picture does not fit the grid"},
};

// What a code the table does not hold is: a system's error number passed on.
constexpr const char* SYSTEM_CODE_WORDS = "the system's own error number";

// The table's entry for a code, or null when the code is none of the program's.
static constexpr const ProgramCode* findCode(int code) {
    for (const ProgramCode& entry : PROGRAM_CODES) {
        if (entry.code == code) return &entry;
    }
    return nullptr;
}

// The words for any code: the table's, or those for a system's number.
static constexpr const char* codeWords(int code) {
    const ProgramCode* entry = findCode(code);
    return entry != nullptr ? entry->words : SYSTEM_CODE_WORDS;
}

// The program's own codes as a set of bits, one for each value 0 to 255 (every code is below
// 256), made from the table when compiling: the program tests a code against it and so carries
// neither the table's names nor its words, whose pointers the loader would have to relocate at
// every start.
struct OwnCodeBits {
    std::uint64_t bits[4];
};

static constexpr OwnCodeBits makeOwnCodeBits() {
    OwnCodeBits set{};
    for (const ProgramCode& entry : PROGRAM_CODES) {
        set.bits[entry.code >> 6] |= std::uint64_t{1} << (entry.code & 63U);
    }
    return set;
}

constexpr OwnCodeBits OWN_CODE_BITS = makeOwnCodeBits();

// Whether a value is one of the program's own codes.
static constexpr bool isOwnCode(int value) {
    return value >= 0 && value < 256 &&
           ((OWN_CODE_BITS.bits[value >> 6] >> (static_cast<unsigned>(value) & 63U)) & 1U) != 0;
}

// The code for a system's error number that the system's table does not list. The stop message
// and the exit status show only its low 8 bits, so it passes on as it is unless those would read
// as a complete run (0), a user break (255) or one of the program's own codes, or unless it does
// not fit the pending code's 16 bits; then it is 162 (general failure).
static constexpr int unlistedErrorCode(unsigned long error) {
    unsigned long shown = error & 0xFFU;
    if (error > 0xFFFFU || shown == 0 || shown == USER_BREAK_STATUS ||
        isOwnCode(static_cast<int>(shown))) {
        return CODE_GENERAL_FAILURE;
    }
    return static_cast<int>(error);
}

}  // namespace platform
