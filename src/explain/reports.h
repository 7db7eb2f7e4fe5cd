// The three ways an explanation is shown: text for people, JSON for tools, SVG for documents.
#pragma once

#include <cstddef>
#include <string>

#include "explain/explanation.h"

namespace explain {

// How many steps of each figure the text shows unless asked for more.
constexpr std::size_t STEPS_SHOWN = 12;
constexpr std::size_t EVERY_STEP = static_cast<std::size_t>(-1);

// The explanation as text, with terminal colours when color is set, and the first stepsShown
// steps of each figure (EVERY_STEP: all of them).
std::string textReport(const Explanation& explanation, bool color,
                       std::size_t stepsShown = STEPS_SHOWN);

// What a JSON report holds: everything, or what a page shows of a run before it lists the walk,
// which is all but each figure's steps and the words of the walk's moments before the summary,
// with the walk's length and the cells marked while not filled in their place.
enum class JsonDetail { WHOLE, FIRST_SIGHT };

// One JSON object, ended by a line end.
std::string jsonReport(const Explanation& explanation, JsonDetail detail = JsonDetail::WHOLE);

// The grid with each figure in its own colour, its first cell marked and the walk's steps as
// arrows.
std::string svgReport(const Explanation& explanation);

}  // namespace explain
