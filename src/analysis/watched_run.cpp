// Tracing a loaded picture with a walk observer: for programs that show the walk. Kept apart
// from the run, so that the program carries none of it.
#include "analysis/program_run.h"

namespace analysis {

SizeSummary tracePictureWatched(RunState& run, const WalkObserver& observer) {
    traceFiguresWatched(run.grid, run.figures, run.rowCount, run.columnCount, observer);
    return summarizeSizes(run.figures.sizeTable, run.rowCount, run.columnCount);
}

}  // namespace analysis
