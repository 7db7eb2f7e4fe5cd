// How the system's errno values become the program's codes.
#pragma once

#include "platform/call_result.h"

namespace platform {

// The program's code for an errno: the errors a caller can act on have codes of their own, and
// any other errno is as platform::unlistedErrorCode says (an errno whose low 8 bits read as one
// of the program's own codes becomes 162, general failure, so that it cannot pose as one). When
// creating a file, a missing entry can only be a missing folder on the way to it.
int posixErrorCode(int error, bool creating = false);

// A failed call's result: the errno's code and the errno itself.
inline CallResult posixFailure(int error, bool creating = false) {
    return {posixErrorCode(error, creating), error};
}

}  // namespace platform
