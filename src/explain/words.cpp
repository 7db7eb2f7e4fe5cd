// The words the views share: step and move names, bytes for a reader, names for a terminal,
// the header's lines, each step and frame of the walk, the summary and the result.
#include "explain/words.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "explain/explanation.h"

namespace explain {

std::string cellAt(std::uint16_t row, std::uint16_t column) {
    return "(" + std::to_string(row) + ", " + std::to_string(column) + ")";
}

namespace {

// The message without its CR LF.
std::string trimmed(const std::string& message) {
    std::size_t end = message.find_last_not_of(" \r\n\t");
    return end == std::string::npos ? std::string() : message.substr(0, end + 1);
}

// The moves in the README's words, as the page lists them.
const char* moveWords(analysis::WalkMove move) {
    return move == analysis::MOVE_WITHOUT_LOOKING ? "first move without looking" : moveName(move);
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
        case analysis::MOVE_WITHOUT_LOOKING:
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

std::string readmeBytes(const Bytes& bytes) {
    std::string text;
    std::string run;
    auto word = [&text](const std::string& next) {
        if (!text.empty()) text += ' ';
        text += next;
    };
    for (unsigned char byte : bytes) {
        if (text::printableByte(byte)) {
            run += static_cast<char>(byte);
            continue;
        }
        if (!run.empty()) word(run);
        run.clear();
        std::string name = byteName(byte);
        word(name);
    }
    if (!run.empty()) word(run);
    return text;
}

const char* skipEndName(SkipEnd end) {
    switch (end) {
        case SkipEnd::CARRIAGE_RETURN:
            return "CR";
        case SkipEnd::CR_LF:
            return "CR LF";
        case SkipEnd::END_OF_FILE_CHAR:
            return "SUB";
        case SkipEnd::END_OF_DATA:
            return "end of data";
    }
    return "end of data";
}

std::vector<std::string> headerLines(const Explanation& explanation) {
    const HeaderRead& header = explanation.header;
    const PictureBytes& bytes = explanation.bytes;
    std::vector<std::string> lines;
    if (!header.rows) {
        lines.emplace_back("not read: the picture could not be opened");
        return lines;
    }
    for (const auto& [name, count] :
         {std::pair{"row count", header.rows}, std::pair{"column count", header.columns}}) {
        if (!count) continue;
        std::string line = std::string(name) + ": ";
        if (!count->isNumber) {
            lines.push_back(line + describeBytes(bytes, count->start, count->end) + " at " +
                            offsetRange(count->start, count->end) + ", not a number (106)");
            continue;
        }
        if (count->start == count->end) {
            line += "no token (" +
                    std::string(bytes.has(count->end) ? "a SUB" : "the end of the data") +
                    " at offset " + std::to_string(count->end) + ")";
        } else {
            line += describeBytes(bytes, count->start, count->end) + " at " +
                    offsetRange(count->start, count->end);
        }
        line += ", " + std::to_string(count->value);
        if (count->value != count->kept) {
            line += ", kept as " + std::to_string(count->kept) + " (the low 16 bits)";
        }
        lines.push_back(line);
    }
    if (!header.countsAccepted) return lines;
    if (header.discardedAt) {
        lines.push_back(
            "discarded after the second count: " + byteName(bytes.at(*header.discardedAt)) +
            " at offset " + std::to_string(*header.discardedAt));
    } else {
        lines.emplace_back("discarded after the second count: nothing, the data has ended");
    }
    std::string skip = "line skip: ";
    if (header.cellsStart == header.skipStart) {
        skip += "took nothing";
    } else {
        skip += "took " + counted(header.cellsStart - header.skipStart, "byte") + " (" +
                describeBytes(bytes, header.skipStart, header.cellsStart) + ") at " +
                offsetRange(header.skipStart, header.cellsStart);
    }
    switch (header.skipEnd) {
        case SkipEnd::CR_LF:
            skip += ", ended at CR LF";
            break;
        case SkipEnd::CARRIAGE_RETURN:
            skip += ", ended at a CR";
            break;
        case SkipEnd::END_OF_FILE_CHAR:
            skip += ", stopped in front of a SUB";
            break;
        case SkipEnd::END_OF_DATA:
            skip += ", ended at the end of the data";
            break;
    }
    lines.push_back(skip);
    lines.push_back("cells start at offset " + std::to_string(header.cellsStart));
    return lines;
}

std::string stepWords(const Step& step) {
    std::string to = cellAt(step.row, step.column);
    bool stays = step.lastStep == analysis::STEP_NONE;
    std::string direction = stepName(step.lastStep);
    switch (step.move) {
        case analysis::MOVE_DOWN:
            return "down to " + to;
        case analysis::MOVE_RIGHT:
            return "right to " + to;
        case analysis::MOVE_UP:
            return "up to " + to;
        case analysis::MOVE_WITHOUT_LOOKING:
            return stays ? "first move: the direction is none, so it stays on " + to
                         : "first move " + direction + " without looking, to " + to;
        case analysis::MOVE_RESTART:
            return stays ? "restart: back to the first cell " + to +
                               "; the direction is none, so it stays there"
                         : "restart: back to the first cell, then " + direction +
                               " without looking, to " + to;
    }
    return to;
}

std::string frameLabel(const Explanation& explanation, const Frame& frame) {
    switch (frame.kind) {
        case FrameKind::START: {
            const FigureTrace& figure = explanation.figures[frame.figure];
            return "figure " + std::to_string(figure.number) + " starts at " +
                   cellAt(figure.row, figure.column) + ", direction " + stepName(frame.lastStep);
        }
        case FrameKind::MOVE: {
            const Step& step = explanation.figures[frame.figure].steps[frame.step];
            return std::string(moveWords(step.move)) + " " + cellAt(step.fromRow, step.fromColumn) +
                   " \u2192 " + cellAt(step.row, step.column) + ", direction " +
                   stepName(step.lastStep) + ", size " + std::to_string(step.size);
        }
        case FrameKind::END:
            return "figure " + std::to_string(explanation.figures[frame.figure].number) +
                   " ends, size " + std::to_string(frame.size);
        case FrameKind::SUMMARY:
            break;
    }
    const Outcome& outcome = explanation.outcome;
    bool written = outcome.result && !outcome.result->empty();
    return "summary: " +
           (written ? readmeBytes(*outcome.result) : trimmed(outcome.message.value_or("")));
}

namespace {

// What the cell a move without looking landed on was.
std::string landing(const Explanation& explanation, const Frame& frame) {
    if (frame.takes) return ", and takes it";
    if (frame.marksBlank) {
        return frame.row > explanation.rowCount || frame.column > explanation.columnCount
                   ? ", a cell just beyond the picture, never filled; it is marked all the same"
                   : ", an empty cell; it is marked all the same";
    }
    return ", a cell already taken";
}

std::string moveStory(const Explanation& explanation, const Frame& frame) {
    const Step& step = explanation.figures[frame.figure].steps[frame.step];
    std::string to = cellAt(step.row, step.column);
    bool stays = step.fromRow == step.row && step.fromColumn == step.column;
    std::string direction = stepName(step.lastStep);
    switch (step.move) {
        case analysis::MOVE_WITHOUT_LOOKING:
            return stays ? "The cell below F is filled, so the path begins. First move: the "
                           "direction is none, so the cursor stays on F."
                         : "The cell below F is filled, so the path begins. First move, without "
                           "looking: the cursor moves " +
                               direction + " from F onto " + to + landing(explanation, frame) + ".";
        case analysis::MOVE_DOWN:
            return "Path: the cell below is filled: step down onto " + to +
                   " and take it; remember down.";
        case analysis::MOVE_RIGHT:
            return "Path: the cell to the right is filled: step right onto " + to +
                   " and take it; remember right.";
        case analysis::MOVE_UP:
            return "Path: nothing is filled below or to the right, and the cell above is "
                   "filled: step up onto " +
                   to + " and take it; size + 1 = " + std::to_string(step.size) +
                   ". The remembered direction stays " + direction + ".";
        case analysis::MOVE_RESTART:
            return "Restart: the cell right of F is still filled. Size + 1 = " +
                   std::to_string(step.size) + ". " +
                   (stays ? std::string("The cursor goes back to F; the direction is none, so it "
                                        "stays there and takes nothing.")
                          : "The cursor goes back to F and moves " + direction +
                                " without looking, onto " + to + landing(explanation, frame) + ".");
    }
    return moveName(step.move);
}

}  // namespace

std::string frameStory(const Explanation& explanation, const Frame& frame) {
    switch (frame.kind) {
        case FrameKind::START: {
            const FigureTrace& figure = explanation.figures[frame.figure];
            std::string number = std::to_string(figure.number);
            return "Figure " + number +
                   " starts at its first cell F = " + cellAt(figure.row, figure.column) +
                   ", the next cell the scan finds still filled. The remembered direction is " +
                   stepName(figure.lastStep) +
                   (figure.number == 1
                        ? std::string(" (the run has just started)")
                        : ", as figure " + std::to_string(figure.number - 1) + " left it") +
                   ". F is taken; the size is 1.";
        }
        case FrameKind::MOVE:
            return moveStory(explanation, frame);
        case FrameKind::END: {
            const FigureTrace& figure = explanation.figures[frame.figure];
            std::string text = "Figure " + std::to_string(figure.number) + " ends: size " +
                               std::to_string(figure.size) + " = 1 + " +
                               counted(static_cast<std::uint64_t>(figure.upSteps), "step") +
                               " up + " +
                               counted(static_cast<std::uint64_t>(figure.restarts), "restart") +
                               "; " + counted(frame.taken, "cell") + " taken.";
            bool isCounted = std::any_of(
                explanation.slots.begin(), explanation.slots.end(),
                [&figure](const SlotTrace& slot) { return slot.slot == figure.number; });
            if (!isCounted) {
                text += " It is not counted: figures numbered above the row count " +
                        std::to_string(explanation.rowCount) + " are not.";
            }
            return text;
        }
        case FrameKind::SUMMARY:
            break;
    }
    return summaryStory(explanation);
}

std::string noWalkWords(const Explanation& explanation) {
    const Outcome& outcome = explanation.outcome;
    if (!explanation.walk.empty() || !outcome.message) return "";
    return "No walk: the run stops before it reads the cells: " + trimmed(*outcome.message);
}

std::string summaryStory(const Explanation& explanation) {
    const analysis::SizeSummary& summary = explanation.summary;
    std::string text;
    if (explanation.figures.empty()) {
        text = "No figure: no cell is filled.";
    } else {
        text = "Sizes: ";
        for (const FigureTrace& figure : explanation.figures) {
            if (figure.number != 1) text += ", ";
            text += std::to_string(figure.size);
        }
        text += ".";
    }
    std::string rows = std::to_string(explanation.rowCount);
    std::string columns = std::to_string(explanation.columnCount);
    std::string p = std::to_string(summary.positiveCount);
    text += " P = " + p + ": " + counted(explanation.figureCount, "figure") +
            ", counting no more than the row count " + rows + ".";
    bool recurs = false;
    for (const SlotTrace& slot : explanation.slots) {
        if (slot.recursAt == 0) continue;
        text += " Figure " + std::to_string(slot.slot) + "'s size " + std::to_string(slot.size) +
                " recurs in figure " + std::to_string(slot.recursAt) + ".";
        recurs = true;
    }
    // L is the number of the last counted figure whose size recurs; repeatBase is L - 1.
    std::string l = std::to_string(summary.repeatBase + 1U);
    text += recurs ? " L = " + l +
                         ", the last counted figure whose size recurs in a later figure numbered "
                         "no higher than the column count " +
                         columns + "."
                   : " No counted figure's size recurs in a later figure numbered no higher than "
                     "the column count " +
                         columns + ": L = 1.";
    text += " The second number is P + 1 \u2212 L = " + p + " + 1 \u2212 " + l + " = " +
            std::to_string(analysis::secondNumber(summary)) + ".";
    const Outcome& outcome = explanation.outcome;
    if (outcome.result && !outcome.result->empty()) {
        text += " test.res holds " + readmeBytes(*outcome.result) + ".";
    } else if (outcome.message) {
        text += " But the run stops: " + trimmed(*outcome.message);
    }
    return text;
}

const char* roleName(ByteRole role) {
    switch (role) {
        case ByteRole::COUNT:
            return "count";
        case ByteRole::DISCARDED:
            return "discarded";
        case ByteRole::SKIP:
            return "skip";
        case ByteRole::CELL:
            return "cell";
        case ByteRole::LEFT:
            return "left";
    }
    return PASSED_NAME;
}

const char* roleWords(ByteRole role) {
    switch (role) {
        case ByteRole::COUNT:
            return "a header count";
        case ByteRole::DISCARDED:
            return "the byte discarded after the second count";
        case ByteRole::SKIP:
            return "taken by the line skip";
        case ByteRole::CELL:
            return "a cell";
        case ByteRole::LEFT:
            return "never read";
    }
    return PASSED_WORDS;
}

std::string resultWords(const Outcome& outcome) {
    if (!outcome.result) return "(not created)";
    if (outcome.result->empty()) return "(created, left empty)";
    return readmeBytes(*outcome.result);
}

std::string messageWords(const Outcome& outcome) {
    if (!outcome.message) return "(nothing)";
    std::string text;
    for (char c : *outcome.message) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127) {
            text += c;
        } else {
            text += " " + byteName(byte);
        }
    }
    return text;
}

std::string figureColour(std::uint16_t figure) {
    return "hsl(" + std::to_string(static_cast<int>((figure - 1) * 137.508) % 360) + ",70%,80%)";
}

}  // namespace explain
