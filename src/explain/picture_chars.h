// The bytes and counts a picture's readers name: the line ends, the tab and the space people draw
// with, the SUB that ends a text, and the grid's side that both counts share.
#pragma once

#include <cstdint>

#include "analysis/grid.h"

namespace explain {

inline constexpr unsigned char TAB = 9;
inline constexpr unsigned char LF = 10;
inline constexpr unsigned char CR = 13;
inline constexpr unsigned char SUB = 26;
inline constexpr unsigned char SP = 32;
// The grid's rows and columns alike.
inline constexpr std::uint16_t GRID_SIDE = analysis::MAX_ROWS;
static_assert(analysis::MAX_ROWS == analysis::MAX_COLUMNS);
inline constexpr const char* COUNT_NAMES[] = {"row count", "column count"};

}  // namespace explain
