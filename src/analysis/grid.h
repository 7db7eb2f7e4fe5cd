// The picture's grid of cells.
#pragma once

#include <cstdint>

namespace analysis {

constexpr std::uint16_t MAX_ROWS = 60;
constexpr std::uint16_t MAX_COLUMNS = 60;

enum CellValue : std::uint16_t { CELL_EMPTY = 0, CELL_FILLED = 1, CELL_VISITED = 2 };

// Rows and columns are numbered from 1. The walk looks up to two rows below and two columns
// right of the picture and marks up to one beyond it, so the storage keeps that border too.
struct Grid {
    static constexpr int BORDER = 2;
    std::uint16_t cells[MAX_ROWS + BORDER + 1][MAX_COLUMNS + BORDER + 1];
};

// Whether the cell is CELL_FILLED; a cell outside the storage never is.
bool isFilled(const Grid& grid, std::uint32_t row, std::uint32_t column);

// Sets the cell; a cell outside the storage is left alone, since it can never be filled.
void setCell(Grid& grid, std::uint32_t row, std::uint32_t column, CellValue value);

}  // namespace analysis
