// The figure walk and the scan that starts it, as the program runs them: nobody watches.
#include "analysis/figure_walk.h"

#include "analysis/figure_walk_steps.h"

namespace analysis {

void storeSize(SizeTable& table, std::uint32_t figure, std::int16_t size) {
    if (figure >= 1 && figure <= MAX_FIGURES) table.slots[figure] = size;
}

std::int16_t sizeAt(const SizeTable& table, std::uint32_t slot) {
    if (slot < 1 || slot > MAX_FIGURES) return 0;
    return table.slots[slot];
}

void traceFigures(Grid& grid, Figures& figures, std::uint16_t rowCount, std::uint16_t columnCount) {
    Walker<false>(grid, figures, nullptr).scan(rowCount, columnCount);
}

}  // namespace analysis
