// The playground page's one way into the program: a picture's bytes in, figures-explain's JSON
// out. The bytes are served as test.dat from memory (explain/memory_picture.h), and the reader,
// the run, the walk and the gathering are the very ones figures and figures-explain are built
// from, and the run goes through the same one entry, with the hosted process (the page has no
// process of its own to ready), so the page cannot tell a picture's story differently.
#include <cstddef>
#include <cstring>
#include <string>

#include "analysis/grid.h"
#include "explain/explanation.h"
#include "explain/memory_picture.h"
#include "explain/reports.h"
#include "explain/words.h"
#include "json/json_string.h"
#include "run/program_run.h"

namespace {

std::string& reportText() {
    static std::string report;
    return report;
}

void appendWords(std::string& out, const char* words) {
    const auto* begin = reinterpret_cast<const unsigned char*>(words);
    json::appendString(out, begin, begin + std::strlen(words));
}

}  // namespace

// The explanation of the picture whose length bytes start at bytes, as figures-explain --json
// prints it for a test.dat holding them. The text stays valid until the next call. The link
// exports it by name (src/web/CMakeLists.txt), so it needs no mark of its own here.
extern "C" const char* explainBytes(const unsigned char* bytes, int length) {
    // The page always has a picture, if an empty one: a null pointer would be no test.dat.
    static constexpr unsigned char NOTHING = 0;
    explain::MemoryPicture picture(bytes != nullptr ? bytes : &NOTHING,
                                   length > 0 ? static_cast<std::size_t>(length) : 0);
    reportText() = explain::jsonReport(explain::explainPicture(
        program::PICTURE_NAME, picture.services(), explain::hostedProcess()));
    return reportText().c_str();
}

// The words the page shows of its own, which no run holds: the grid's side, which the editor's
// counts cannot pass, each byte's name as the README writes a lone byte, as the byte view
// labels its bytes, and each kind of move as the drawing shows it (by its name in the JSON's
// frames: its colour, line, head and words in the legend). The page asks once, when the
// program is ready.
extern "C" const char* pageWords() {
    static_assert(analysis::MAX_ROWS == analysis::MAX_COLUMNS, "the editor's grid is square");
    static std::string words;
    if (!words.empty()) return words.c_str();
    words = "{\"gridSide\":" + std::to_string(analysis::MAX_ROWS) + ",\"byteNames\":[";
    for (int byte = 0; byte < 256; ++byte) {
        if (byte > 0) words += ',';
        std::string name = explain::readmeBytes(explain::Bytes{static_cast<unsigned char>(byte)});
        const auto* begin = reinterpret_cast<const unsigned char*>(name.data());
        json::appendString(words, begin, begin + name.size());
    }
    words += "],\"moves\":[";
    for (analysis::WalkMove move : explain::EVERY_MOVE) {
        explain::MoveLook look = explain::moveLook(move);
        if (move != explain::EVERY_MOVE[0]) words += ',';
        words += "{\"move\":";
        appendWords(words, explain::moveName(move));
        words += ",\"colour\":";
        appendWords(words, look.colour);
        words += ",\"width\":";
        appendWords(words, look.width);
        words += ",\"dashes\":";
        appendWords(words, look.dashes);
        words += std::string(",\"openHead\":") + (look.openHead ? "true" : "false");
        words += ",\"words\":";
        appendWords(words, look.words);
        words += '}';
    }
    words += "]}";
    return words.c_str();
}
