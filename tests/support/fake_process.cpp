// The fake process.
#include "support/fake_process.h"

#include <csetjmp>
#include <cstdlib>

namespace support {
namespace {

FakeProcess* active = nullptr;
std::jmp_buf processEnd;

void writeConsoleCall(const char* bytes, int count) { active->writeConsole(bytes, count); }
void endProcessCall(int status) { active->endProcess(status); }
void catchUserBreakCall(void (*onBreak)()) { active->catchUserBreak(onBreak); }

const platform::ProcessServices FAKE_PROCESS_SERVICES = {writeConsoleCall, endProcessCall,
                                                         catchUserBreakCall};

}  // namespace

FakeProcess::FakeProcess() : previous_(active) { active = this; }

FakeProcess::~FakeProcess() { active = previous_; }

const platform::ProcessServices* FakeProcess::services() { return &FAKE_PROCESS_SERVICES; }

ProcessEnd FakeProcess::run(void (*body)()) {
    console_.clear();
    status_ = -1;
    running_ = true;
    volatile bool ended = true;
    if (setjmp(processEnd) == 0) {
        body();
        ended = false;
    }
    running_ = false;
    return ProcessEnd{ended, status_, console_};
}

void FakeProcess::pressBreak() {
    if (onBreak_ != nullptr) onBreak_();
}

void FakeProcess::endProcess(int status) {
    // A process end outside run() has nowhere to return to.
    if (!running_) std::abort();
    status_ = status;
    std::longjmp(processEnd, 1);
}

}  // namespace support
