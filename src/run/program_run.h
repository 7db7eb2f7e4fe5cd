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

// The phases of a run, in the order it begins them; a stopped run begins none after the one it
// stopped in. Each phase but the tracing ends at a check of its own (run/check_places.h).
enum class RunPhase : std::uint8_t {
    OPENING_PICTURE,
    CREATING_RESULT,
    READING_COUNTS,
    ENDING_HEADER,  // the byte after the counts discarded, the rest of their line skipped
    LOADING_CELLS,
    TRACING,  // the walks and the summary
    WRITING_RESULT,
    CLOSING_PICTURE,
    CLOSING_RESULT,
};

// Hears what the run decides, for tools that follow it: each phase as it begins, and what the
// run made of the picture's bytes, which the reader alone cannot tell. Any entry may be null.
struct RunObserver {
    void* context;
    void (*phaseBegun)(void* context, RunPhase phase);
    // The counts as the run keeps them, their low 16 bits, once their check has passed: the
    // picture is rows x columns cells.
    void (*countsTaken)(void* context, std::uint16_t rows, std::uint16_t columns);
    // The byte the reader has just given, right after the second count, thrown away.
    void (*byteDiscarded)(void* context, unsigned char byte);
    // Every cell read and checked: the grid as loaded, before any walk marks it.
    void (*cellsLoaded)(void* context, const analysis::Grid& grid);
    // The walks done and their sizes summed up.
    void (*figuresSummed)(void* context, std::uint16_t figureCount,
                          const analysis::SizeSummary& summary);
};

// Who follows a run from outside; any may be null, and the program passes none.
struct RunObservers {
    const analysis::WalkObserver* walk;
    const textio::IoObserver* io;
    const analysis::SummaryObserver* summary;
    const RunObserver* run;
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

// Makes the state all zero again, as a static one is when the process starts, given that it
// was all zero when its last run began (a new state, or one reset since): of the grid, only the
// cells that run's counts let it set are cleared. A state that is not static must be made all
// zero where it is made (RunState{}, or make_unique): one left as the stack or the heap had it
// is not made whole by this.
void resetRun(RunState& run);

// Points a state that is all zero at the file services, with both files of the run unbound.
void attachServices(RunState& run, const platform::FileServices& services);

// The whole run over test.dat and test.res, on a state that attachServices has readied:
// complete with the result line written, or stopped at the first failed check, after which it
// does nothing more.
textio::RunOutcome runProgram(RunState& run, const RunObservers* observers);

}  // namespace program
