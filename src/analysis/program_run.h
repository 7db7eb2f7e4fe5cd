// The program's whole run and the state it keeps from start to exit.
#pragma once

#include <cstdint>

#include "analysis/figure_walk.h"
#include "analysis/grid.h"
#include "textio/text_file.h"

namespace analysis {

// Everything the run keeps; all zero at start.
struct RunState {
    Grid grid;
    Figures figures;
    std::uint16_t rowCount;
    std::uint16_t columnCount;
    textio::TextFile pictureFile;
    textio::TextFile resultFile;
};

extern RunState runState;

// The code that refuses a header announcing a cell outside the 60 x 60 grid.
constexpr std::uint16_t PICTURE_TOO_LARGE = 201;

// Where each check of the run stands, as shown in the stop message.
enum CheckLocation : std::uint32_t {
    AFTER_OPEN_PICTURE = 0x00010003,
    AFTER_OPEN_RESULT = 0x00010004,
    AFTER_HEADER_NUMBERS = 0x00010005,
    AFTER_HEADER_END = 0x00010006,
    AFTER_PICTURE_CELL = 0x00010007,
    AFTER_RESULT_LINE = 0x0001000A,
    AFTER_CLOSE_PICTURE = 0x0001000B,
    AFTER_CLOSE_RESULT = 0x0001000C,
};

// Reads "test.dat", writes "test.res" and ends the process: status 0 after a complete run, or
// the stop message and the failure's code at the first failed check.
[[noreturn]] void runProgram();

}  // namespace analysis
