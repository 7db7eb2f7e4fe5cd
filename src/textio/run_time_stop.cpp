// The check, the outcome of a run, the stop message and the exit status.
#include "textio/run_time_stop.h"

#include "platform/program_codes.h"

namespace textio {
namespace {

// Fills the four places from the last one back, lowest four bits first, so 0x000A becomes 000A.
// Higher bits are dropped and no terminator is written.
void putHex(char* into, std::uint32_t value) {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    for (int i = 3; i >= 0; --i) {
        into[i] = DIGITS[value & 0xFU];
        value >>= 4;
    }
}

}  // namespace

bool checkIoSlowPath(TextIo& io, std::uint32_t location, RunOutcome& outcome) {
    if (io.observer != nullptr && io.observer->checked != nullptr) {
        io.observer->checked(io.observer->context, location);
    }
    // Tested before the pending failure, so a run with both ends as broken, with 255 and no stop
    // message.
    if (io.userBreak.load()) {
        outcome = RunOutcome{RUN_BROKEN, platform::USER_BREAK_STATUS, location};
        return false;
    }
    if (io.pendingIoError == 0) return true;
    outcome = RunOutcome{RUN_STOPPED, io.pendingIoError, location};
    return false;
}

void requestUserBreak(TextIo& io) {
    io.userBreak.store(true);
    // checkIo tests this flag alone; without it the break would go unseen until a failure or an
    // observer raised it.
    io.attention.store(true);
}

void watchIo(TextIo& io, const IoObserver* observer) {
    io.observer = observer;
    // A null observer leaves the flag as it is, since a failure or a break may have raised it.
    if (observer != nullptr) io.attention.store(true, std::memory_order_relaxed);
}

StopMessage formatStopMessage(std::uint16_t code, std::uint32_t location) {
    StopMessage message = {"Runtime error 000 at 0000:0000.\r\n"};
    unsigned shown = code & 0xFFU;
    message.text[14] = static_cast<char>('0' + shown / 100);
    message.text[15] = static_cast<char>('0' + shown / 10 % 10);
    message.text[16] = static_cast<char>('0' + shown % 10);
    // Location 0x00010003 reads 0001:0003; the offsets hit the template's zeros and leave its
    // colon at 25 in place.
    putHex(message.text + 21, location >> 16);
    putHex(message.text + 26, location & 0xFFFFU);
    return message;
}

int exitStatus(const RunOutcome& outcome) {
    switch (outcome.end) {
        case RUN_COMPLETE:
            return 0;
        case RUN_BROKEN:
            return platform::USER_BREAK_STATUS;
        case RUN_STOPPED:
            break;
    }
    return outcome.code & 0xFF;
}

}  // namespace textio
