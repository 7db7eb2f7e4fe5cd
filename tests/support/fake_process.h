// Console, process end and user break for tests: the end of the "process" returns to the test.
#pragma once

#include <csetjmp>
#include <string>

#include "platform/process_services.h"

namespace support {

struct ProcessEnd {
    bool ended = false;  // false when the body returned without ending the process
    int status = -1;
    std::string console;
};

// Its process end jumps back into run(), so the code under test must hold nothing that needs
// destroying on the way (the program holds only plain records).
class FakeProcess {
public:
    FakeProcess();
    FakeProcess(const FakeProcess&) = delete;
    FakeProcess& operator=(const FakeProcess&) = delete;

    const platform::ProcessServices& services() const { return services_; }

    // The standard streams the caller left closed, as readying the process finds them
    // (platform::closedStream).
    unsigned closedStreams = 0;

    // Runs body(context) until it ends the process and tells how it ended.
    ProcessEnd run(void (*body)(void* context), void* context);
    // The interrupt key: runs what the program arranged for it, if anything.
    void pressBreak();

    void writeConsole(const char* bytes, int count) {
        console_.append(bytes, static_cast<std::size_t>(count));
    }
    [[noreturn]] void endProcess(int status);
    void catchUserBreak(void (*onBreak)(void*), void* context) {
        onBreak_ = onBreak;
        breakContext_ = context;
    }

private:
    std::string console_;
    int status_ = -1;
    bool running_ = false;
    std::jmp_buf processEnd_;
    void (*onBreak_)(void*) = nullptr;
    void* breakContext_ = nullptr;
    platform::ProcessServices services_;
};

}  // namespace support
