// The playground page's one way into the program: a picture's bytes in, figures-explain's JSON
// out. The bytes are served as test.dat by file services of this file's own, and the reader,
// the run, the walk and the gathering are the very ones figures and figures-explain are built
// from, and the run goes through the same one entry, with the hosted process (the page has no
// process of its own to ready), so the page cannot tell a picture's story differently.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "analysis/grid.h"
#include "explain/explanation.h"
#include "explain/reports.h"
#include "explain/words.h"
#include "json/json_string.h"
#include "platform/file_services.h"
#include "platform/program_codes.h"
#include "run/program_run.h"

namespace {

using platform::Handle;

// The picture as a file: the page's bytes, read from the start at each opening.
struct MemoryPicture {
    static constexpr Handle HANDLE = 3;
    const unsigned char* bytes;
    std::size_t size;
    std::size_t position;
};

MemoryPicture& pictureOf(void* context) { return *static_cast<MemoryPicture*>(context); }

int openPicture(void* context, const char* name, Handle* handle, bool* permanent) {
    if (std::strcmp(name, program::PICTURE_NAME) != 0) return platform::CODE_FILE_NOT_FOUND;
    pictureOf(context).position = 0;
    *handle = MemoryPicture::HANDLE;
    *permanent = false;
    return 0;
}

// figures-explain keeps test.res in memory itself and never asks for it; nothing else may be
// written here.
int createNothing(void* /*context*/, const char* /*name*/, Handle* /*handle*/,
                  bool* /*permanent*/) {
    return platform::CODE_ACCESS_DENIED;
}

int readPicture(void* context, Handle handle, unsigned char* into, int capacity, int* count) {
    MemoryPicture& picture = pictureOf(context);
    if (handle != MemoryPicture::HANDLE) return platform::CODE_INVALID_HANDLE;
    std::size_t taken =
        std::min(picture.size - picture.position, static_cast<std::size_t>(capacity));
    std::copy_n(picture.bytes + picture.position, taken, into);
    picture.position += taken;
    *count = static_cast<int>(taken);
    return 0;
}

int writeNothing(void* /*context*/, Handle /*handle*/, const unsigned char* /*from*/, int /*count*/,
                 int* /*written*/) {
    return platform::CODE_INVALID_HANDLE;
}

int releasePicture(void* /*context*/, Handle handle) {
    return handle == MemoryPicture::HANDLE ? 0 : platform::CODE_INVALID_HANDLE;
}

int isNoDevice(void* /*context*/, Handle /*handle*/, bool* answer) {
    *answer = false;
    return 0;
}

// The picture is a regular file: what is left after the position can be told, so the
// explanation sees the bytes after the last cell too.
int bytesLeftOfPicture(void* context, Handle handle, std::int64_t* left) {
    MemoryPicture& picture = pictureOf(context);
    if (handle != MemoryPicture::HANDLE) return platform::CODE_INVALID_HANDLE;
    *left = static_cast<std::int64_t>(picture.size - picture.position);
    return 0;
}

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
    MemoryPicture picture{bytes, length > 0 ? static_cast<std::size_t>(length) : 0, 0};
    platform::FileServices services{&picture,    openPicture,       createNothing,
                                    readPicture, writeNothing,      releasePicture,
                                    isNoDevice,  bytesLeftOfPicture};
    reportText() = explain::jsonReport(
        explain::explainPicture(program::PICTURE_NAME, services, explain::hostedProcess()));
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
