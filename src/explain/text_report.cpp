// The explanation as text: header, warnings, picture, walk, figures, summary and outcome.
#include <algorithm>
#include <charconv>
#include <string>

#include "explain/output_buffer.h"
#include "explain/reports.h"
#include "explain/words.h"
#include "platform/program_codes.h"
#include "run/check_places.h"

namespace explain {
namespace {

// Terminal colours, or nothing: each a code that starts before what it colours and a reset
// after it.
struct Paint {
    // When false, begin, end and beginFigure write nothing, so the parts call them without testing
    // for colour themselves.
    bool on;

    // The code is the list of attributes between the escape's bracket and its m: "33;1" comes out
    // as ESC[33;1m. A caller that begins a colour must call end after the text, or the colour runs
    // on into what follows.
    void begin(Words& out, Literal code) const {
        if (on) out << "\033[" << code << 'm';
    }
    // The reset clears every attribute at once, not just the last one begun, so coloured spans
    // cannot be nested.
    void end(Words& out) const {
        if (on) out << "\033[0m";
    }
    void heading(Words& out, Literal text) const {
        begin(out, "1");
        out << text;
        end(out);
    }
    // Figure k's colour; a figure's first cell also bold and underlined.
    void beginFigure(Words& out, std::uint16_t number, bool first) const {
        // Twelve colours, used in turn: figure 12 takes "96" and figure 13 is back at "31", since
        // (13 - 1) % 12 is 0. Numbers count from 1, hence the subtraction.
        static const char* const colours[] = {"31", "32", "33", "34", "35", "36",
                                              "91", "92", "93", "94", "95", "96"};
        if (!on) return;
        out << "\033[" << Text(colours[(number - 1U) % 12U]);
        // Added inside the same escape, before its closing m: the first cell of figure 1 begins
        // with ESC[31;1;4m.
        if (first) out << ";1;4";
        out << 'm';
    }
};

// How many characters a number takes.
std::size_t digits(std::uint32_t number) {
    // A 32-bit number has at most 10 digits, so the conversion cannot run out of room and its
    // error code needs no look. Zero counts as one digit.
    char text[16];
    return static_cast<std::size_t>(std::to_chars(text, text + sizeof text, number).ptr - text);
}

void spaces(Words& out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out << ' ';
}

// Never null, so the result can go straight into the text: a location without an entry gets a
// general phrase instead.
const char* locationWord(std::uint32_t location) {
    const program::CheckPlace* place = program::findCheckPlace(location);
    return place != nullptr ? place->words : "an unknown place";
}

// A ruler of column numbers over cells of the given width, tens above units.
void columnRuler(Words& out, std::uint32_t columns, int width, int indent) {
    for (int line = 0; line < 2; ++line) {
        // Below ten columns the tens line would be all blanks, so it is left out.
        if (line == 0 && columns < 10) continue;
        spaces(out, static_cast<std::size_t>(indent));
        for (std::uint32_t column = 1; column <= columns; ++column) {
            // One digit for each line, so hundreds are dropped: column 120 shows 2 above 0.
            int digit =
                line == 0 ? static_cast<int>(column / 10 % 10) : static_cast<int>(column % 10);
            bool blank = line == 0 && column < 10;
            // Right-aligned in the cell, with a blank after it only when cells are wider than one
            // character. walkPart spaces its cells by the same rule, and the two must change
            // together.
            spaces(out, static_cast<std::size_t>(width - 1));
            out << (blank ? ' ' : static_cast<char>('0' + digit));
            if (width > 1) out << ' ';
        }
        out << '\n';
    }
}

// Four characters for the number, right-aligned, and two blanks: six in all, the indent both
// callers give columnRuler. Row 12 becomes two blanks, 12, two blanks.
void rowLabel(Words& out, std::uint32_t row) {
    // The min keeps the unsigned subtraction from wrapping when a row has five digits or more;
    // such a label just pushes its line to the right.
    spaces(out, 4 - std::min<std::size_t>(digits(row), 4));
    out << row << "  ";
}

void headerPart(Words& out, const Explanation& explanation, const Paint& paint) {
    paint.heading(out, "Header");
    out << " (offsets count bytes from 0)\n";
    for (const std::string& line : headerLines(explanation)) out << "  " << Text(line) << '\n';
}

void warningsPart(Words& out, const Explanation& explanation, const Paint& paint) {
    out << '\n';
    paint.heading(out, "Warnings");
    out << '\n';
    if (explanation.warnings.empty()) out << "  none\n";
    for (const Warning& warning : explanation.warnings) {
        bool note = warning.severity() == Severity::NOTE;
        out << "  ";
        paint.begin(out, note ? Literal("36;1") : Literal("33;1"));
        out << Text(warning.name());
        paint.end(out);
        out << " (" << Text(severityName(warning.severity())) << "): " << Text(warning.text)
            << '\n';
    }
    // The corrected picture, where there are mistakes to mend.
    const Fix& fix = explanation.fix;
    // An offered fix is shown whatever the warnings are; the lack of one is mentioned only when
    // there is a mistake. In any other case the line is left out.
    if (fix.state == FixState::OFFERED ||
        (fix.state == FixState::NONE && explanation.hasMistake())) {
        out << "  ";
        paint.begin(out, "32;1");
        out << "fix";
        paint.end(out);
        // fix.words serves both ways: it describes the fix when one is offered, and gives the
        // reason when there is none.
        if (fix.state == FixState::OFFERED) {
            out << ": " << Text(fix.words) << "; figures-explain --fix FILE writes it\n";
        } else {
            out << ": none, since " << Text(fix.words) << '\n';
        }
    }
}

void picturePart(Words& out, const Explanation& explanation, const Paint& paint) {
    std::uint32_t rows = explanation.rowCount;
    std::uint32_t columns = explanation.columnCount;
    out << '\n';
    paint.heading(out, "Picture");
    out << " (" << rows << " rows x " << columns
        << " columns; # filled, . empty, a space in the file";
    // The star is explained only when the data gave fewer cells than the picture has, as with 10
    // cells for 3 rows of 4. Widening rows first makes the product a std::size_t.
    if (explanation.cellsFromData < std::size_t{rows} * columns) {
        out << ", * filled by the end of the data";
    }
    out << ")\n";
    columnRuler(out, columns, 1, 6);
    for (std::uint32_t row = 1; row <= rows; ++row) {
        rowLabel(out, row);
        for (std::uint32_t column = 1; column <= columns; ++column) {
            const CellTrace& cell = explanation.cell(row, column);
            // Emptiness is tested first, so an empty cell is a dot even where the data did not
            // supply it.
            out << (!cell.filled ? '.' : cell.fromData ? '#' : '*');
        }
        out << '\n';
    }
}

void walkPart(Words& out, const Explanation& explanation, const Paint& paint) {
    std::uint32_t rows = explanation.rowCount;
    std::uint32_t columns = explanation.columnCount;
    // Every cell gets the width of the highest figure number, so columns stay aligned: with 120
    // figures each is 3 wide plus a blank.
    std::size_t width = digits(std::max<std::uint32_t>(explanation.figureCount, 1));
    out << '\n';
    paint.heading(out, "Walk");
    out << " (each cell: the number of the figure that took it; + an empty cell taken by a "
           "first move or a restart; the last row and column lie beyond the picture)\n";
    columnRuler(out, columns + 1U, static_cast<int>(width), 6);
    // One row and one column more than the picture has, matching the columns + 1 given to the
    // ruler.
    for (std::uint32_t row = 1; row <= rows + 1; ++row) {
        rowLabel(out, row);
        for (std::uint32_t column = 1; column <= columns + 1; ++column) {
            const CellTrace& cell = explanation.cell(row, column);
            // True exactly when one of the two branches below begins a colour, so that the reset
            // is written only for cells that need it.
            bool painted = cell.takenBy != 0 || !cell.inPicture;
            if (cell.takenBy != 0) {
                paint.beginFigure(out, cell.takenBy, cell.isFirst);
            } else if (!cell.inPicture) {
                paint.begin(out, "2");
            }
            std::size_t length = cell.takenBy != 0 ? digits(cell.takenBy) : 1;
            // Written after the colour has begun, so the underline of a first cell covers its
            // padding too. A plus, a dot or a blank counts as one character.
            spaces(out, width - std::min(width, length));
            // The figure's number wins over a plus, and a plus over the dot or blank, so a cell
            // with both marks shows only the number.
            if (cell.takenBy != 0) {
                out << cell.takenBy;
            } else if (cell.plusBy != 0) {
                out << '+';
            } else {
                out << (cell.inPicture ? '.' : ' ');
            }
            if (painted) paint.end(out);
            if (width > 1) out << ' ';
        }
        out << '\n';
    }
}

void figuresPart(Words& out, const Explanation& explanation, const Paint& paint,
                 std::size_t stepsShown) {
    out << '\n';
    paint.heading(out, "Figures");
    out << " (" << explanation.figureCount << "; size = 1 + steps up + restarts)\n";
    for (const FigureTrace& figure : explanation.figures) {
        out << "  ";
        paint.beginFigure(out, figure.number, false);
        out << "figure " << figure.number;
        paint.end(out);
        out << ": first cell " << Cell{figure.row, figure.column} << ", remembered direction "
            << Text(stepName(figure.lastStep)) << ", size " << figure.size << " = 1 + "
            << Counted{static_cast<std::uint64_t>(figure.upSteps), "step"} << " up + "
            << Counted{static_cast<std::uint64_t>(figure.restarts), "restart"} << ", "
            << Counted{figure.cells.size(), "cell"} << " taken\n";
        if (figure.steps.empty()) out << "    no step\n";
        std::size_t shown = 0;
        for (const Step& step : figure.steps) {
            // The test uses the count before this step and the increment gives the step its number
            // from 1. With 5 steps and stepsShown 3, steps 1 to 3 are printed and the fourth pass
            // reports the 2 left; with exactly 3 steps the loop ends without that line.
            if (shown++ == stepsShown) {
                out << "    ... and " << Counted{figure.steps.size() - stepsShown, "step"}
                    << " more (--steps all shows every step)\n";
                break;
            }
            out << "    " << shown << ". ";
            stepWords(out, step);
            out << '\n';
        }
    }
    if (explanation.figureCount > analysis::MAX_FIGURES) {
        out << "  the sizes of figures numbered above " << analysis::MAX_FIGURES
            << " are not recorded\n";
    }
}

void summaryPart(Words& out, const Explanation& explanation, const Paint& paint) {
    std::uint32_t rows = explanation.rowCount;
    std::uint32_t columns = explanation.columnCount;
    const analysis::SizeSummary& summary = explanation.summary;
    out << '\n';
    paint.heading(out, "Summary");
    out << " (figures 1 to " << rows
        << ", the row count, are counted; a size recurs when a later figure numbered up to "
        << columns << ", the column count, has it too)\n";
    // Only whether it is set matters, to choose the wording after L; the number itself comes from
    // summary.repeatBase.
    const SlotTrace* lastRepeat = nullptr;
    for (const SlotTrace& slot : explanation.slots) {
        out << "  figure " << slot.slot << ": size " << slot.size << ", counted, ";
        if (slot.recursAt != 0) {
            out << "recurs in figure " << slot.recursAt << '\n';
            lastRepeat = &slot;
        } else {
            out << "does not recur\n";
        }
    }
    // Tested before the wider case, which would hold as well: with 5 rows, 6 figures give "figure
    // 6 is" and 8 give "figures 6 to 8 are".
    if (explanation.figureCount == rows + 1U) {
        out << "  figure " << rows + 1 << " is numbered above the row count and not counted\n";
    } else if (explanation.figureCount > rows) {
        out << "  figures " << rows + 1 << " to " << explanation.figureCount
            << " are numbered above the row count and not counted\n";
    }
    // L is the number of the last counted figure whose size recurs, 1 when none does; the
    // run's repeatBase is L - 1.
    unsigned last = summary.repeatBase + 1U;
    out << "  P = " << summary.positiveCount << ", the figures counted\n";
    out << "  L = " << last
        << (lastRepeat ? Literal(", the last counted figure whose size recurs\n")
                       : Literal(", since no counted figure's size recurs\n"));
    // With 5 counted figures and repeatBase 2, L is 3 and the line reads 5 + 1 - 3. The result
    // after the equals sign comes from analysis::secondNumber, so the formula spelled out here has
    // to stay in step with that function.
    out << "  first number P = " << summary.positiveCount
        << ", second number P + 1 - L = " << summary.positiveCount << " + 1 - " << last << " = "
        << analysis::secondNumber(summary) << '\n';
}

void outcomePart(Words& out, const Explanation& explanation, const Paint& paint) {
    const Outcome& outcome = explanation.outcome;
    out << '\n';
    paint.heading(out, "Outcome");
    out << '\n';
    std::string file = shownName(outcome.resultName);
    // Where only writing tells, what follows is the run's if the writing goes through.
    bool untold = outcome.untold != platform::Untold::NOTHING;
    if (untold) {
        out << "  cannot be told without writing: " << Text(untoldWords(outcome.untold, file))
            << '\n';
    }
    Literal figures =
        untold ? Literal("  if the writing goes through, figures ") : Literal("  figures ");
    if (outcome.message) {
        std::string_view message(*outcome.message);
        // The message's last two characters are cut off and named as CR LF after the closing
        // quote, which keeps the line break out of the report. This relies on every message ending
        // in those two.
        out << figures << "stops: \"" << Text(message.substr(0, message.size() - 2))
            << "\" CR LF, exit status " << outcome.status << '\n';
        out << "  code " << outcome.run.code << ": " << Text(platform::codeWords(outcome.run.code))
            << ", found after " << Text(locationWord(outcome.run.location)) << '\n';
    } else {
        out << figures << "completes, exit status 0\n";
    }
    // Three cases: no value means the file was not created, an empty value that it was created
    // with nothing in it, and otherwise the bytes are described.
    if (!outcome.result) {
        out << "  " << Text(file) << ": not created (one already there is left as it was)\n";
    } else if (outcome.result->empty()) {
        out << "  " << Text(file) << ": created and left empty\n";
    } else {
        out << "  " << Text(file) << ": "
            << Text(describeBytes(*outcome.result, 0, outcome.result->size())) << " ("
            << outcome.result->size() << " bytes)\n";
    }
}

// About how many bytes the text takes, a little more rather than less: a few bytes a cell, as
// many more as a figure's number takes in the walk, a line a figure and a line a step shown,
// and the colours' codes around each cell of the walk.
std::size_t expectedSize(const Explanation& explanation, bool color, std::size_t stepsShown) {
    std::size_t width = digits(std::max<std::uint32_t>(explanation.figureCount, 1));
    // For example, 121 cells, one-digit figure numbers and colour give 4096 + (3 + 1 + 12) * 121 =
    // 6032 before the figures are added.
    std::size_t size = 4096 + (3 + width + (color ? 12 : 0)) * explanation.cells.size();
    for (const FigureTrace& figure : explanation.figures) {
        // Limited to the steps a figure really has, so a huge stepsShown does not inflate the
        // estimate: 5 steps with 3 shown add 150 + 180 = 330.
        size += 150 + 60 * std::min(figure.steps.size(), stepsShown);
    }
    return size;
}

}  // namespace

// All parts write through one Words into one buffer, in the order they are read, and the text is
// taken out only after the last part.
std::string textReport(const Explanation& explanation, bool color, std::size_t stepsShown) {
    Paint paint{color};
    OutputBuffer buffer(expectedSize(explanation, color, stepsShown));
    Words out(buffer, Words::Form::TEXT);
    paint.heading(out, "Picture file");
    out << ": ";
    if (explanation.pictureName == "-") {
        out << "standard input";
    } else {
        out << Text(shownName(explanation.pictureName));
    }
    if (explanation.bytes.fileSize) out << " (" << *explanation.bytes.fileSize << " bytes)";
    out << "\n\n";
    headerPart(out, explanation, paint);
    warningsPart(out, explanation, paint);
    // Without a loaded picture there is nothing to draw or count, so the report goes from the
    // warnings straight to the outcome.
    if (explanation.pictureLoaded) {
        // A picture without cells gets one line in place of picture and walk, while figures and
        // summary still follow.
        if (explanation.cells.empty()) {
            out << '\n';
            paint.heading(out, "Picture");
            out << ": no cell, with " << explanation.rowCount << " rows and "
                << explanation.columnCount << " columns\n";
        } else {
            picturePart(out, explanation, paint);
            walkPart(out, explanation, paint);
        }
        figuresPart(out, explanation, paint, stepsShown);
        summaryPart(out, explanation, paint);
    }
    outcomePart(out, explanation, paint);
    return buffer.take();
}

}  // namespace explain
