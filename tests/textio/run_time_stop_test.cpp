// The stop message, the exit status and the user break.
#include "textio/run_time_stop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/fake_environment.h"

namespace {

class RunTimeStop : public support::FakeEnvironment {};

std::uint16_t stopCode;
std::uint32_t stopLocation;

void stopWithChosenFailure() { textio::stopWithRuntimeError(stopCode, stopLocation); }

TEST_F(RunTimeStop, MessageAndStatus) {
    struct Case {
        std::uint16_t code;
        std::uint32_t location;
        std::string message;
        int status;
    };
    const Case cases[] = {
        {2, 0x00010003, "Runtime error 002 at 0001:0003.\r\n", 2},
        {5, 0x00010004, "Runtime error 005 at 0001:0004.\r\n", 5},
        {101, 0x0001000C, "Runtime error 101 at 0001:000C.\r\n", 101},
        {106, 0x00010005, "Runtime error 106 at 0001:0005.\r\n", 106},
        {201, 0xABCDEF09, "Runtime error 201 at ABCD:EF09.\r\n", 201},
        // Only the low 8 bits show and leave the process.
        {300, 0, "Runtime error 044 at 0000:0000.\r\n", 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        stopCode = c.code;
        stopLocation = c.location;
        support::ProcessEnd end = process.run(stopWithChosenFailure);
        EXPECT_TRUE(end.ended);
        EXPECT_EQ(end.console, c.message);
        EXPECT_EQ(end.status, c.status);
    }
}

void checkAtLocation() { textio::checkIo(0x0001000B); }

TEST_F(RunTimeStop, CheckReturnsOnlyWhenNothingIsPending) {
    support::ProcessEnd clean = process.run(checkAtLocation);
    EXPECT_FALSE(clean.ended);
    EXPECT_EQ(clean.console, "");

    textio::pendingIoError = 103;
    support::ProcessEnd stopped = process.run(checkAtLocation);
    EXPECT_TRUE(stopped.ended);
    EXPECT_EQ(stopped.console, "Runtime error 103 at 0001:000B.\r\n");
    EXPECT_EQ(stopped.status, 103);
}

void exitWithZero() { textio::exitProgram(0); }

TEST_F(RunTimeStop, ExitSaysNothing) {
    support::ProcessEnd end = process.run(exitWithZero);
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.console, "");
}

support::FakeProcess* breakTarget;
void catchThenBreak() {
    textio::catchUserBreak();
    breakTarget->pressBreak();
}

TEST_F(RunTimeStop, UserBreakEndsWith255AndNoMessage) {
    breakTarget = &process;
    support::ProcessEnd end = process.run(catchThenBreak);
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.status, 255);
    EXPECT_EQ(end.console, "");
}

}  // namespace
