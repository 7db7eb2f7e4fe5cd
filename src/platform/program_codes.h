// The program's codes: what a failure is reported as, in the stop message and the exit status.
// Every layer names them from here.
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

// Whether a system's error number equals a code that means something of its own to the program,
// so that passing it through would misreport the failure.
constexpr bool isOwnCode(int value) {
    return value == CODE_PATH_NOT_FOUND || value == CODE_FILE_IN_USE ||
           (value >= CODE_DISK_FULL && value <= CODE_NOT_A_NUMBER) ||
           (value >= CODE_DEVICE_FIRST && value <= CODE_DEVICE_LAST);
}

}  // namespace platform
