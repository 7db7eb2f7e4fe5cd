// Console, process end and user break over POSIX.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/break_slot.h"
#include "platform/posix_retry.h"
#include "platform/program_codes.h"
#include "platform/system_services.h"

namespace platform {
namespace {

BreakSlot slot;

// A standard descriptor that the caller left closed gets the null device, so that neither of
// the program's files can take its number and the stop message never lands in test.res. One
// poll that waits for nothing tells which of the three are closed. Each opening takes the lowest
// free number, which is the closed one, since the closed lower ones are filled first.
unsigned fillStandardDescriptors() {
    struct pollfd standard[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    if (retried([&] { return ::poll(standard, 3, 0); }) < 0) return 0;
    unsigned closed = 0;
    for (const struct pollfd& entry : standard) {
        if ((entry.revents & POLLNVAL) == 0) continue;
        closed |= closedStream(entry.fd);
        int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != entry.fd) {
            ::dup2(opened, entry.fd);
            ::close(opened);
        }
    }
    return closed;
}

void ignoreSignal(int signal) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(signal, &ignore, nullptr);
}

unsigned prepare(void* /*context*/) {
    unsigned closed = fillStandardDescriptors();
    // A broken pipe and a file beyond the size limit are ordinary write failures, not signals.
    ignoreSignal(SIGPIPE);
    ignoreSignal(SIGXFSZ);
    return closed;
}

void writeConsole(void* /*context*/, const char* bytes, int count) {
    while (count > 0) {
        ssize_t put =
            retried([&] { return ::write(STDOUT_FILENO, bytes, static_cast<size_t>(count)); });
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A caller's non-blocking output that is full for now: the message is the run's only
            // report, so wait until it can take more.
            struct pollfd output = {STDOUT_FILENO, POLLOUT, 0};
            if (retried([&] { return ::poll(&output, 1, -1); }) < 0) return;
            continue;
        }
        if (put <= 0) return;
        bytes += put;
        count -= static_cast<int>(put);
    }
}

// _exit, not exit: nothing of the C library's own clean-up is wanted, and it is safe inside the
// interrupt handler.
void endProcess(void* /*context*/, int status) { ::_exit(status); }

void onInterrupt(int /*signal*/) {
    slot.run();
    ::_exit(USER_BREAK_STATUS);
}

void catchUserBreak(void* /*context*/, void (*onBreak)(void*), void* onBreakContext) {
    slot.set(onBreak, onBreakContext);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    // A parent may have blocked the interrupt key before starting the program.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    ::sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
}

const ProcessServices POSIX_PROCESS_SERVICES = {nullptr, prepare, writeConsole, endProcess,
                                                catchUserBreak};

}  // namespace

BreakSlot& breakSlot() { return slot; }

const ProcessServices& systemProcessServices() { return POSIX_PROCESS_SERVICES; }

}  // namespace platform
