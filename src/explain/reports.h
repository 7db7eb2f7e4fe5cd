// The three ways an explanation is shown: text for people, JSON for tools, SVG for documents.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "explain/explanation.h"

namespace explain {

// How many steps of each figure the text shows unless asked for more.
constexpr std::size_t STEPS_SHOWN = 12;
constexpr std::size_t EVERY_STEP = static_cast<std::size_t>(-1);

// The explanation as text, with terminal colours when color is set, and the first stepsShown
// steps of each figure (EVERY_STEP: all of them).
std::string textReport(const Explanation& explanation, bool color,
                       std::size_t stepsShown = STEPS_SHOWN);

// The version of the JSON report's form, its first key: it goes up whenever a key is added,
// taken away or changes its meaning, together with doc/figures-explain.schema.json.
constexpr int JSON_FORMAT_VERSION = 1;

// One JSON object, ended by a line end.
std::string jsonReport(const Explanation& explanation);

// How the drawing shows each kind of move, and the page as well: its marker's name, colour,
// line width and dashes (empty: a solid line), its words in the legend, and whether its head is
// open.
struct MoveLook {
    const char* marker;
    const char* colour;
    const char* width;
    const char* dashes;
    const char* words;
    bool openHead = false;
};
MoveLook moveLook(analysis::WalkMove move);

// Each kind of move once, in the legend's order.
inline constexpr analysis::WalkMove EVERY_MOVE[] = {
    analysis::MOVE_DOWN, analysis::MOVE_RIGHT, analysis::MOVE_UP, analysis::MOVE_WITHOUT_LOOKING,
    analysis::MOVE_RESTART};

// Where the JSON report's tokens go in order when a host builds its own objects from them (the
// Python module): the same report as jsonReport's text, token by token. A byte string stands
// for bytes, which the text writes one character per byte; words stand for text, here in UTF-8.
class JsonSink {
public:
    JsonSink() = default;
    JsonSink(const JsonSink&) = delete;
    JsonSink& operator=(const JsonSink&) = delete;
    virtual ~JsonSink() = default;

    virtual void open(char bracket) = 0;  // '{' or '['
    virtual void close(char bracket) = 0;
    virtual void key(std::string_view name) = 0;
    virtual void number(long long value) = 0;
    virtual void boolean(bool value) = 0;
    virtual void null() = 0;
    virtual void bytes(const unsigned char* from, std::size_t count) = 0;
    virtual void words(std::string_view text) = 0;
};

// The JSON report's tokens, as jsonReport writes them.
void writeJson(const Explanation& explanation, JsonSink& sink);

// The grid with each figure in its own colour, its first cell marked and the walk's steps as
// arrows.
std::string svgReport(const Explanation& explanation);

}  // namespace explain
