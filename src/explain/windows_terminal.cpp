// Standard output on Windows: the C library's text mode would turn each LF into CR LF, and a
// console shows colours only in its virtual-terminal mode.
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "explain/terminal.h"

namespace explain {
namespace {

constexpr std::size_t OUTPUT_BUFFER_SIZE = 1 << 16;

HANDLE consoleOutput = INVALID_HANDLE_VALUE;
DWORD consoleModeBefore = 0;

void restoreConsoleMode() { (void)SetConsoleMode(consoleOutput, consoleModeBefore); }

}  // namespace

void writeStandardOutputAsBytes() {
    (void)_setmode(_fileno(stdout), _O_BINARY);
    // On a console the C library leaves standard output unbuffered and writes it byte by byte,
    // which splits each colour's escape sequence over many writes.
    (void)std::setvbuf(stdout, nullptr, _IOFBF, OUTPUT_BUFFER_SIZE);
}

bool standardOutputIsTerminal() {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // Only a console has a mode; a file or a pipe has none.
    if (output == INVALID_HANDLE_VALUE || output == nullptr || GetConsoleMode(output, &mode) == 0) {
        return false;
    }
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
    // An older console refuses the mode; it then gets the text without colour.
    if (SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) return false;
    if (consoleOutput == INVALID_HANDLE_VALUE) {
        consoleOutput = output;
        consoleModeBefore = mode;
        (void)std::atexit(restoreConsoleMode);
    }
    return true;
}

}  // namespace explain
