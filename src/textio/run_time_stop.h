// How a run ends: the check after each input/output statement, the outcome it leads to, and
// the stop message and exit status that outcome stands for.
#pragma once

#include <cstdint>

#include "textio/text_file.h"

namespace textio {

enum RunEnd : std::uint8_t { RUN_COMPLETE = 0, RUN_STOPPED, RUN_BROKEN };

// How a run ended: complete, stopped by a failure at a check, or broken off by the user.
struct RunOutcome {
    RunEnd end;
    std::uint16_t code;      // RUN_STOPPED: the failure's code
    std::uint32_t location;  // RUN_STOPPED: the check that found it
};

// The check when it has something to do: tells the observer and ends the run if need be.
bool checkIoSlowPath(TextIo& io, std::uint32_t location, RunOutcome& outcome);

// True when nothing is pending, so that the run goes on. Otherwise false, with the outcome the
// run ends with: the user break first, else the stop with the pending code at this location.
// Inline, since it follows every picture cell.
inline bool checkIo(TextIo& io, std::uint32_t location, RunOutcome& outcome) {
    if (!wantsAttention(io)) return true;
    return checkIoSlowPath(io, location, outcome);
}

// The interrupt key, where the process is not ended at once: the run ends at its next check.
// Safe inside a signal handler and from another thread.
void requestUserBreak(TextIo& io);

// From now on the observer hears each check and each number read (null: nobody does). A check
// then always takes its slow path, which tells the observer.
void watchIo(TextIo& io, const IoObserver* observer);

// "Runtime error CCC at HHHH:LLLL." and CR LF: the code's low 8 bits as three decimal digits
// and the location as two groups of four upper-case hexadecimal digits.
constexpr int STOP_MESSAGE_LENGTH = 33;
struct StopMessage {
    char text[STOP_MESSAGE_LENGTH + 1];
};
StopMessage formatStopMessage(std::uint16_t code, std::uint32_t location);

// The exit status for the outcome: 0, the code's low 8 bits, or 255.
int exitStatus(const RunOutcome& outcome);

}  // namespace textio
