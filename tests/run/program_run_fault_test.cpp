// Every file call of a whole run failed in turn, with every kind of failure: the run must stop
// at the check that follows that call with the call's code, print exactly the stop message and
// leave test.res as far as it had got. What each failure must give is read off the clean run's
// log, which holds its calls and its checks in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/program_codes.h"
#include "support/fake_environment.h"

namespace {

using support::CallRecord;
using support::FileCall;

constexpr const char* OLD_RESULT = "old result";

struct Scenario {
    const char* name;
    std::string picture;
    bool resultIsDevice;
};

std::string checkerboard(int rows, int columns) {
    std::string picture = std::to_string(rows) + " " + std::to_string(columns) + " \r\n";
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) picture += (r + c) % 2 == 0 ? '#' : ' ';
    }
    return picture;
}

const Scenario SCENARIOS[] = {
    // Each of the four reading operations of the header meets the end of the data.
    {"emptyPicture", "", false},
    {"smallPicture", "3 3 \r\n # ### # ", false},
    // 3372 bytes: the header in the first fill, the cells in it and 26 more.
    {"severalFills", checkerboard(58, 58), false},
    {"deviceResult", "3 3 \r\n # ### # ", true},
};

struct Outcome {
    int status;
    std::string message;
    std::string result;
};

bool sameCall(const CallRecord& a, const CallRecord& b) {
    return a.kind == b.kind && a.name == b.name && a.handle == b.handle && a.size == b.size &&
           a.location == b.location;
}

// What the run must come to when the file call at clean[at] fails with the code, or is cut
// short by shortBy bytes.
Outcome expected(const Scenario& s, const std::vector<CallRecord>& clean,
                 const std::string& cleanResult, std::size_t at, int code, int shortBy) {
    const CallRecord& failing = clean[at];
    bool created = false;
    std::size_t sent = 0;  // bytes that reached test.res before the failing call
    for (std::size_t i = 0; i < at; ++i) {
        if (clean[i].name != "test.res") continue;
        if (clean[i].kind == FileCall::CREATE_OR_TRUNCATE) created = true;
        if (clean[i].kind == FileCall::WRITE_ONCE)
            sent += static_cast<std::size_t>(clean[i].transferred);
    }
    const std::string before = s.resultIsDevice ? "" : OLD_RESULT;
    std::string result = created ? cleanResult.substr(0, sent) : before;
    if (shortBy != 0) {
        std::size_t taken = static_cast<std::size_t>(std::max(0, failing.size - shortBy));
        result += cleanResult.substr(sent, taken);
        // A device that takes fewer bytes causes no failure, and nor does an empty write.
        if (s.resultIsDevice || taken == static_cast<std::size_t>(failing.size)) {
            return Outcome{
                0, "", result + cleanResult.substr(sent + static_cast<std::size_t>(failing.size))};
        }
        code = platform::CODE_DISK_FULL;
    }
    auto check = std::find_if(clean.begin() + static_cast<std::ptrdiff_t>(at), clean.end(),
                              [](const CallRecord& r) { return r.kind == FileCall::CHECK; });
    if (check == clean.end()) return Outcome{-1, "no check after the call", ""};
    return Outcome{
        code & 0xFF,
        textio::formatStopMessage(static_cast<std::uint16_t>(code), check->location).text, result};
}

class ProgramRunFaults : public support::FakeEnvironment {
protected:
    void prepare(const Scenario& s) {
        startOver();
        textio::watchIo(io, fs.checkLog());
        fs.files["test.dat"].bytes = s.picture;
        fs.files["test.res"].isDevice = s.resultIsDevice;
        fs.files["test.res"].bytes = s.resultIsDevice ? "" : OLD_RESULT;
    }
};

TEST_F(ProgramRunFaults, EveryCallFailedInTurn) {
    struct ErrorClass {
        const char* name;
        int code;
        int shortBy;
    };
    const ErrorClass classes[] = {
        {"missingFile", platform::CODE_FILE_NOT_FOUND, 0},
        {"accessDenied", platform::CODE_ACCESS_DENIED, 0},
        {"badHandle", platform::CODE_INVALID_HANDLE, 0},
        {"diskFull", platform::CODE_DISK_FULL, 0},
        {"driveNotReady", platform::CODE_DRIVE_NOT_READY, 0},
        {"unlistedErrno", 77, 0},
        {"shortWrite", 0, 2},
    };
    int trials = 0;
    for (const Scenario& s : SCENARIOS) {
        SCOPED_TRACE(s.name);
        prepare(s);
        support::ProcessEnd clean = runProgram();
        ASSERT_EQ(clean.status, 0);
        ASSERT_EQ(clean.console, "");
        const std::string cleanResult = fs.contents("test.res");
        const std::vector<CallRecord> calls = fs.log;

        for (const ErrorClass& e : classes) {
            int callNumber = 0;
            int writeNumber = 0;
            for (std::size_t at = 0; at < calls.size(); ++at) {
                const CallRecord& call = calls[at];
                if (call.kind == FileCall::CHECK) continue;
                ++callNumber;
                bool isWrite = call.kind == FileCall::WRITE_ONCE;
                writeNumber += isWrite;
                if (e.shortBy != 0 && !isWrite) continue;
                SCOPED_TRACE(std::string(e.name) + ", call " + std::to_string(callNumber) +
                             ", kind " + std::to_string(static_cast<int>(call.kind)) + " on " +
                             call.name);
                prepare(s);
                fs.fault = e.shortBy != 0 ? support::FaultPlan{FileCall::WRITE_ONCE, writeNumber, 0,
                                                               false, e.shortBy}
                                          : support::FaultPlan{FileCall::ANY, callNumber, e.code};
                support::ProcessEnd end = runProgram();
                Outcome want = expected(s, calls, cleanResult, at, e.code, e.shortBy);
                ++trials;
                EXPECT_EQ(fs.faultsFired, 1);
                EXPECT_TRUE(end.ended);
                EXPECT_EQ(end.status, want.status);
                EXPECT_EQ(end.console, want.message);
                EXPECT_EQ(fs.contents("test.res"), want.result);
                // Up to the failing call, the run did what the clean run did.
                ASSERT_GT(fs.log.size(), at);
                for (std::size_t i = 0; i < at; ++i) EXPECT_TRUE(sameCall(fs.log[i], calls[i]));
                EXPECT_EQ(fs.log[at].kind, call.kind);
                EXPECT_EQ(fs.log[at].name, call.name);
            }
        }
    }
    std::printf("calls failed in turn: %d\n", trials);
}

}  // namespace
