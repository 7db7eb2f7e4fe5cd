// Fuzzes the whole run over the in-memory file system: any picture, any fill size, any one
// failed call. The run must end with a well-formed result or stop message, agree with itself
// across fill sizes, and leave test.res only as a run may leave it.
//
// Input: four control bytes, then the picture. Control: the number of the call to fail (0:
// none), the code it fails with, the most bytes one read delivers (0: 128), and flags (bit 0:
// test.res is a device).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "run/program_run.h"
#include "support/fake_run.h"
#include "support/fake_system.h"

namespace {

constexpr const char* OLD_RESULT = "old";

struct Run {
    support::ProcessEnd end;
    std::string result;
    int faultsFired;
};

// The run's state, kept outside the stack as the program keeps it.
program::RunState state;

Run runOnce(const std::string& picture, const support::FaultPlan& fault, int readChunk,
            bool device) {
    support::FakeSystem fs;
    support::FakeProcess process;
    program::resetRun(state);
    fs.files["test.dat"].bytes = picture;
    fs.files["test.res"].bytes = device ? "" : OLD_RESULT;
    fs.files["test.res"].isDevice = device;
    fs.fault = fault;
    fs.readChunk = readChunk;
    Run run{support::runWholeProgram(state, process, fs.services()).process,
            fs.contents("test.res"), fs.faultsFired};
    return run;
}

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        __builtin_trap();
    }
}

// "<a> <b>\r\n" with 0 <= b <= a, and b >= 1 when a >= 1.
bool isResultLine(const std::string& line) {
    unsigned a = 0;
    unsigned b = 0;
    char tail[4] = {};
    if (std::sscanf(line.c_str(), "%5u %5u%3c", &a, &b, tail) != 3) return false;
    char again[32];
    std::snprintf(again, sizeof again, "%u %u\r\n", a, b);
    return line == again && b <= a && (a == 0 || b >= 1) && a <= analysis::MAX_FIGURES;
}

void checkRun(const Run& run, bool device) {
    const support::ProcessEnd& end = run.end;
    require(end.ended, "the run returned without ending the process");
    if (end.status == 0) {
        require(end.console.empty(), "a complete run printed something");
        if (!device) require(isResultLine(run.result), "a complete run left no result line");
        return;
    }
    unsigned code = 0;
    unsigned high = 0;
    unsigned low = 0;
    require(
        std::sscanf(end.console.c_str(), "Runtime error %3u at %4X:%4X.", &code, &high, &low) == 3,
        "the stop message is malformed");
    char again[64];
    std::snprintf(again, sizeof again, "Runtime error %03u at %04X:%04X.\r\n", code, high, low);
    require(end.console == again, "the stop message is not exact");
    require(static_cast<int>(code) == end.status, "the status is not the message's code");
    require(high == 1 && low >= 3 && low <= 0xC && low != 8 && low != 9, "unknown check location");
    if (device) return;
    if (low <= 4) {
        // Stopped at or before creating test.res: an old one stays, unless creating truncated it.
        require(run.result == OLD_RESULT || run.result.empty(),
                "test.res changed before it was created");
    } else if (low == 0xC) {
        // Closing test.res: the line reached it only if releasing was what failed.
        require(run.result.empty() || isResultLine(run.result), "test.res holds a broken line");
    } else {
        require(run.result.empty(), "test.res not empty after a stop");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const int failingCall = data[0];
    const int code = data[1] == 0 ? 5 : data[1];
    const int readChunk = data[2] % 129;
    const bool device = (data[3] & 1) != 0;
    const std::string picture(reinterpret_cast<const char*>(data + 4), size - 4);

    support::FaultPlan fault{support::FileCall::ANY, failingCall, code};
    Run run = runOnce(picture, fault, readChunk, device);
    checkRun(run, device);
    require(run.faultsFired == 0 || run.end.status != 0, "a failed call ended as a complete run");
    if (run.faultsFired == 0) {
        require(run.end.status == 0 || run.end.status == 106 || run.end.status == 201,
                "a stop without any failed call");
        // How the data arrives must not matter.
        Run whole = runOnce(picture, {}, 0, device);
        require(whole.end.status == run.end.status && whole.end.console == run.end.console &&
                    whole.result == run.result,
                "the result depends on the fill size");
    }
    return 0;
}
