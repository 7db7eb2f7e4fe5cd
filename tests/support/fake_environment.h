// A fixture that starts each test from the program's zero state, over a fresh fake file system
// and process.
#pragma once

#include <gtest/gtest.h>

#include "support/fake_file_system.h"
#include "support/fake_process.h"

namespace support {

// Zeroes every program-wide record, as at the start of a run.
void resetProgramState();

class FakeEnvironment : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // For one case of a table: zero state and an empty file system again.
    void startOver();

    FakeFileSystem fs;
    FakeProcess process;
};

}  // namespace support
