// The words every view of an explanation shares: the text, the JSON and, through the JSON, the
// page. Each rule of the run is told here once, from what the explanation holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "explain/explanation.h"

namespace explain {

// A cell as the views name it: "(row, column)".
std::string cellAt(std::uint16_t row, std::uint16_t column);

// Bytes as the README writes a file: a run of printable bytes as it is, the others by name.
std::string readmeBytes(const Bytes& bytes);

// How the reader took the header, one line each, as the text report lists them.
std::vector<std::string> headerLines(const Explanation& explanation);

// A step in the README's words, as the text report numbers them.
std::string stepWords(const Step& step);

// The walk's frames in the page's words: a line for the list of steps, and the words beside
// the grid.
std::string frameLabel(const Explanation& explanation, const Frame& frame);
std::string frameStory(const Explanation& explanation, const Frame& frame);

// What the page says when there is no walk to step through; empty when there is one or the
// run has no stop to tell of.
std::string noWalkWords(const Explanation& explanation);

// The summary told as one paragraph: the sizes, P, L and the second number.
std::string summaryStory(const Explanation& explanation);

// The role of a byte: its name in the JSON and the page's words for it.
const char* roleName(ByteRole role);
const char* roleWords(ByteRole role);
// A byte of no role range: passed over before a count.
constexpr const char* PASSED_NAME = "passed";
constexpr const char* PASSED_WORDS = "passed over before a count";

// test.res, standard output and the status as the page's result panel shows them.
std::string resultWords(const Outcome& outcome);
std::string messageWords(const Outcome& outcome);

// Figure k's colour, the same in the drawing and on the page: light, and far apart on the
// colour wheel for neighbouring numbers.
std::string figureColour(std::uint16_t figure);

// The words for how a line skip ended, as the JSON gives them.
const char* skipEndName(SkipEnd end);

}  // namespace explain
