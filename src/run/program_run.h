// The program's run: load the picture from test.dat, trace it, write the result line to
// test.res. It reaches the system only through the services it is given and ends as a value,
// which the caller turns into the stop message and exit status.
#pragma once

#include <cstdint>

#include "analysis/figure_walk.h"
#include "analysis/grid.h"
#include "analysis/size_summary.h"
#include "textio/run_time_stop.h"
#include "textio/text_file.h"

namespace program {

// Everything one run keeps. The files point at io, so a state is never copied: a copy's files
// would belong to the original's run.
struct RunState {
    RunState() = default;
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    analysis::Grid grid;
    analysis::Figures figures;
    std::uint16_t rowCount;
    std::uint16_t columnCount;
    analysis::SizeSummary summary;  // the sizes summed up, once the walk is done
    textio::TextIo io;
    textio::TextFile pictureFile;
    textio::TextFile resultFile;
};

// Who follows a run from outside; any may be null, and the program passes none.
struct RunObservers {
    const analysis::WalkObserver* walk;
    const textio::IoObserver* io;
    const analysis::SummaryObserver* summary;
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

// Makes the state all zero again, as a static one is when the process starts.
void resetRun(RunState& run);

// Points a state that is all zero at the file services, with both files of the run unbound.
void attachServices(RunState& run, const platform::FileServices& services);

// The whole run over test.dat and test.res, on a state that attachServices has readied:
// complete with the result line written, or stopped at the first failed check, after which it
// does nothing more.
textio::RunOutcome runProgram(RunState& run, const RunObservers* observers);

}  // namespace program
