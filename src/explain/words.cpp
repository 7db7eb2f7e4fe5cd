// The words the reports share: step and move names, bytes for a reader.
#include <algorithm>
#include <cstdio>
#include <string>

#include "explain/explanation.h"

namespace explain {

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

std::string describeBytes(const PictureBytes& bytes, Offset from, Offset to, std::size_t limit) {
    return text::describeBytes([&](Offset at) { return bytes.has(at); },
                               [&](Offset at) { return bytes.at(at); }, from, to, limit);
}

std::string describeBytes(const Bytes& bytes, std::size_t from, std::size_t to, std::size_t limit) {
    return text::describeBytes([&](Offset at) { return at < bytes.size(); },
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

}  // namespace explain
