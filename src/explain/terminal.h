// Standard output as figures-explain writes to it, one file per platform
// (posix_terminal.cpp, windows_terminal.cpp).
#pragma once

namespace explain {

// Makes standard output take the report's bytes as they are, with no line-end translation.
void writeStandardOutputAsBytes();

// Whether standard output is a terminal that shows the report's colours. A console that shows
// them only when asked is asked here, and given its own settings back when the program ends.
bool standardOutputIsTerminal();

}  // namespace explain
