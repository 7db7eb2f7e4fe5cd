// The figure walk and the scan that starts it. An observer, when there is one, hears each step;
// the program passes none, and each hook then costs one predictable branch.
#include "analysis/figure_walk.h"

namespace analysis {
namespace {

class Walker {
public:
    Walker(Grid& onGrid, Figures& into, const WalkObserver* heardBy)
        : grid(onGrid), figures(into), walk(into.walk), observer(heardBy) {}

    void scan(std::uint16_t rowCount, std::uint16_t columnCount) {
        for (std::uint32_t row = 1; row <= rowCount; ++row) {
            for (std::uint32_t column = 1; column <= columnCount; ++column) {
                if (isFilled(grid, row, column)) {
                    walkFrom(static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column));
                }
            }
        }
    }

private:
    // Traces the figure whose first cell (row, column) is filled and nothing before it in
    // row-major order is: numbers it, marks the cells its path reaches and stores its size,
    // which counts the first cell, each upward step and each restart beside the first cell (not
    // the cells).
    void walkFrom(std::uint16_t row, std::uint16_t column) {
        ++figures.figureCount;
        if (observer != nullptr && observer->figureStarted != nullptr) {
            observer->figureStarted(observer->context, figures.figureCount, row, column);
        }
        walk.figureSize = 1;
        setCell(grid, row, column, CELL_VISITED);
        tellMarked(row, column);
        bool onPath = isFilled(grid, row + 1U, column);
        walk.cursorRow = row;
        walk.cursorColumn = column;
        bool fromFirstCell = true;
        for (;;) {
            if (onPath) followPath(!fromFirstCell);
            // While the first cell's right-hand neighbour is still filled, the walk starts again
            // beside the first cell, moving by lastStep untested; this may happen more than once.
            if (!isFilled(grid, row, column + 1U)) break;
            walk.cursorRow = row;
            walk.cursorColumn = column;
            ++walk.figureSize;
            if (figures.lastStep != STEP_NONE) stepOn();
            tell(MOVE_RESTART);
            if (figures.lastStep != STEP_NONE) mark();
            fromFirstCell = false;
            onPath = turnDownOrRight();
            if (!onPath) break;
        }
        storeSize(figures.sizeTable, figures.figureCount,
                  static_cast<std::int16_t>(walk.figureSize));
        if (observer != nullptr && observer->figureSized != nullptr) {
            observer->figureSized(observer->context, figures.figureCount, walk.figureSize);
        }
    }

    void tellMarked(std::uint16_t row, std::uint16_t column) const {
        if (observer != nullptr && observer->cellMarked != nullptr) {
            observer->cellMarked(observer->context, row, column);
        }
    }

    void mark() const {
        setCell(grid, walk.cursorRow, walk.cursorColumn, CELL_VISITED);
        tellMarked(walk.cursorRow, walk.cursorColumn);
    }

    void tell(WalkMove move) const {
        if (observer != nullptr && observer->moved != nullptr) {
            observer->moved(observer->context, move, figures.lastStep, walk.cursorRow,
                            walk.cursorColumn, walk.figureSize);
        }
    }

    // Moves by the latest down or right step without testing the cell moved onto.
    void stepOn() {
        if (figures.lastStep == STEP_DOWN) ++walk.cursorRow;
        if (figures.lastStep == STEP_RIGHT) ++walk.cursorColumn;
    }

    // Turns down or right onto a filled neighbour, preferring down; false when neither is filled.
    bool turnDownOrRight() {
        if (isFilled(grid, walk.cursorRow + 1U, walk.cursorColumn)) {
            figures.lastStep = STEP_DOWN;
            return true;
        }
        if (isFilled(grid, walk.cursorRow, walk.cursorColumn + 1U)) {
            figures.lastStep = STEP_RIGHT;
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
                tell(!tested                         ? MOVE_WITHOUT_LOOKING
                     : figures.lastStep == STEP_DOWN ? MOVE_DOWN
                                                     : MOVE_RIGHT);
                tested = true;
            }
            mark();
            if (turnDownOrRight()) {
                advance = true;
            } else if (walk.cursorRow > 1 &&
                       isFilled(grid, walk.cursorRow - 1U, walk.cursorColumn)) {
                // An upward step leaves lastStep alone: only down and right steps are remembered.
                --walk.cursorRow;
                ++walk.figureSize;
                tell(MOVE_UP);
                advance = false;
            } else {
                return;
            }
        }
    }

    Grid& grid;
    Figures& figures;
    FigureWalk& walk;
    const WalkObserver* observer;
};

}  // namespace

void storeSize(SizeTable& table, std::uint32_t figure, std::int16_t size) {
    if (figure >= 1 && figure <= MAX_FIGURES) table.slots[figure] = size;
}

std::int16_t sizeAt(const SizeTable& table, std::uint32_t slot) {
    if (slot < 1 || slot > MAX_FIGURES) return 0;
    return table.slots[slot];
}

void traceFigures(Grid& grid, Figures& figures, std::uint16_t rowCount, std::uint16_t columnCount,
                  const WalkObserver* observer) {
    Walker(grid, figures, observer).scan(rowCount, columnCount);
}

}  // namespace analysis
