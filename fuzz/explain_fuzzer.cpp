// Fuzzes figures-explain against the run itself: on any picture, with any fill size, any one
// failed read and a picture that may grow while it is read, the explained outcome (exit status,
// stop message, test.res) must be the run's, and a complete run's summary must be its result.
//
// Input: three control bytes, then the picture. Control: the most bytes one read delivers (0:
// 128); the number of the read to fail (low three bits, 0: none) and, in the top bit, whether
// each read first appends the code byte to the picture (64 times at most); the code a failed
// read gives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "explain/explanation.h"
#include "run/program_run.h"
#include "support/fake_run.h"
#include "support/fake_system.h"

namespace {

program::RunState state;

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        __builtin_trap();
    }
}

void prepare(support::FakeSystem& fs, const char* name, const std::string& picture, int readChunk,
             int failedRead, int code, bool grows) {
    fs.files[name].bytes = picture;
    fs.readChunk = readChunk;
    if (failedRead != 0) fs.fault = {support::FileCall::READ_SOME, failedRead, code, false, 0};
    if (grows) {
        // The picture changes under the run: each read finds one byte more at its end, up to a
        // limit, so that a run that reads to the end ends.
        fs.beforeCall = [&fs, name, code, limit = picture.size() + 64](support::FileCall call) {
            std::string& bytes = fs.files[name].bytes;
            if (call == support::FileCall::READ_SOME && bytes.size() < limit) {
                bytes += static_cast<char>(code);
            }
        };
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    int readChunk = data[0] % 129;
    int failedRead = data[1] % 8;
    bool grows = (data[1] & 0x80) != 0;
    int code = data[2] == 0 ? 1 : data[2];
    std::string picture(reinterpret_cast<const char*>(data + 3), size - 3);

    support::FakeSystem runFs;
    support::FakeProcess process;
    program::resetRun(state);
    prepare(runFs, program::PICTURE_NAME, picture, readChunk, failedRead, code, grows);
    support::ProcessEnd end = support::runWholeProgram(state, process, runFs.services()).process;

    support::FakeSystem explainFs;
    prepare(explainFs, "picture", picture, readChunk, failedRead, code, grows);
    explain::Explanation explanation = explain::explainPicture("picture", explainFs.services());
    const explain::Outcome& outcome = explanation.outcome;

    require(outcome.status == end.status, "the exit status differs");
    require(outcome.message.value_or("") == end.console, "the stop message differs");
    bool created = runFs.files.count(program::RESULT_NAME) != 0;
    require(outcome.result.has_value() == created, "test.res is created in one and not the other");
    if (created) {
        const std::string& bytes = runFs.files[program::RESULT_NAME].bytes;
        require(std::string(outcome.result->begin(), outcome.result->end()) == bytes,
                "test.res differs");
    }
    require(explainFs.files.count(program::RESULT_NAME) == 0, "the explanation created test.res");
    require(explainFs.isOpen(3) == false, "the explanation left the picture open");
    if (outcome.status == 0) {
        const analysis::SizeSummary& summary = explanation.summary;
        std::string line =
            std::to_string(summary.positiveCount) + " " +
            std::to_string(static_cast<std::uint16_t>(summary.positiveCount - summary.repeatBase)) +
            "\r\n";
        require(std::string(outcome.result->begin(), outcome.result->end()) == line,
                "the summary is not the result line");
        require(explanation.cells.empty() || explanation.figures.size() == explanation.figureCount,
                "a figure was not heard");
    }
    return 0;
}
