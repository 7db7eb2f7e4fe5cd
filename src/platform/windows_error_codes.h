// How the system's GetLastError numbers become the program's codes.
#pragma once

#include "platform/call_result.h"

namespace platform {

// The program's code for a Windows error number: the system's own file errors 2 to 6 as they
// are, the device errors 19 to 31 as 150 + (n - 19), a full disk as 101, a name that cannot be
// resolved (a link loop) as 3; any other number as platform::unlistedErrorCode says.
int windowsErrorCode(unsigned long error);

// A failed call's result: the number's code and the number itself.
inline CallResult windowsFailure(unsigned long error) {
    return {windowsErrorCode(error), static_cast<int>(error)};
}

}  // namespace platform
