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
    program::exitWithOutcome(*stop.process, stop.outcome);
}

TEST_F(ProcessEnd, AsTheOutcomeSays) {
    // A stop writes its message (the text is the run-time stop's own) and ends with the code's
    // low 8 bits; a complete or broken run ends silently.
    const textio::RunOutcome outcomes[] = {
        {textio::RUN_STOPPED, 2, 0x00010003},
        {textio::RUN_STOPPED, 300, 0x0001000C},
        {textio::RUN_COMPLETE, 0, 0},
        {textio::RUN_BROKEN, platform::USER_BREAK_STATUS, 0x00010007},
    };
    const int statuses[] = {2, 44, 0, 255};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const textio::RunOutcome& outcome = outcomes[i];
        Stop stop{&process.services(), outcome};
        support::ProcessEnd end = process.run(endAsTheOutcomeSays, &stop);
        EXPECT_TRUE(end.ended);
        EXPECT_EQ(end.status, statuses[i]);
        std::string message = outcome.end == textio::RUN_STOPPED
                                  ? textio::formatStopMessage(outcome.code, outcome.location).text
                                  : "";
        EXPECT_EQ(end.console, message);
    }
}

}  // namespace
