// The figure walk and the scan that starts it.
#include "analysis/figure_walk.h"

namespace analysis {
namespace {

void mark(Grid& grid, const Figures& figures) {
    const FigureWalk& walk = figures.walk;
    setCell(grid, walk.cursorRow, walk.cursorColumn, CELL_VISITED);
    if (figures.observer != nullptr && figures.observer->cellMarked != nullptr) {
        figures.observer->cellMarked(figures.observer->context, walk.cursorRow,
                                     walk.cursorColumn);
    }
}

void tell(const Figures& figures, WalkMove move) {
    if (figures.observer != nullptr && figures.observer->moved != nullptr) {
        figures.observer->moved(figures.observer->context, move, figures.lastStep,
                                figures.walk.cursorRow, figures.walk.cursorColumn);
    }
}

// Moves by the latest down or right step without testing the cell moved onto.
void stepOn(FigureWalk& walk, StepDirection step) {
    if (step == STEP_DOWN) ++walk.cursorRow;
    if (step == STEP_RIGHT) ++walk.cursorColumn;
}

// Turns down or right onto a filled neighbour, preferring down; false when neither is filled.
bool turnDownOrRight(const Grid& grid, Figures& figures) {
    const FigureWalk& walk = figures.walk;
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
void followPath(Grid& grid, Figures& figures, bool firstMoveTested) {
    FigureWalk& walk = figures.walk;
    bool advance = true;
    bool tested = firstMoveTested;
    for (;;) {
        if (advance) {
            stepOn(walk, figures.lastStep);
            tell(figures, !tested                         ? MOVE_UNTESTED
                          : figures.lastStep == STEP_DOWN ? MOVE_DOWN
                                                          : MOVE_RIGHT);
            tested = true;
        }
        mark(grid, figures);
        if (turnDownOrRight(grid, figures)) {
            advance = true;
        } else if (walk.cursorRow > 1 && isFilled(grid, walk.cursorRow - 1U, walk.cursorColumn)) {
            // An upward step leaves lastStep alone: only down and right steps are remembered.
            --walk.cursorRow;
            ++walk.figureSize;
            tell(figures, MOVE_UP);
            advance = false;
        } else {
            return;
        }
    }
}

}  // namespace

void storeSize(SizeTable& table, std::uint32_t figure, std::int16_t size) {
    if (figure >= 1 && figure <= MAX_FIGURES) table.slots[figure] = size;
}

std::int16_t sizeAt(const SizeTable& table, std::uint32_t slot) {
    if (slot < 1 || slot > MAX_FIGURES) return 0;
    return table.slots[slot];
}

void walkFigure(Grid& grid, Figures& figures, std::uint16_t row, std::uint16_t column) {
    FigureWalk& walk = figures.walk;
    const WalkObserver* observer = figures.observer;
    ++figures.figureCount;
    if (observer != nullptr && observer->figureStarted != nullptr) {
        observer->figureStarted(observer->context, figures.figureCount, row, column);
    }
    walk.figureSize = 1;
    walk.cursorRow = row;
    walk.cursorColumn = column;
    mark(grid, figures);
    bool onPath = isFilled(grid, row + 1U, column);
    bool fromFirstCell = true;
    for (;;) {
        if (onPath) followPath(grid, figures, !fromFirstCell);
        // While the first cell's right-hand neighbour is still filled, the walk starts again
        // beside the first cell, moving by lastStep untested; this may happen more than once.
        if (!isFilled(grid, row, column + 1U)) break;
        walk.cursorRow = row;
        walk.cursorColumn = column;
        ++walk.figureSize;
        if (figures.lastStep != STEP_NONE) stepOn(walk, figures.lastStep);
        tell(figures, MOVE_RESTART);
        if (figures.lastStep != STEP_NONE) mark(grid, figures);
        fromFirstCell = false;
        onPath = turnDownOrRight(grid, figures);
        if (!onPath) break;
    }
    storeSize(figures.sizeTable, figures.figureCount, static_cast<std::int16_t>(walk.figureSize));
    if (observer != nullptr && observer->figureSized != nullptr) {
        observer->figureSized(observer->context, figures.figureCount, walk.figureSize);
    }
}

void traceFigures(Grid& grid, Figures& figures, std::uint16_t rowCount, std::uint16_t columnCount) {
    for (std::uint32_t row = 1; row <= rowCount; ++row) {
        for (std::uint32_t column = 1; column <= columnCount; ++column) {
            if (isFilled(grid, row, column)) {
                walkFigure(grid, figures, static_cast<std::uint16_t>(row),
                           static_cast<std::uint16_t>(column));
            }
        }
    }
}

}  // namespace analysis
