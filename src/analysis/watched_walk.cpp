// The walk and the scan with an observer told of every step. A unit of its own, so that a
// program that watches nothing carries none of it.
#include "analysis/figure_walk_steps.h"

namespace analysis {

void traceFiguresWatched(Grid& grid, Figures& figures, std::uint16_t rowCount,
                         std::uint16_t columnCount, const WalkObserver& observer) {
    Walker<true>(grid, figures, &observer).scan(rowCount, columnCount);
}

}  // namespace analysis
