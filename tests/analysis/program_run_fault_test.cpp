// Every file call of a whole run failed in turn, with every kind of failure: the run must stop
// at the check after that call with the call's code, print exactly the stop message and leave
// test.res as far as it had got.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/program_run.h"
#include "support/fake_environment.h"

namespace {

using support::FileCall;

constexpr const char* OLD_RESULT = "old result";

struct Scenario {
    const char* name;
    std::string picture;
    bool resultIsDevice;
    std::string line;  // the clean run's result line
    // The check that follows each read request of the clean run, in order.
    std::vector<std::uint32_t> readChecks;
};

std::string checkerboard(int rows, int columns) {
    std::string picture = std::to_string(rows) + " " + std::to_string(columns) + " \r\n";
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) picture += (r + c) % 2 == 0 ? '#' : ' ';
    }
    return picture;
}

std::vector<Scenario> scenarios() {
    using analysis::AFTER_HEADER_END;
    using analysis::AFTER_HEADER_NUMBERS;
    using analysis::AFTER_PICTURE_CELL;
    // Each of the four reading operations of the header meets the end of the data.
    Scenario empty{
        "emptyPicture",
        "",
        false,
        "0 0\r\n",
        {AFTER_HEADER_NUMBERS, AFTER_HEADER_NUMBERS, AFTER_HEADER_END, AFTER_HEADER_END}};
    Scenario small{"smallPicture", "3 3 \r\n # ### # ", false, "3 2\r\n", {AFTER_HEADER_NUMBERS}};
    // 3372 bytes: the header in the first fill, the cells in it and 26 more.
    Scenario large{"severalFills", checkerboard(58, 58), false, "58 2\r\n", {AFTER_HEADER_NUMBERS}};
    large.readChecks.insert(large.readChecks.end(), 26, AFTER_PICTURE_CELL);
    Scenario device = small;
    device.name = "deviceResult";
    device.resultIsDevice = true;
    return {empty, small, large, device};
}

struct Outcome {
    int status;
    std::string message;
    std::string result;
};

std::string stopMessage(int code, std::uint32_t location) {
    char text[64];
    std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", code & 0xFF,
                  location >> 16, location & 0xFFFF);
    return text;
}

// What the run must come to when the call logged as `call` fails; `reads` and `writes` count
// the read and write calls up to and including it.
Outcome expected(const Scenario& s, const std::string& call, int reads, int writes, int code,
                 int shortBy) {
    const std::string before = s.resultIsDevice ? "" : OLD_RESULT;
    auto stop = [&](std::uint32_t location, const std::string& result) {
        return Outcome{code & 0xFF, stopMessage(code, location), result};
    };
    if (call.rfind("open", 0) == 0) return stop(analysis::AFTER_OPEN_PICTURE, before);
    if (call.rfind("create", 0) == 0) return stop(analysis::AFTER_OPEN_RESULT, before);
    if (call.rfind("isDevice", 0) == 0) return stop(analysis::AFTER_OPEN_RESULT, "");
    if (call.rfind("read", 0) == 0)
        return stop(s.readChecks.at(static_cast<std::size_t>(reads - 1)), "");
    if (call.rfind("write", 0) == 0) {
        // A device takes its line at the line end and once more, empty, at the close.
        bool atLineEnd = s.resultIsDevice && writes == 1;
        std::uint32_t location =
            atLineEnd ? analysis::AFTER_RESULT_LINE : analysis::AFTER_CLOSE_RESULT;
        std::string sent = s.resultIsDevice && !atLineEnd ? s.line : "";
        if (shortBy == 0) return stop(location, sent);
        std::string taken =
            s.line.substr(0, s.line.size() - std::min(s.line.size(), std::size_t(shortBy)));
        if (s.resultIsDevice) return Outcome{0, "", atLineEnd ? taken : s.line};
        code = 101;
        return stop(location, taken);
    }
    if (call == "release 3") {
        return stop(analysis::AFTER_CLOSE_PICTURE, s.resultIsDevice ? s.line : "");
    }
    return stop(analysis::AFTER_CLOSE_RESULT, s.line);
}

class ProgramRunFaults : public support::FakeEnvironment {
protected:
    void prepare(const Scenario& s) {
        startOver();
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
        {"missingFile", 2, 0}, {"accessDenied", 5, 0},    {"badHandle", 6, 0},
        {"diskFull", 101, 0},  {"driveNotReady", 152, 0}, {"unlistedErrno", 77, 0},
        {"shortWrite", 0, 2},
    };
    int trials = 0;
    for (const Scenario& s : scenarios()) {
        SCOPED_TRACE(s.name);
        prepare(s);
        support::ProcessEnd clean = process.run(analysis::runProgram);
        ASSERT_EQ(clean.status, 0);
        ASSERT_EQ(clean.console, "");
        ASSERT_EQ(fs.contents("test.res"), s.line);
        const std::vector<std::string> calls = fs.log;

        for (const ErrorClass& e : classes) {
            int reads = 0;
            int writes = 0;
            for (std::size_t k = 1; k <= calls.size(); ++k) {
                const std::string& call = calls[k - 1];
                reads += call.rfind("read", 0) == 0;
                bool isWrite = call.rfind("write", 0) == 0;
                writes += isWrite;
                if (e.shortBy != 0 && !isWrite) continue;
                SCOPED_TRACE(std::string(e.name) + ", call " + std::to_string(k) + ": " + call);
                prepare(s);
                fs.fault =
                    e.shortBy != 0
                        ? support::FaultPlan{FileCall::WRITE_ONCE, writes, 0, false, e.shortBy}
                        : support::FaultPlan{FileCall::ANY, static_cast<int>(k), e.code};
                support::ProcessEnd end = process.run(analysis::runProgram);
                Outcome want = expected(s, call, reads, writes, e.code, e.shortBy);
                ++trials;
                EXPECT_EQ(fs.faultsFired, 1);
                EXPECT_TRUE(end.ended);
                EXPECT_EQ(end.status, want.status);
                EXPECT_EQ(end.console, want.message);
                EXPECT_EQ(fs.contents("test.res"), want.result);
                // The calls up to the failing one are those of the clean run.
                ASSERT_GE(fs.log.size(), k);
                EXPECT_EQ(fs.log[k - 1], call);
            }
        }
    }
    std::printf("calls failed in turn: %d\n", trials);
}

}  // namespace
