// The words the views share: step and move names, bytes for a reader, names for a terminal,
// the header's lines, each step and frame of the walk, the summary and the result.
#include "explain/words.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "explain/explanation.h"
#include "json/json_string.h"
#include "run/check_places.h"

namespace explain {

// The cell goes through Words in its plain text form, so a cell named in a string reads the same
// as one streamed into a sentence.
std::string cellAt(std::uint16_t row, std::uint16_t column) {
    OutputBuffer out(16);
    Words(out, Words::Form::TEXT) << Cell{row, column};
    return out.take();
}

namespace {

// The message without its CR LF.
std::string trimmed(const std::string& message) {
    // Trailing spaces and tabs go along with the CR LF, and a message made of nothing else becomes
    // empty. Blanks in front or inside stay.
    std::size_t end = message.find_last_not_of(" \r\n\t");
    return end == std::string::npos ? std::string() : message.substr(0, end + 1);
}

// The moves in the README's words, as the page lists them.
const char* moveWords(analysis::WalkMove move) {
    // moveName calls this move "untested", which is too short for a label, so this one case is
    // replaced and the others pass through.
    return move == analysis::MOVE_WITHOUT_LOOKING ? "first move without looking" : moveName(move);
}

}  // namespace

// The inside of a JSON string: of bytes by the rule for bytes; of words ASCII by that rule, and
// each character of two or three bytes of UTF-8 as one \uXXXX.
void Words::escaped(std::string_view words) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    const auto* bytes = reinterpret_cast<const unsigned char*>(words.data());
    const std::size_t size = words.size();
    // In this form the input is raw bytes, not UTF-8, so a byte of 0x80 or more must not be joined
    // with its neighbours. The whole input goes to the rule for bytes at once.
    if (form == Form::JSON_BYTES) {
        json::appendEscaped(out, bytes, bytes + size);
        return;
    }
    for (std::size_t at = 0; at < size; ++at) {
        auto byte = bytes[at];
        if (byte < 0x80) {
            // A whole run of ASCII is handed over in one call. The loop's own ++at follows the
            // continue, so at is left on the last byte of the run, not after it.
            std::size_t ascii = at + 1;
            while (ascii < size && bytes[ascii] < 0x80) ++ascii;
            json::appendEscaped(out, bytes + at, bytes + ascii);
            at = ascii - 1;
            continue;
        }
        // A lead byte of 0xE0 or more has two bytes after it and gives its low 4 bits; a lower one
        // has one byte after it and gives 5. The arrow E2 86 92 starts with 2, becomes 0x86, then
        // 0x2192. A character of four bytes must not come here, as one escape holds only 16 bits.
        int more = byte >= 0xE0 ? 2 : 1;
        unsigned code = byte & (more == 2 ? 0x0FU : 0x1FU);
        // The test against size keeps a character cut off at the end from being read past it. The
        // loop leaves at on the character's last byte, ready for the outer ++at.
        for (int i = 0; i < more && at + 1 < size; ++i) code = code << 6U | (bytes[++at] & 0x3FU);
        // The escape is six characters long: the backslash, the u and four digits. The count given
        // to wrote below must match what is filled in here.
        char* escape = out.room(6);
        escape[0] = '\\';
        escape[1] = 'u';
        for (int digit = 0; digit < 4; ++digit) {
            // The shifts are 12, 8, 4 and 0, so the highest digit comes first: 0x2192 gives 2, 1,
            // 9, 2.
            escape[2 + digit] = HEX[(code >> (12 - 4 * digit)) & 0xFU];
        }
        out.wrote(6);
    }
}

const char* severityName(Severity severity) {
    return severity == Severity::NOTE ? "note" : "mistake";
}

// A value outside the three cases reaches the last return, so callers get a name and never null.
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

// These are the short names. Sentences for a reader go through moveWords, which differs for the
// move without looking.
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

// Two lambdas, one asking whether a byte is there and one fetching it, let the same
// text::describeBytes serve both this type and plain Bytes.
std::string describeBytes(const PictureBytes& bytes, Offset from, Offset to, std::size_t limit) {
    return text::describeBytes([&](Offset at) { return bytes.has(at); },
                               [&](Offset at) { return bytes.at(at); }, from, to, limit);
}

// The end is cut to the size, so a caller may pass one beyond the last byte. The start is passed
// on as it is.
std::string describeBytes(const Bytes& bytes, std::size_t from, std::size_t to, std::size_t limit) {
    return text::describeBytes([&](Offset at) { return at < bytes.size(); },
                               [&](Offset at) { return bytes[static_cast<std::size_t>(at)]; }, from,
                               std::min(to, bytes.size()), limit);
}

// The plural is made by adding an s, so the thing must be a word that takes one. A count of 0 is
// plural too: "0 bytes", "1 byte", "2 bytes".
std::string counted(std::uint64_t count, const std::string& thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// The end is exclusive: 5 and 8 give "offsets 5 to 7", while 5 and 6 give "offset 5". An empty
// range also gives its single offset, which suits a place where nothing was taken.
std::string offsetRange(Offset from, Offset to) {
    if (to <= from + 1) return "offset " + std::to_string(from);
    return "offsets " + std::to_string(from) + " to " + std::to_string(to - 1);
}

// Neighbouring printable bytes are gathered into one word, and each other byte becomes a word of
// its own by its name. The digits 1 and 2 followed by an unprintable byte give "12", a space and
// that byte's name.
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
        // The gathered run goes out before the name of the byte that ended it; otherwise the words
        // would leave the order of the bytes.
        if (!run.empty()) word(run);
        run.clear();
        std::string name = byteName(byte);
        word(name);
    }
    // A run that reaches the end has no later byte to push it out.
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

// The lines follow the order of the file and stop where the reading stopped: one line when no row
// count was read, the counts alone when they were not accepted, and otherwise also the discarded
// byte, the line skip and the start of the cells.
std::vector<std::string> headerLines(const Explanation& explanation) {
    const HeaderRead& header = explanation.header;
    const PictureBytes& bytes = explanation.bytes;
    std::vector<std::string> lines;
    if (!header.rows) {
        // A run that stops creating test.res has the picture open, but has read none of it.
        const textio::RunOutcome& run = explanation.outcome.run;
        // The location is looked up only for a stopped run. With no place found, the text falls
        // back to the picture that could not be opened.
        const program::CheckPlace* place =
            run.end == textio::RUN_STOPPED ? program::findCheckPlace(run.location) : nullptr;
        bool opened = place != nullptr && place->phase == program::RunPhase::CREATING_RESULT;
        lines.emplace_back(opened
                               ? "not read: the run stopped at test.res before reading the picture"
                               : "not read: the picture could not be opened");
        return lines;
    }
    for (const auto& [name, count] :
         {std::pair{"row count", header.rows}, std::pair{"column count", header.columns}}) {
        // The column count is absent when the reading ended at the row count; it then gets no
        // line.
        if (!count) continue;
        std::string line = std::string(name) + ": ";
        // A count that is not a number has no value to show, so its line ends here, without the
        // parts below.
        if (!count->isNumber) {
            lines.push_back(line + describeBytes(bytes, count->start, count->end) + " at " +
                            offsetRange(count->start, count->end) + ", not a number (106)");
            continue;
        }
        // Equal ends mean an empty token. Whether a byte exists at that offset tells a SUB from
        // the end of the data. The value is still added below, as for a token with digits.
        if (count->start == count->end) {
            line += "no token (" +
                    std::string(bytes.has(count->end) ? "a SUB" : "the end of the data") +
                    " at offset " + std::to_string(count->end) + ")";
        } else {
            line += describeBytes(bytes, count->start, count->end) + " at " +
                    offsetRange(count->start, count->end);
        }
        line += ", " + std::to_string(count->value);
        // The run works with the kept number, so both are shown when they differ: 65537 is kept as
        // 1.
        if (count->value != count->kept) {
            line += ", kept as " + std::to_string(count->kept) + " (the low 16 bits)";
        }
        lines.push_back(line);
    }
    // The fields below describe what follows two accepted counts, so they are not looked at before
    // this test.
    if (!header.countsAccepted) return lines;
    if (header.discardedAt) {
        lines.push_back(
            "discarded after the second count: " + byteName(bytes.at(*header.discardedAt)) +
            " at offset " + std::to_string(*header.discardedAt));
    } else {
        lines.emplace_back("discarded after the second count: nothing, the data has ended");
    }
    std::string skip = "line skip: ";
    // The skip covers the bytes from skipStart up to, but not including, cellsStart. With 5 and 7
    // it took 2 bytes, at offsets 5 to 6; equal offsets mean none.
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

// This is the short form of a step, naming mainly the cell it reaches; moveStory tells the same
// step in full sentences with the reasons.
void stepWords(Words& out, const Step& step) {
    Cell to{step.row, step.column};
    // Only a first move or a restart can stay in place, since they follow the remembered
    // direction, and that may still be none. The other moves do not use this flag.
    bool stays = step.lastStep == analysis::STEP_NONE;
    Text direction(stepName(step.lastStep));
    switch (step.move) {
        case analysis::MOVE_DOWN:
            out << "down to " << to;
            return;
        case analysis::MOVE_RIGHT:
            out << "right to " << to;
            return;
        case analysis::MOVE_UP:
            out << "up to " << to;
            return;
        case analysis::MOVE_WITHOUT_LOOKING:
            if (stays) {
                out << "first move: the direction is none, so it stays on " << to;
            } else {
                out << "first move " << direction << " without looking, to " << to;
            }
            return;
        case analysis::MOVE_RESTART:
            if (stays) {
                out << "restart: back to the first cell " << to
                    << "; the direction is none, so it stays there";
            } else {
                out << "restart: back to the first cell, then " << direction
                    << " without looking, to " << to;
            }
            return;
    }
    // Reached only by a move outside the cases above; the cell is still named.
    out << to;
}

// frame.figure is an index into the figures and frame.step an index into that figure's steps. The
// number shown to the reader is the figure's own number, not the index.
void frameLabel(Words& out, const Explanation& explanation, const Frame& frame) {
    switch (frame.kind) {
        case FrameKind::START: {
            const FigureTrace& figure = explanation.figures[frame.figure];
            out << "figure " << figure.number << " starts at " << Cell{figure.row, figure.column}
                << ", direction " << Text(stepName(frame.lastStep));
            return;
        }
        case FrameKind::MOVE: {
            const Step& step = explanation.figures[frame.figure].steps[frame.step];
            out << Text(moveWords(step.move)) << ' ' << Cell{step.fromRow, step.fromColumn}
                << " \u2192 " << Cell{step.row, step.column} << ", direction "
                << Text(stepName(step.lastStep)) << ", size " << step.size;
            return;
        }
        case FrameKind::END:
            out << "figure " << explanation.figures[frame.figure].number << " ends, size "
                << frame.size;
            return;
        case FrameKind::SUMMARY:
            break;
    }
    const Outcome& outcome = explanation.outcome;
    out << "summary: ";
    // An absent result and an empty one are treated alike: the message stands in for it, and with
    // no message either, nothing follows the colon.
    if (outcome.result && !outcome.result->empty()) {
        out << Text(readmeBytes(*outcome.result));
    } else {
        out << Text(trimmed(outcome.message.value_or("")));
    }
}

namespace {

// What the cell a move without looking landed on was.
Literal landing(const Explanation& explanation, const Frame& frame) {
    // The order of the tests matters: a taken cell is settled first, then a blank one that gets
    // marked, and what is left was taken earlier. The texts begin with a comma because moveStory
    // puts them straight after the cell.
    if (frame.takes) return ", and takes it";
    if (frame.marksBlank) {
        // Rows and columns count from 1, so the count itself is still inside: with 3 columns,
        // column 4 lies beyond.
        if (frame.row > explanation.rowCount || frame.column > explanation.columnCount) {
            return ", a cell just beyond the picture, never filled; it is marked all the same";
        }
        return ", an empty cell; it is marked all the same";
    }
    return ", a cell already taken";
}

void moveStory(Words& out, const Explanation& explanation, const Frame& frame) {
    const Step& step = explanation.figures[frame.figure].steps[frame.step];
    Cell to{step.row, step.column};
    // Staying is judged here by comparing the two cells, while stepWords goes by the direction.
    bool stays = step.fromRow == step.row && step.fromColumn == step.column;
    Text direction(stepName(step.lastStep));
    switch (step.move) {
        case analysis::MOVE_WITHOUT_LOOKING:
            out << "The cell below F is filled, so the path begins. ";
            if (stays) {
                out << "First move: the direction is none, so the cursor stays on F.";
            } else {
                out << "First move, without looking: the cursor moves " << direction
                    << " from F onto " << to << landing(explanation, frame) << ".";
            }
            return;
        case analysis::MOVE_DOWN:
            out << "Path: the cell below is filled: step down onto " << to
                << " and take it; remember down.";
            return;
        case analysis::MOVE_RIGHT:
            out << "Path: the cell to the right is filled: step right onto " << to
                << " and take it; remember right.";
            return;
        case analysis::MOVE_UP:
            // step.size is the size after the move, so a figure of size 1 reads "size + 1 = 2". An
            // up step leaves the remembered direction alone, and the text says so because a later
            // restart uses it.
            out << "Path: nothing is filled below or to the right, and the cell above is "
                   "filled: step up onto "
                << to << " and take it; size + 1 = " << step.size
                << ". The remembered direction stays " << direction << ".";
            return;
        case analysis::MOVE_RESTART:
            out << "Restart: the cell right of F is still filled. Size + 1 = " << step.size << ". ";
            if (stays) {
                out << "The cursor goes back to F; the direction is none, so it stays there and "
                       "takes nothing.";
            } else {
                out << "The cursor goes back to F and moves " << direction
                    << " without looking, onto " << to << landing(explanation, frame) << ".";
            }
            return;
    }
    out << Text(moveName(step.move));
}

}  // namespace

// The long text for one frame, where frameLabel gives the short one. Moves go to moveStory, and
// the summary goes to summaryStory.
void frameStory(Words& out, const Explanation& explanation, const Frame& frame) {
    switch (frame.kind) {
        case FrameKind::START: {
            const FigureTrace& figure = explanation.figures[frame.figure];
            out << "Figure " << figure.number
                << " starts at its first cell F = " << Cell{figure.row, figure.column}
                << ", the next cell the scan finds still filled. The remembered direction is "
                << Text(stepName(figure.lastStep));
            // The direction is not reset between figures. Figure 1 has none before it to inherit
            // from; any later one names its predecessor.
            if (figure.number == 1) {
                out << " (the run has just started)";
            } else {
                out << ", as figure " << figure.number - 1 << " left it";
            }
            out << ". F is taken; the size is 1.";
            return;
        }
        case FrameKind::MOVE:
            moveStory(out, explanation, frame);
            return;
        case FrameKind::END: {
            const FigureTrace& figure = explanation.figures[frame.figure];
            // Steps down and right take cells without adding to the size, so the size and the
            // number of cells taken can differ. With 2 steps up and 1 restart the size is 1 + 2 +
            // 1 = 4.
            out << "Figure " << figure.number << " ends: size " << figure.size << " = 1 + "
                << Counted{static_cast<std::uint64_t>(figure.upSteps), "step"} << " up + "
                << Counted{static_cast<std::uint64_t>(figure.restarts), "restart"} << "; "
                << Counted{frame.taken, "cell"} << " taken.";
            // A figure is counted when some slot bears its number, so the slots decide and the row
            // count is only given as the reason.
            bool isCounted = std::any_of(
                explanation.slots.begin(), explanation.slots.end(),
                [&figure](const SlotTrace& slot) { return slot.slot == figure.number; });
            if (!isCounted) {
                out << " It is not counted: figures numbered above the row count "
                    << explanation.rowCount << " are not.";
            }
            return;
        }
        case FrameKind::SUMMARY:
            break;
    }
    summaryStory(out, explanation);
}

std::string noWalkWords(const Explanation& explanation) {
    const Outcome& outcome = explanation.outcome;
    // The result is empty when there is a walk to show, and also when there is no message that
    // could explain its absence.
    if (!explanation.walk.empty() || !outcome.message) return "";
    return "No walk: the run stops before it reads the cells: " + trimmed(*outcome.message);
}

// The sentences build on each other: the sizes, then P, then the sizes that recur, then L, and
// last the second number made from P and L.
void summaryStory(Words& out, const Explanation& explanation) {
    const analysis::SizeSummary& summary = explanation.summary;
    if (explanation.figures.empty()) {
        out << "No figure: no cell is filled.";
    } else {
        out << "Sizes: ";
        for (const FigureTrace& figure : explanation.figures) {
            // The comma goes in front of each figure but number 1, so none trails after the last.
            if (figure.number != 1) out << ", ";
            out << figure.size;
        }
        out << ".";
    }
    out << " P = " << summary.positiveCount << ": " << Counted{explanation.figureCount, "figure"}
        << ", counting no more than the row count " << explanation.rowCount << ".";
    bool recurs = false;
    for (const SlotTrace& slot : explanation.slots) {
        // Figure numbers start at 1, so 0 is free to mean that the size does not recur.
        if (slot.recursAt == 0) continue;
        out << " Figure " << slot.slot << "'s size " << slot.size << " recurs in figure "
            << slot.recursAt << ".";
        recurs = true;
    }
    // L is the number of the last counted figure whose size recurs; repeatBase is L - 1.
    unsigned l = summary.repeatBase + 1U;
    // The flag comes from the slots but L from the summary, so the two must agree: the other
    // branch writes L = 1 outright, which fits a repeatBase of 0.
    if (recurs) {
        out << " L = " << l
            << ", the last counted figure whose size recurs in a later figure numbered no higher "
               "than the column count "
            << explanation.columnCount << ".";
    } else {
        out << " No counted figure's size recurs in a later figure numbered no higher than the "
               "column count "
            << explanation.columnCount << ": L = 1.";
    }
    // With P = 3 and a repeatBase of 1, L is 2 and the text reads 3 + 1 − 2 = 2. The result is
    // taken from analysis::secondNumber and not worked out again here, so a change to that rule
    // needs a change to this wording.
    out << " The second number is P + 1 \u2212 L = " << summary.positiveCount << " + 1 \u2212 " << l
        << " = " << analysis::secondNumber(summary) << ".";
    const Outcome& outcome = explanation.outcome;
    // A result with bytes in it wins over a message. An empty one does not count as an answer, so
    // the reason for the stop is told.
    if (outcome.result && !outcome.result->empty()) {
        out << " test.res holds " << Text(readmeBytes(*outcome.result)) << ".";
    } else if (outcome.message) {
        out << " But the run stops: " << Text(trimmed(*outcome.message));
    }
}

// The short names; roleWords has the phrases for the same roles, so a new role needs a case in
// both. A value without a case counts as passed.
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

// A missing result means that test.res was not created, an empty one that it was created but got
// no bytes, so the optional must be tested before its content.
std::string resultWords(const Outcome& outcome) {
    if (!outcome.result) return "(not created)";
    if (outcome.result->empty()) return "(created, left empty)";
    return readmeBytes(*outcome.result);
}

// Unlike trimmed, this keeps the line end visible by writing each unprintable byte as its name.
std::string messageWords(const Outcome& outcome) {
    if (!outcome.message) return "(nothing)";
    std::string text;
    for (char c : *outcome.message) {
        // A plain char may be signed, and a byte of 0x80 or more would then be negative; the cast
        // gives byteName the value from 0 to 255.
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127) {
            text += c;
        } else {
            text += " " + byteName(byte);
        }
    }
    return text;
}

void figureColour(Words& out, std::uint16_t figure) {
    // The product is cut to a whole number before the remainder is taken, as % needs integers.
    // Figures 1, 2, 3 and 4 get the hues 0, 137, 275 and 412 − 360 = 52, so figures with
    // neighbouring numbers differ clearly.
    out << "hsl(" << static_cast<int>((figure - 1) * 137.508) % 360 << ",70%,80%)";
}

}  // namespace explain
