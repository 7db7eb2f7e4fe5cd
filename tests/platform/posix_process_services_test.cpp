// The POSIX console, process end and user break, in child processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/program_codes.h"
#include "platform/system_services.h"

namespace {

const platform::ProcessServices& SYSTEM = platform::systemProcessServices();

// Runs the body in a child whose standard output is a pipe; gives back what came through it
// and the child's wait status.
std::string inChild(void (*body)(), int* status) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "<no pipe>";
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        body();
        _exit(77);
    }
    close(pipeEnds[1]);
    std::string out;
    char chunk[256];
    for (ssize_t got; (got = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) {
        out.append(chunk, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    waitpid(child, status, 0);
    return out;
}

void writeThenEnd() {
    SYSTEM.writeConsole(SYSTEM.context, "stop\r\n", 6);
    SYSTEM.endProcess(SYSTEM.context, 300);
}

// The handler gets the context it was given.
void breakHandlerEnds(void* status) { _exit(*static_cast<int*>(status)); }
int breakStatus = 254;

void catchThenInterrupt() {
    SYSTEM.catchUserBreak(SYSTEM.context, breakHandlerEnds, &breakStatus);
    raise(SIGINT);
}

// A handler that returns still ends the process with 255.
void breakHandlerReturns(void* /*context*/) {}

void catchThenInterruptReturning() {
    SYSTEM.catchUserBreak(SYSTEM.context, breakHandlerReturns, nullptr);
    raise(SIGINT);
    _exit(3);
}

void prepareThenSignals() {
    SYSTEM.prepare(SYSTEM.context);
    raise(SIGPIPE);
    raise(SIGXFSZ);
    _exit(3);
}

TEST(PosixProcessServices, ConsoleEndAndSignals) {
    int status = 0;
    EXPECT_EQ(inChild(writeThenEnd, &status), "stop\r\n");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 300 & 0xFF);

    EXPECT_EQ(inChild(catchThenInterrupt, &status), "");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 254);

    inChild(catchThenInterruptReturning, &status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), platform::USER_BREAK_STATUS);

    // A broken pipe and a file beyond the size limit are ignored, to come back as write
    // failures instead.
    inChild(prepareThenSignals, &status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

// Readying the process tells which standard streams were closed, once, and fills them: the child
// writes what it was told on its standard output, and whether each stream is open after.
void closeThenPrepare(int closing) {
    for (int fd = 0; fd < 3; ++fd) {
        if ((closing & (1 << fd)) != 0 && fd != STDOUT_FILENO) close(fd);
    }
    unsigned first = SYSTEM.prepare(SYSTEM.context);
    unsigned again = SYSTEM.prepare(SYSTEM.context);
    std::string told = std::to_string(first) + " " + std::to_string(again);
    for (int fd = 0; fd < 3; ++fd) told += fcntl(fd, F_GETFD) >= 0 ? " open" : " closed";
    (void)write(STDOUT_FILENO, told.data(), told.size());
    _exit(0);
}

template <int CLOSING>
void closeThenPrepareBody() {
    closeThenPrepare(CLOSING);
}

TEST(PosixProcessServices, ClosedStandardStreamsFoundOnce) {
    int status = 0;
    EXPECT_EQ(inChild(closeThenPrepareBody<0>, &status), "0 0 open open open");
    EXPECT_EQ(inChild(closeThenPrepareBody<1>, &status), "1 0 open open open");
    EXPECT_EQ(inChild(closeThenPrepareBody<4>, &status), "4 0 open open open");
    EXPECT_EQ(inChild(closeThenPrepareBody<5>, &status), "5 0 open open open");
    EXPECT_EQ(platform::closedStream(0) | platform::closedStream(2), 5U);
}

}  // namespace
