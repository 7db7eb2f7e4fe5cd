// The program's run: load the picture from test.dat, trace it, write the result line to
// test.res. It reaches the system only through the services it is given and ends as a value,
// which the caller turns into the stop message and exit status.
#pragma once

#include <cstdint>

#include "analysis/figure_walk.h"
#include "analysis/grid.h"
#include "analysis/size_summary.h"
#include "platform/file_services.h"
#include "textio/run_time_stop.h"
#include "textio/text_file.h"

namespace analysis {

// Everything one run keeps.
struct RunState {
    Grid grid;
    Figures figures;
    std::uint16_t rowCount;
    std::uint16_t columnCount;
    textio::TextIo io;
    textio::TextFile pictureFile;
    textio::TextFile resultFile;
};

constexpr const char* PICTURE_NAME = "test.dat";
constexpr const char* RESULT_NAME = "test.res";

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

// The state at the start of a run: all zero, both files unbound and reaching the system through
// the services.
void resetRun(RunState& run, const platform::FileServices& services);

// resetRun on a state known to be all zero already, as a static one is when the process starts:
// only the services are put in.
void startRun(RunState& run, const platform::FileServices& services);

// Reads the picture file called name into the grid exactly as the run reads test.dat (header,
// refusal of a picture beyond the grid, cells), without creating test.res. False, with the
// outcome, at the first failed check; the picture file is then left open.
bool loadPicture(RunState& run, const char* name, textio::RunOutcome& outcome);

// Scans the loaded picture, walks its figures and sums up their sizes.
SizeSummary tracePicture(RunState& run);

// tracePicture, telling the observer of every step of the walk.
SizeSummary tracePictureWatched(RunState& run, const WalkObserver& observer);

// The whole run over test.dat and test.res: complete with the result line written, or stopped
// at the first failed check, after which it does nothing more.
textio::RunOutcome runProgram(RunState& run);

}  // namespace analysis
