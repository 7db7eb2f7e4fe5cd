// The grid's storage: what may be filled, and what clearing after a picture empties.
#include "analysis/grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using analysis::CELL_EMPTY;
using analysis::CELL_FILLED;
using analysis::CELL_VISITED;
using analysis::Grid;

TEST(Grid, NothingBeyondTheSixtiesIsFilled) {
    // The walk reads cells without bounds tests on this promise.
    struct Case {
        std::uint32_t row;
        std::uint32_t column;
        analysis::CellValue value;
        std::uint16_t stored;  // what the cell holds after setCell
    };
    const Case cases[] = {
        {60, 60, CELL_FILLED, CELL_FILLED},   {61, 1, CELL_FILLED, CELL_EMPTY},
        {1, 61, CELL_FILLED, CELL_EMPTY},     {62, 62, CELL_FILLED, CELL_EMPTY},
        {61, 60, CELL_VISITED, CELL_VISITED}, {60, 61, CELL_VISITED, CELL_VISITED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        Grid grid{};
        analysis::setCell(grid, c.row, c.column, c.value);
        EXPECT_EQ(grid.cells[c.row][c.column], c.stored);
        EXPECT_EQ(analysis::isFilled(grid, c.row, c.column), c.stored == CELL_FILLED);
    }
    // Outside the storage nothing is stored and nothing reads as filled.
    Grid grid{};
    analysis::setCell(grid, 63, 1, CELL_VISITED);
    analysis::setCell(grid, 0, 1, CELL_FILLED);
    EXPECT_FALSE(analysis::isFilled(grid, 63, 1));
    EXPECT_FALSE(analysis::isFilled(grid, 0, 1));
    EXPECT_FALSE(analysis::isFilled(grid, 1, 65535));
    EXPECT_EQ(grid.cells[0][1], CELL_EMPTY);
}

TEST(Grid, ClearingEmptiesThePictureAndTheBorderItsWalksMark) {
    // Every cell set beforehand, also where no run could: each one a picture of these counts and
    // its walks can have set (its rows and columns and one beyond each, as far as the storage
    // goes) must be empty afterwards.
    struct Case {
        std::uint32_t rows;
        std::uint32_t columns;
    };
    const Case cases[] = {{1, 1},  {3, 5},   {58, 58},   {59, 60},   {60, 59},      {60, 60},
                          {61, 2}, {62, 62}, {65535, 1}, {1, 65535}, {65535, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
        Grid grid{};
        for (auto& row : grid.cells) {
            for (std::uint16_t& cell : row) cell = CELL_FILLED;
        }
        analysis::clearPicture(grid, c.rows, c.columns);
        const std::uint32_t lastRow = std::min(c.rows + 1, Grid::LAST_ROW);
        const std::uint32_t lastColumn = std::min(c.columns + 1, Grid::LAST_COLUMN);
        int left = 0;
        for (std::uint32_t row = 1; row <= lastRow; ++row) {
            for (std::uint32_t column = 1; column <= lastColumn; ++column) {
                if (grid.cells[row][column] != CELL_EMPTY) ++left;
            }
        }
        EXPECT_EQ(left, 0);
    }
}

}  // namespace
