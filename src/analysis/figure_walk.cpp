// The figure walk and the scan that starts it. An observer, when there is one, hears each step;
// the program passes none, and each hook then costs one predictable branch.
#include "analysis/figure_walk.h"

namespace analysis {
namespace {

class Walker {
public:
    Walker(Grid& onGrid, Figures& into, const WalkObserver* heardBy)
        : grid(onGrid),
          figures(into),
          observer(heardBy),
          figureCount(into.figureCount),
          lastStep(into.lastStep),
          cursorRow(into.walk.cursorRow),
          cursorColumn(into.walk.cursorColumn),
          figureSize(into.walk.figureSize) {}

    void scan(std::uint16_t rowCount, std::uint16_t columnCount) {
        // Nothing beyond the 60 x 60 is ever filled, so the scan can end there.
        const std::uint32_t lastRow = rowCount < MAX_ROWS ? rowCount : MAX_ROWS;
        const std::uint32_t lastColumn = columnCount < MAX_COLUMNS ? columnCount : MAX_COLUMNS;
        for (std::uint32_t row = 1; row <= lastRow; ++row) {
            for (std::uint32_t column = 1; column <= lastColumn; ++column) {
                if (filled(row, column)) walkFrom(row, column);
            }
        }
        // The walks work on copies of their state, which no store to a cell can touch; the run
        // keeps them once the scan is done.
        figures.figureCount = static_cast<std::uint16_t>(figureCount);
        figures.lastStep = lastStep;
        figures.walk = FigureWalk{static_cast<std::uint16_t>(cursorRow),
                                  static_cast<std::uint16_t>(cursorColumn), figureSize};
    }

private:
    // Inside the storage by the grid's promise: a walk moves only onto filled cells or one step
    // beyond one, and looks at most one further.
    [[nodiscard]] bool filled(std::uint32_t row, std::uint32_t column) const {
        return grid.cells[row][column] == CELL_FILLED;
    }

    // Traces the figure whose first cell (row, column) is filled and nothing before it in
    // row-major order is: numbers it, marks the cells its path reaches and stores its size,
    // which counts the first cell, each upward step and each restart beside the first cell (not
    // the cells).
    void walkFrom(std::uint32_t row, std::uint32_t column) {
        ++figureCount;
        if (observer != nullptr && observer->figureStarted != nullptr) {
            observer->figureStarted(observer->context, static_cast<std::uint16_t>(figureCount),
                                    static_cast<std::uint16_t>(row),
                                    static_cast<std::uint16_t>(column));
        }
        figureSize = 1;
        cursorRow = row;
        cursorColumn = column;
        mark();
        bool onPath = filled(row + 1, column);
        bool fromFirstCell = true;
        for (;;) {
            if (onPath) followPath(!fromFirstCell);
            // While the first cell's right-hand neighbour is still filled, the walk starts again
            // beside the first cell, moving by lastStep untested; this may happen more than once.
            if (!filled(row, column + 1)) break;
            cursorRow = row;
            cursorColumn = column;
            ++figureSize;
            if (lastStep != STEP_NONE) stepOn();
            tell(MOVE_RESTART);
            if (lastStep != STEP_NONE) mark();
            fromFirstCell = false;
            onPath = turnDownOrRight();
            if (!onPath) break;
        }
        storeSize(figures.sizeTable, figureCount, static_cast<std::int16_t>(figureSize));
        if (observer != nullptr && observer->figureSized != nullptr) {
            observer->figureSized(observer->context, static_cast<std::uint16_t>(figureCount),
                                  figureSize);
        }
    }

    void mark() {
        grid.cells[cursorRow][cursorColumn] = CELL_VISITED;
        if (observer != nullptr && observer->cellMarked != nullptr) {
            observer->cellMarked(observer->context, static_cast<std::uint16_t>(cursorRow),
                                 static_cast<std::uint16_t>(cursorColumn));
        }
    }

    void tell(WalkMove move) const {
        if (observer != nullptr && observer->moved != nullptr) {
            observer->moved(observer->context, move, lastStep,
                            static_cast<std::uint16_t>(cursorRow),
                            static_cast<std::uint16_t>(cursorColumn), figureSize);
        }
    }

    // Moves by the latest down or right step without testing the cell moved onto.
    void stepOn() {
        if (lastStep == STEP_DOWN) ++cursorRow;
        if (lastStep == STEP_RIGHT) ++cursorColumn;
    }

    // Turns down or right onto a filled neighbour, preferring down; false when neither is filled.
    bool turnDownOrRight() {
        if (filled(cursorRow + 1, cursorColumn)) {
            lastStep = STEP_DOWN;
            return true;
        }
        if (filled(cursorRow, cursorColumn + 1)) {
            lastStep = STEP_RIGHT;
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
                tell(!tested                 ? MOVE_WITHOUT_LOOKING
                     : lastStep == STEP_DOWN ? MOVE_DOWN
                                             : MOVE_RIGHT);
                tested = true;
            }
            mark();
            if (turnDownOrRight()) {
                advance = true;
            } else if (cursorRow > 1 && filled(cursorRow - 1, cursorColumn)) {
                // An upward step leaves lastStep alone: only down and right steps are remembered.
                --cursorRow;
                ++figureSize;
                tell(MOVE_UP);
                advance = false;
            } else {
                return;
            }
        }
    }

    Grid& grid;
    Figures& figures;
    const WalkObserver* observer;
    std::uint32_t figureCount;
    StepDirection lastStep;
    std::uint32_t cursorRow;
    std::uint32_t cursorColumn;
    std::uint16_t figureSize;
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
