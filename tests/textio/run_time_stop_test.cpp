// The check, the outcome, the stop message, the exit status and the user break.
#include "textio/run_time_stop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/program_codes.h"
#include "support/fake_environment.h"

namespace {

// Checks how a run ends, from a pending failure or user break through checkIo's outcome to the
// message and exit status. The message and status cases build their outcomes by hand; the others
// let checkIo fill one in from the state of io.
class RunTimeStop : public support::FakeEnvironment {};

TEST_F(RunTimeStop, MessageAndStatus) {
    struct Case {
        std::uint16_t code;
        std::uint32_t location;
        std::string message;
        int status;
    };
    // The code prints as three decimal digits, while the location splits into two 16-bit halves in
    // hex: 0x0001000C gives 0001:000C. Code 300 keeps 300 - 256 = 44.
    const Case cases[] = {
        {2, 0x00010003, "Runtime error 002 at 0001:0003.\r\n", 2},
        {101, 0x0001000C, "Runtime error 101 at 0001:000C.\r\n", 101},
        {201, 0xABCDEF09, "Runtime error 201 at ABCD:EF09.\r\n", 201},
        // Only the low 8 bits show and leave the process.
        {300, 0, "Runtime error 044 at 0000:0000.\r\n", 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(textio::formatStopMessage(c.code, c.location).text, c.message);
        EXPECT_EQ(textio::exitStatus({textio::RUN_STOPPED, c.code, c.location}), c.status);
    }
    EXPECT_EQ(textio::exitStatus({textio::RUN_COMPLETE, 0, 0}), 0);
    EXPECT_EQ(textio::exitStatus({textio::RUN_BROKEN, platform::USER_BREAK_STATUS, 0}), 255);
}

TEST_F(RunTimeStop, CheckGoesOnOnlyWhenNothingIsPending) {
    textio::RunOutcome outcome{};
    EXPECT_TRUE(textio::checkIo(io, 0x0001000B, outcome));
    EXPECT_EQ(outcome.end, textio::RUN_COMPLETE);

    // The same io passed the check above, so the recorded failure alone turns the answer to false.
    textio::failIo(io, platform::CODE_FILE_NOT_OPEN);
    EXPECT_FALSE(textio::checkIo(io, 0x0001000B, outcome));
    EXPECT_EQ(outcome.end, textio::RUN_STOPPED);
    EXPECT_EQ(outcome.code, platform::CODE_FILE_NOT_OPEN);
    EXPECT_EQ(outcome.location, 0x0001000Bu);
}

TEST_F(RunTimeStop, UserBreakOutranksAPendingFailure) {
    // The failure is recorded first, so the break has to win over a code that is already there.
    textio::failIo(io, 5);
    textio::requestUserBreak(io);
    textio::RunOutcome outcome{};
    EXPECT_FALSE(textio::checkIo(io, 0x00010007, outcome));
    EXPECT_EQ(outcome.end, textio::RUN_BROKEN);
    EXPECT_EQ(textio::exitStatus(outcome), platform::USER_BREAK_STATUS);
}

}  // namespace
