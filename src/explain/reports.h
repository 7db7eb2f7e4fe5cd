// The three ways an explanation is shown: text for people, JSON for tools, SVG for documents.
#pragma once

#include <string>

#include "explain/explanation.h"

namespace explain {

// The explanation as text, with terminal colours when color is set.
std::string textReport(const Explanation& explanation, bool color);

// One JSON object, ended by a line end.
std::string jsonReport(const Explanation& explanation);

// The grid with each figure in its own colour, its first cell marked and the walk's steps as
// arrows.
std::string svgReport(const Explanation& explanation);

}  // namespace explain
