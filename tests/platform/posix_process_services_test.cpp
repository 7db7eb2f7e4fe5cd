// The POSIX console, process end and user break, in child processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/process_services.h"

namespace {

using platform::POSIX_PROCESS_SERVICES;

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
    POSIX_PROCESS_SERVICES.writeConsole("stop\r\n", 6);
    POSIX_PROCESS_SERVICES.endProcess(300);
}

void breakHandlerEnds() { _exit(255); }

void catchThenInterrupt() {
    POSIX_PROCESS_SERVICES.catchUserBreak(breakHandlerEnds);
    raise(SIGINT);
}

void catchThenBrokenPipe() {
    POSIX_PROCESS_SERVICES.catchUserBreak(breakHandlerEnds);
    raise(SIGPIPE);
    _exit(3);
}

TEST(PosixProcessServices, ConsoleEndAndSignals) {
    int status = 0;
    EXPECT_EQ(inChild(writeThenEnd, &status), "stop\r\n");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 300 & 0xFF);

    EXPECT_EQ(inChild(catchThenInterrupt, &status), "");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);

    // A broken pipe is ignored, to come back as a write failure instead.
    inChild(catchThenBrokenPipe, &status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

}  // namespace
