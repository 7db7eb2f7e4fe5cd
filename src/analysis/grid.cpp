// Cell access with the storage's bounds kept.
#include "analysis/grid.h"

namespace analysis {
namespace {

// Both calls first test the position against the storage's bounds: outside them a read answers
// false and a write does nothing.
constexpr std::uint32_t LAST_ROW = MAX_ROWS + Grid::BORDER;
constexpr std::uint32_t LAST_COLUMN = MAX_COLUMNS + Grid::BORDER;

bool isStored(std::uint32_t row, std::uint32_t column) {
    // Index 0 is refused although the array has it; the last row kept is 60 + 2 = 62.
    return row >= 1 && row <= LAST_ROW && column >= 1 && column <= LAST_COLUMN;
}

}  // namespace

bool isFilled(const Grid& grid, std::uint32_t row, std::uint32_t column) {
    return isStored(row, column) && grid.cells[row][column] == CELL_FILLED;
}

void setCell(Grid& grid, std::uint32_t row, std::uint32_t column, CellValue value) {
    if (isStored(row, column)) grid.cells[row][column] = value;
}

}  // namespace analysis
