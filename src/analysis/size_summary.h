// The size summary: the two numbers of the result line, from the first slots of the size table.
#pragma once

#include <cstdint>

#include "analysis/figure_walk.h"

namespace analysis {

struct SizeSummary {
    std::uint16_t positiveCount;  // positive sizes among slots 1 to rowCount
    std::uint16_t repeatBase;     // positiveCount - 1 at the last slot whose size recurs; else 0
};

// Counts the positive sizes in slots 1 to rowCount and, for each, looks for the same size in a
// later slot up to columnCount. The bounds are the picture's counts, not the number of figures.
SizeSummary summarizeSizes(const SizeTable& table, std::uint16_t rowCount,
                           std::uint16_t columnCount);

}  // namespace analysis
