// Fuzzes figures-explain against the run itself: on any picture, with any fill size and any one
// failed read, the explained outcome (exit status, stop message, test.res) must be the run's.
//
// Input: three control bytes, then the picture. Control: the most bytes one read delivers (0:
// 128), the number of the read to fail (0: none) and the code it fails with.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "explain/explanation.h"
#include "run/program_run.h"
#include "support/fake_file_system.h"
#include "support/fake_run.h"

namespace {

program::RunState state;

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        __builtin_trap();
    }
}

void prepare(support::FakeFileSystem& fs, const char* name, const std::string& picture,
             int readChunk, int failedRead, int code) {
    fs.files[name].bytes = picture;
    fs.readChunk = readChunk;
    if (failedRead != 0) fs.fault = {support::FileCall::READ_SOME, failedRead, code, false, 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    int readChunk = data[0] % 129;
    int failedRead = data[1] % 8;
    int code = data[2] == 0 ? 1 : data[2];
    std::string picture(reinterpret_cast<const char*>(data + 3), size - 3);

    support::FakeFileSystem runFs;
    support::FakeProcess process;
    program::resetRun(state);
    prepare(runFs, program::PICTURE_NAME, picture, readChunk, failedRead, code);
    support::ProcessEnd end = support::runWholeProgram(state, process, runFs.services()).process;

    support::FakeFileSystem explainFs;
    prepare(explainFs, "picture", picture, readChunk, failedRead, code);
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
    return 0;
}
