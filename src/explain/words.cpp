// The words the reports share: step and move names, bytes for a reader, names for a terminal.
#include <algorithm>
#include <cstdio>
#include <string>

#include "explain/explanation.h"

namespace explain {
namespace {

constexpr unsigned char CR = 13;
constexpr unsigned char LF = 10;
constexpr unsigned char SUB = 26;

bool printable(unsigned char byte) { return byte > 32 && byte < 127; }

// describeBytes over any source of bytes that tells which of them it holds.
template <typename Has, typename At>
std::string describe(Has has, At at, Offset from, Offset to, std::size_t limit) {
    std::string text;
    Offset shown = std::min(to, from + limit);
    Offset next = from;
    while (next < shown && has(next)) {
        if (!text.empty()) text += ' ';
        // A run of printable bytes is shown as one quoted string.
        if (printable(at(next))) {
            text += '"';
            while (next < shown && has(next) && printable(at(next))) {
                text += static_cast<char>(at(next++));
            }
            text += '"';
        } else {
            text += byteName(at(next++));
        }
    }
    if (next < to) text += " ... (" + std::to_string(to - next) + " more)";
    return text;
}

}  // namespace

const char* severityName(Severity severity) {
    return severity == Severity::NOTE ? "note" : "mistake";
}

const char* stepName(analysis::StepDirection step) {
    switch (step) {
        case analysis::STEP_NONE:
            return "none";
        case analysis::STEP_DOWN:
            return "down";
        case analysis::STEP_RIGHT:
            return "right";
    }
    return "none";
}

const char* moveName(analysis::WalkMove move) {
    switch (move) {
        case analysis::MOVE_DOWN:
            return "down";
        case analysis::MOVE_RIGHT:
            return "right";
        case analysis::MOVE_UP:
            return "up";
        case analysis::MOVE_UNTESTED:
            return "untested";
        case analysis::MOVE_RESTART:
            return "restart";
    }
    return "restart";
}

std::string byteName(unsigned char byte) {
    switch (byte) {
        case 32:
            return "SP";
        case CR:
            return "CR";
        case LF:
            return "LF";
        case 9:
            return "TAB";
        case 0:
            return "NUL";
        case SUB:
            return "SUB";
        default:
            break;
    }
    char text[8];
    if (printable(byte)) {
        (void)std::snprintf(text, sizeof text, "\"%c\"", byte);
    } else {
        (void)std::snprintf(text, sizeof text, "0x%02X", byte);
    }
    return text;
}

std::string describeBytes(const PictureBytes& bytes, Offset from, Offset to, std::size_t limit) {
    return describe([&](Offset at) { return bytes.has(at); },
                    [&](Offset at) { return bytes.at(at); }, from, to, limit);
}

std::string describeBytes(const Bytes& bytes, std::size_t from, std::size_t to, std::size_t limit) {
    return describe([&](Offset at) { return at < bytes.size(); },
                    [&](Offset at) { return bytes[static_cast<std::size_t>(at)]; }, from,
                    std::min(to, bytes.size()), limit);
}

std::string counted(std::uint64_t count, const std::string& thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::string offsetRange(Offset from, Offset to) {
    if (to <= from + 1) return "offset " + std::to_string(from);
    return "offsets " + std::to_string(from) + " to " + std::to_string(to - 1);
}

std::string shownName(const std::string& name) {
    bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte >= 32 && byte < 127;
    });
    if (plain) return name;
    Bytes bytes(name.begin(), name.end());
    return describeBytes(bytes, 0, bytes.size(), bytes.size());
}

}  // namespace explain
