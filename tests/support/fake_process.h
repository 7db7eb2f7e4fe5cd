// Console, process end and user break for tests: the end of the "process" returns to the test.
#pragma once

#include <string>

#include "platform/process_services.h"

namespace support {

struct ProcessEnd {
    bool ended = false;  // false when the body returned without ending the process
    int status = -1;
    std::string console;
};

// The newest FakeProcess is the one behind services(). Its process end jumps back into run(), so
// the code under test must hold nothing that needs destroying on the way (the program holds
// only plain records).
class FakeProcess {
public:
    FakeProcess();
    ~FakeProcess();
    FakeProcess(const FakeProcess&) = delete;
    FakeProcess& operator=(const FakeProcess&) = delete;

    static const platform::ProcessServices* services();

    // Runs body until it ends the process and tells how it ended.
    ProcessEnd run(void (*body)());
    // The interrupt key: runs what the program arranged for it, if anything.
    void pressBreak();

    bool breakCaught() const { return onBreak_ != nullptr; }

    // Entry points for the services table.
    void writeConsole(const char* bytes, int count) {
        console_.append(bytes, static_cast<std::size_t>(count));
    }
    [[noreturn]] void endProcess(int status);
    void catchUserBreak(void (*onBreak)()) { onBreak_ = onBreak; }

private:
    std::string console_;
    int status_ = -1;
    bool running_ = false;
    void (*onBreak_)() = nullptr;
    FakeProcess* previous_;
};

}  // namespace support
