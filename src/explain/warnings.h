// Likely mistakes in a picture file, each with the bytes involved and the fix.
#pragma once

#include "explain/explanation.h"

namespace explain {

// Fills explanation.warnings from what the explanation has gathered.
void findWarnings(Explanation& explanation);

}  // namespace explain
