// The run-time stop: message, exit status and user break.
#include "textio/run_time_stop.h"

namespace textio {

std::uint16_t pendingIoError = 0;
const platform::ProcessServices* processServices = nullptr;

namespace {

constexpr std::uint16_t USER_BREAK_STATUS = 255;

void putHex(char* into, std::uint32_t value) {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    for (int i = 3; i >= 0; --i) {
        into[i] = DIGITS[value & 0xFU];
        value >>= 4;
    }
}

void onUserBreak() { exitProgram(USER_BREAK_STATUS); }

}  // namespace

void checkIo(std::uint32_t location) {
    if (pendingIoError != 0) stopWithRuntimeError(pendingIoError, location);
}

void stopWithRuntimeError(std::uint16_t code, std::uint32_t location) {
    char message[] = "Runtime error 000 at 0000:0000.\r\n";
    unsigned shown = code & 0xFFU;
    message[14] = static_cast<char>('0' + shown / 100);
    message[15] = static_cast<char>('0' + shown / 10 % 10);
    message[16] = static_cast<char>('0' + shown % 10);
    putHex(message + 21, location >> 16);
    putHex(message + 26, location & 0xFFFFU);
    processServices->writeConsole(message, static_cast<int>(sizeof message - 1));
    exitProgram(code);
}

void exitProgram(std::uint16_t code) {
    processServices->endProcess(code & 0xFF);
    // The service does not return; should a broken one do so, nothing may run on.
    __builtin_trap();
}

void catchUserBreak() { processServices->catchUserBreak(onUserBreak); }

}  // namespace textio
