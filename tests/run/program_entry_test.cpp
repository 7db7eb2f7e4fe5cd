// The process end that a run's outcome asks for: the stop message and the exit status.
#include "run/program_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/program_codes.h"
#include "support/fake_environment.h"

namespace {

class ProcessEnd : public support::FakeEnvironment {};

struct Stop {
    const platform::ProcessServices* process;
    textio::RunOutcome outcome;
};

void endAsTheOutcomeSays(void* context) {
    auto& stop = *static_cast<Stop*>(context);
    program::endProcess(*stop.process, stop.outcome);
}

TEST_F(ProcessEnd, MessageAndStatus) {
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
        EXPECT_EQ(textio::formatStopMessage(c.code, c.location).text, c.message);
        Stop stop{&process.services(), {textio::RUN_STOPPED, c.code, c.location}};
        EXPECT_EQ(textio::exitStatus(stop.outcome), c.status);
        support::ProcessEnd end = process.run(endAsTheOutcomeSays, &stop);
        EXPECT_TRUE(end.ended);
        EXPECT_EQ(end.console, c.message);
        EXPECT_EQ(end.status, c.status);
    }
}

TEST_F(ProcessEnd, CompleteAndBrokenRunsEndSilently) {
    const textio::RunOutcome outcomes[] = {
        {textio::RUN_COMPLETE, 0, 0},
        {textio::RUN_BROKEN, platform::USER_BREAK_STATUS, 0x00010007}};
    const int statuses[] = {0, 255};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Stop stop{&process.services(), outcomes[i]};
        support::ProcessEnd end = process.run(endAsTheOutcomeSays, &stop);
        EXPECT_TRUE(end.ended);
        EXPECT_EQ(end.status, statuses[i]);
        EXPECT_EQ(end.console, "");
    }
}

}  // namespace
