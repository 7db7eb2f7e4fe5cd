// Console, process end and user break over POSIX.
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/process_services.h"

namespace platform {
namespace {

void (*volatile breakHandler)() = nullptr;

void writeConsole(const char* bytes, int count) {
    while (count > 0) {
        ssize_t put = ::write(STDOUT_FILENO, bytes, static_cast<size_t>(count));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        bytes += put;
        count -= static_cast<int>(put);
    }
}

// _exit, not exit: nothing of the C library's own clean-up is wanted, and it is safe inside the
// interrupt handler.
void endProcess(int status) { ::_exit(status); }

void onInterrupt(int /*signal*/) {
    if (breakHandler != nullptr) breakHandler();
    ::_exit(255);
}

void catchUserBreak(void (*onBreak)()) {
    breakHandler = onBreak;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace

const ProcessServices POSIX_PROCESS_SERVICES = {writeConsole, endProcess, catchUserBreak};

}  // namespace platform
