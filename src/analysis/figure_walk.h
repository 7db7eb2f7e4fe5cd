// The figure walk: traces one figure from its first filled cell, marks the cells its path
// reaches and records the figure's size.
#pragma once

#include <cstdint>

#include "analysis/grid.h"

namespace analysis {

constexpr std::uint16_t MAX_FIGURES = 127;

enum StepDirection : std::uint16_t { STEP_NONE = 0, STEP_DOWN = 1, STEP_RIGHT = 2 };

// Slot k holds the size of figure k, numbered from 1; slot 0 is unused.
struct SizeTable {
    std::int16_t slots[MAX_FIGURES + 1];
};

// Stores the size of the numbered figure; a figure above 127 has no slot and is not stored.
void storeSize(SizeTable& table, std::uint32_t figure, std::int16_t size);

// The size in the slot, or 0 (no figure) for a slot the table does not have.
std::int16_t sizeAt(const SizeTable& table, std::uint32_t slot);

// Where one walk stands; set afresh by each walk.
struct FigureWalk {
    std::uint16_t cursorRow;
    std::uint16_t cursorColumn;
    std::uint16_t figureSize;
};

// How the cursor moved, as a walk observer hears it.
enum WalkMove : std::uint8_t {
    MOVE_DOWN = 0,  // onto the filled cell below
    MOVE_RIGHT,     // onto the filled cell to the right
    MOVE_UP,        // onto the filled cell above: counts towards the size
    // The first move of a path from the first cell: by lastStep, whatever the cell moved onto
    // (STEP_NONE stays put).
    MOVE_WITHOUT_LOOKING,
    // Back to the first cell and on by lastStep, untested, while its right-hand neighbour is
    // still filled: counts towards the size.
    MOVE_RESTART,
};

// Hears a walk from outside: each figure's start, each cell marked, each move (the cursor where
// it arrived, lastStep and the figure's size so far at that moment) and each figure's size. Any
// entry may be null.
struct WalkObserver {
    void* context;
    void (*figureStarted)(void* context, std::uint16_t figure, std::uint16_t row,
                          std::uint16_t column);
    void (*cellMarked)(void* context, std::uint16_t row, std::uint16_t column);
    void (*moved)(void* context, WalkMove move, StepDirection lastStep, std::uint16_t row,
                  std::uint16_t column, std::uint16_t size);
    void (*figureSized)(void* context, std::uint16_t figure, std::uint16_t size);
};

// What the walks share for the whole run. lastStep carries over from one figure to the next.
struct Figures {
    SizeTable sizeTable;
    std::uint16_t figureCount;
    StepDirection lastStep;
    FigureWalk walk;
};

// Scans the picture in row-major order and walks from every cell still filled when reached,
// telling the observer, when there is one, of every step.
void traceFigures(Grid& grid, Figures& figures, std::uint16_t rowCount, std::uint16_t columnCount,
                  const WalkObserver* observer);

}  // namespace analysis
