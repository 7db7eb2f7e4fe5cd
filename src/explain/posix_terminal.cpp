// Standard output on POSIX: bytes pass unchanged, and a terminal shows the colours.
#include <unistd.h>

#include "explain/terminal.h"

namespace explain {

void writeStandardOutputAsBytes() {}

bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace explain
