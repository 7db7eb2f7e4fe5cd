// The fake process.
#include "support/fake_process.h"

#include <cstdlib>

namespace support {
namespace {

FakeProcess& self(void* context) { return *static_cast<FakeProcess*>(context); }

// An in-memory process has no handles or signals to make sound; it tells the streams a test
// has closed, this once.
unsigned prepareCall(void* context) {
    unsigned closed = self(context).closedStreams;
    self(context).closedStreams = 0;
    return closed;
}
void writeConsoleCall(void* context, const char* bytes, int count) {
    self(context).writeConsole(bytes, count);
}
void endProcessCall(void* context, int status) { self(context).endProcess(status); }
void catchUserBreakCall(void* context, void (*onBreak)(void*), void* breakContext) {
    self(context).catchUserBreak(onBreak, breakContext);
}

}  // namespace

FakeProcess::FakeProcess()
    : services_{this, prepareCall, writeConsoleCall, endProcessCall, catchUserBreakCall} {}

ProcessEnd FakeProcess::run(void (*body)(void*), void* context) {
    console_.clear();
    status_ = -1;
    running_ = true;
    volatile bool ended = true;
    if (setjmp(processEnd_) == 0) {
        body(context);
        ended = false;
    }
    running_ = false;
    return ProcessEnd{ended, status_, console_};
}

void FakeProcess::pressBreak() {
    if (onBreak_ != nullptr) onBreak_(breakContext_);
}

void FakeProcess::endProcess(int status) {
    // A process end outside run() has nowhere to return to.
    if (!running_) std::abort();
    status_ = status;
    std::longjmp(processEnd_, 1);
}

}  // namespace support
