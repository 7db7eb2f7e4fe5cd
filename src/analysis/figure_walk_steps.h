// The steps of the walk and the scan, once for both builds: Walker<false> is the program's, with
// no trace of an observer, and Walker<true> tells one of each step. Only figure_walk.cpp and
// watched_trace.cpp include this.
#pragma once

#include "analysis/figure_walk.h"

namespace analysis {

template <bool WATCHED>
class Walker {
public:
    Walker(Grid& grid, Figures& figures, const WalkObserver* observer)
        : grid_(grid), figures_(figures), walk_(figures.walk), observer_(observer) {}

    // Scans the picture in row-major order and walks from every cell still filled when reached.
    void scan(std::uint16_t rowCount, std::uint16_t columnCount) {
        for (std::uint32_t row = 1; row <= rowCount; ++row) {
            for (std::uint32_t column = 1; column <= columnCount; ++column) {
                if (isFilled(grid_, row, column)) {
                    walkFrom(static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column));
                }
            }
        }
    }

    void walkFrom(std::uint16_t row, std::uint16_t column) {
        ++figures_.figureCount;
        if (WATCHED && observer_->figureStarted != nullptr) {
            observer_->figureStarted(observer_->context, figures_.figureCount, row, column);
        }
        walk_.figureSize = 1;
        setCell(grid_, row, column, CELL_VISITED);
        tellMarked(row, column);
        bool onPath = isFilled(grid_, row + 1U, column);
        walk_.cursorRow = row;
        walk_.cursorColumn = column;
        bool fromFirstCell = true;
        for (;;) {
            if (onPath) followPath(!fromFirstCell);
            // While the first cell's right-hand neighbour is still filled, the walk starts again
            // beside the first cell, moving by lastStep untested; this may happen more than once.
            if (!isFilled(grid_, row, column + 1U)) break;
            walk_.cursorRow = row;
            walk_.cursorColumn = column;
            ++walk_.figureSize;
            if (figures_.lastStep != STEP_NONE) stepOn();
            tell(MOVE_RESTART);
            if (figures_.lastStep != STEP_NONE) mark();
            fromFirstCell = false;
            onPath = turnDownOrRight();
            if (!onPath) break;
        }
        storeSize(figures_.sizeTable, figures_.figureCount,
                  static_cast<std::int16_t>(walk_.figureSize));
        if (WATCHED && observer_->figureSized != nullptr) {
            observer_->figureSized(observer_->context, figures_.figureCount, walk_.figureSize);
        }
    }

private:
    void tellMarked(std::uint16_t row, std::uint16_t column) const {
        if (WATCHED && observer_->cellMarked != nullptr) {
            observer_->cellMarked(observer_->context, row, column);
        }
    }

    void mark() const {
        setCell(grid_, walk_.cursorRow, walk_.cursorColumn, CELL_VISITED);
        tellMarked(walk_.cursorRow, walk_.cursorColumn);
    }

    void tell(WalkMove move) const {
        if (WATCHED && observer_->moved != nullptr) {
            observer_->moved(observer_->context, move, figures_.lastStep, walk_.cursorRow,
                             walk_.cursorColumn);
        }
    }

    // Moves by the latest down or right step without testing the cell moved onto.
    void stepOn() {
        if (figures_.lastStep == STEP_DOWN) ++walk_.cursorRow;
        if (figures_.lastStep == STEP_RIGHT) ++walk_.cursorColumn;
    }

    // Turns down or right onto a filled neighbour, preferring down; false when neither is filled.
    bool turnDownOrRight() {
        if (isFilled(grid_, walk_.cursorRow + 1U, walk_.cursorColumn)) {
            figures_.lastStep = STEP_DOWN;
            return true;
        }
        if (isFilled(grid_, walk_.cursorRow, walk_.cursorColumn + 1U)) {
            figures_.lastStep = STEP_RIGHT;
            return true;
        }
        return false;
    }

    // Follows filled cells down, right and up until none of them goes on. The first move is
    // untested when the path starts from the first cell itself.
    void followPath(bool firstMoveTested) {
        bool advance = true;
        bool tested = firstMoveTested;
        for (;;) {
            if (advance) {
                stepOn();
                if (WATCHED) {
                    tell(!tested                          ? MOVE_UNTESTED
                         : figures_.lastStep == STEP_DOWN ? MOVE_DOWN
                                                          : MOVE_RIGHT);
                }
                tested = true;
            }
            mark();
            if (turnDownOrRight()) {
                advance = true;
            } else if (walk_.cursorRow > 1 &&
                       isFilled(grid_, walk_.cursorRow - 1U, walk_.cursorColumn)) {
                // An upward step leaves lastStep alone: only down and right steps are remembered.
                --walk_.cursorRow;
                ++walk_.figureSize;
                tell(MOVE_UP);
                advance = false;
            } else {
                return;
            }
        }
    }

    Grid& grid_;
    Figures& figures_;
    FigureWalk& walk_;
    const WalkObserver* observer_;
};

}  // namespace analysis
