// A fixture that starts each test from a run's zero state, over a fresh fake system: its files
// and its process.
#pragma once

#include <gtest/gtest.h>

#include "support/fake_run.h"
#include "support/fake_system.h"

namespace support {

class FakeEnvironment : public ::testing::Test {
protected:
    void SetUp() override { startOver(); }
    // For one case of a table: zero state and an empty file system again.
    void startOver();
    // A fresh unbound file of the run.
    textio::TextFile newFile();
    // The whole program on what fs holds now.
    ProcessEnd runProgram() { return runWholeProgram(run, process, fs.services()).process; }

    FakeSystem fs;
    FakeProcess& process = fs.process;
    program::RunState run{};
    textio::TextIo& io = run.io;
};

}  // namespace support
