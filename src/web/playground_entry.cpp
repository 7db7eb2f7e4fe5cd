// The playground page's one way into the program: a picture's bytes in, figures-explain's JSON
// out. The bytes are served as test.dat from memory (explain/memory_picture.h), and the reader,
// the run, the walk and the gathering are the very ones figures and figures-explain are built
// from, and the run goes through the same one entry, with the hosted process (the page has no
// process of its own to ready), so the page cannot tell a picture's story differently.
#include <cstddef>
#include <string>

#include "analysis/grid.h"
#include "explain/explanation.h"
#include "explain/memory_picture.h"
#include "explain/reports.h"
#include "explain/words.h"
#include "json/json_string.h"
#include "run/program_run.h"

namespace {

// The picture last explained, kept for its whole report.
explain::Explanation& lastExplained() {
    static explain::Explanation explanation;
    return explanation;
}

std::string& reportText() {
    static std::string report;
    return report;
}

}  // namespace

// The explanation of the picture whose length bytes start at bytes, as figures-explain --json
// prints it for a test.dat holding them when whole is set, else the first sight of it (what the
// page draws at once: all but the walk's steps and their words). The text stays valid until the
// next call. The link exports it by name (src/web/CMakeLists.txt), so it needs no mark of its
// own here.
extern "C" const char* explainBytes(const unsigned char* bytes, int length, int whole) {
    // The page always has a picture, if an empty one: a null pointer would be no test.dat.
    static constexpr unsigned char NOTHING = 0;
    explain::MemoryPicture picture(bytes != nullptr ? bytes : &NOTHING,
                                   length > 0 ? static_cast<std::size_t>(length) : 0);
    lastExplained() = explain::explainPicture(program::PICTURE_NAME, picture.services(),
                                              explain::hostedProcess());
    reportText() =
        explain::jsonReport(lastExplained(), whole != 0 ? explain::JsonDetail::WHOLE
                                                        : explain::JsonDetail::FIRST_SIGHT);
    return reportText().c_str();
}

// The whole explanation of the picture last explained, as explainBytes gives it with whole set,
// without running the picture again: the page asks for it after drawing the first sight.
extern "C" const char* explainedWhole() {
    reportText() = explain::jsonReport(lastExplained());
    return reportText().c_str();
}

// The words the page shows of its own, which no run holds: the grid's side, which the editor's
// counts cannot pass, and each byte's name as the README writes a lone byte, as the byte view
// labels its bytes. The page asks once, when the module is ready.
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
    words += "]}";
    return words.c_str();
}
