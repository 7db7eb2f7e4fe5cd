// What a call of a companion's system table gives back.
#pragma once

namespace platform {

// The program's code for the failure (0: the call did what it was asked), as the run would
// report it (platform/program_codes.h), and the system's own error number, whose words a report
// gives: the codes are fewer than the numbers (a missing folder on the way, a link loop and a
// name too long are all 3), and "not entered: Not a directory" needs the number. A refusal that
// a table makes of itself carries the number the system would give for it.
struct CallResult {
    int code = 0;
    int error = 0;
    [[nodiscard]] bool failed() const { return code != 0; }
};

}  // namespace platform
