// The picture's grid of cells.
#pragma once

#include <cstdint>

namespace analysis {

constexpr std::uint16_t MAX_ROWS = 60;
constexpr std::uint16_t MAX_COLUMNS = 60;

enum CellValue : std::uint16_t { CELL_EMPTY = 0, CELL_FILLED = 1, CELL_VISITED = 2 };

// Rows and columns are numbered from 1. The walk looks up to two rows below and two columns
// right of the picture and marks up to one beyond it, so the storage keeps that border too.
// No cell beyond row 60 or column 60 is ever filled: a walk that starts inside the 60 x 60
// never leaves the storage, and looks at its cells without bounds tests.
struct Grid {
    static constexpr int BORDER = 2;
    static constexpr std::uint32_t LAST_ROW = MAX_ROWS + BORDER;
    static constexpr std::uint32_t LAST_COLUMN = MAX_COLUMNS + BORDER;
    std::uint16_t cells[LAST_ROW + 1][LAST_COLUMN + 1];
};

// Whether the cell is CELL_FILLED; a cell outside the storage never is.
bool isFilled(const Grid& grid, std::uint32_t row, std::uint32_t column);

// Sets the cell; a cell outside the storage is left alone, since it can never be filled, and so
// is a cell beyond the 60 x 60 asked to be filled.
void setCell(Grid& grid, std::uint32_t row, std::uint32_t column, CellValue value);

// Sets count cells of a row of the 60 x 60, from column on, from the picture's bytes: a space
// is empty, any other byte filled. The caller keeps inside: row and column + count - 1 at most
// 60.
inline void loadCells(Grid& grid, std::uint32_t row, std::uint32_t column,
                      const unsigned char* bytes, std::uint32_t count) {
    std::uint16_t* cell = &grid.cells[row][column];
    for (std::uint32_t i = 0; i < count; ++i) {
        cell[i] = bytes[i] == ' ' ? CELL_EMPTY : CELL_FILLED;
    }
}

// Empties every cell that a picture of rows x columns and the walks over it can have set: its
// cells and the row and column beyond it that the walks mark, as far as the storage goes. The
// rest is left alone, to be empty already.
void clearPicture(Grid& grid, std::uint32_t rows, std::uint32_t columns);

}  // namespace analysis
