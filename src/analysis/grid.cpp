// Cell access with the storage's bounds kept, and the clearing after a picture.
#include "analysis/grid.h"

#include <algorithm>

namespace analysis {
namespace {

bool isStored(std::uint32_t row, std::uint32_t column) {
    return row >= 1 && row <= Grid::LAST_ROW && column >= 1 && column <= Grid::LAST_COLUMN;
}

}  // namespace

bool isFilled(const Grid& grid, std::uint32_t row, std::uint32_t column) {
    return isStored(row, column) && grid.cells[row][column] == CELL_FILLED;
}

void setCell(Grid& grid, std::uint32_t row, std::uint32_t column, CellValue value) {
    if (!isStored(row, column)) return;
    if (value == CELL_FILLED && (row > MAX_ROWS || column > MAX_COLUMNS)) return;
    grid.cells[row][column] = value;
}

void clearPicture(Grid& grid, std::uint32_t rows, std::uint32_t columns) {
    if (rows == 0 || columns == 0) return;
    // The border row and column beyond the counts, without letting the largest count wrap.
    const std::uint32_t lastRow = rows >= Grid::LAST_ROW ? Grid::LAST_ROW : rows + 1;
    const std::uint32_t lastColumn = columns >= Grid::LAST_COLUMN ? Grid::LAST_COLUMN : columns + 1;
    for (std::uint32_t row = 1; row <= lastRow; ++row) {
        std::fill_n(&grid.cells[row][1], lastColumn, CELL_EMPTY);
    }
}

}  // namespace analysis
