// The fake environment fixture.
#include "support/fake_environment.h"

#include "analysis/program_run.h"
#include "textio/run_time_stop.h"
#include "textio/text_file.h"

namespace support {

void resetProgramState() {
    analysis::runState = {};
    textio::pendingIoError = 0;
}

void FakeEnvironment::SetUp() {
    resetProgramState();
    textio::fileServices = FakeFileSystem::services();
    textio::processServices = FakeProcess::services();
}

void FakeEnvironment::startOver() {
    resetProgramState();
    fs.reset();
}

void FakeEnvironment::TearDown() {
    textio::fileServices = nullptr;
    textio::processServices = nullptr;
}

}  // namespace support
