// The explanation as text: header, warnings, picture, walk, figures, summary and outcome.
#include <algorithm>
#include <string>

#include "explain/reports.h"
#include "explain/words.h"
#include "platform/program_codes.h"
#include "run/check_places.h"

namespace explain {
namespace {

// Terminal colours, or nothing.
struct Paint {
    bool on;
    std::string wrap(const std::string& text, const char* code) const {
        return on ? std::string("\033[") + code + "m" + text + "\033[0m" : text;
    }
    [[nodiscard]] std::string heading(const std::string& text) const { return wrap(text, "1"); }
    [[nodiscard]] std::string figure(const std::string& text, std::uint16_t number,
                                     bool first) const {
        static const char* const colours[] = {"31", "32", "33", "34", "35", "36",
                                              "91", "92", "93", "94", "95", "96"};
        std::string code = colours[(number - 1U) % 12U];
        if (first) code += ";1;4";
        return wrap(text, code.c_str());
    }
    [[nodiscard]] std::string faint(const std::string& text) const { return wrap(text, "2"); }
};

const char* locationWord(std::uint32_t location) {
    const program::CheckPlace* place = program::findCheckPlace(location);
    return place != nullptr ? place->words : "an unknown place";
}

// A ruler of column numbers over cells of the given width, tens above units.
void columnRuler(std::string& out, std::uint32_t columns, int width, int indent) {
    for (int line = 0; line < 2; ++line) {
        std::string text(static_cast<std::size_t>(indent), ' ');
        for (std::uint32_t column = 1; column <= columns; ++column) {
            int digit =
                line == 0 ? static_cast<int>(column / 10 % 10) : static_cast<int>(column % 10);
            bool blank = line == 0 && column < 10;
            text += std::string(static_cast<std::size_t>(width - 1), ' ');
            text += blank ? ' ' : static_cast<char>('0' + digit);
            if (width > 1) text += ' ';
        }
        if (line == 1 || columns >= 10) out += text + "\n";
    }
}

std::string rowLabel(std::uint32_t row) {
    std::string label = std::to_string(row);
    return std::string(4 - std::min<std::size_t>(label.size(), 4), ' ') + label + "  ";
}

void headerPart(std::string& out, const Explanation& explanation, const Paint& paint) {
    out += paint.heading("Header") + " (offsets count bytes from 0)\n";
    for (const std::string& line : headerLines(explanation)) out += "  " + line + "\n";
}

void warningsPart(std::string& out, const Explanation& explanation, const Paint& paint) {
    out += "\n" + paint.heading("Warnings") + "\n";
    if (explanation.warnings.empty()) out += "  none\n";
    for (const Warning& warning : explanation.warnings) {
        bool note = warning.severity() == Severity::NOTE;
        out += "  " + paint.wrap(warning.name(), note ? "36;1" : "33;1") + " (" +
               severityName(warning.severity()) + "): " + warning.text + "\n";
    }
}

void picturePart(std::string& out, const Explanation& explanation, const Paint& paint) {
    std::uint32_t rows = explanation.rowCount;
    std::uint32_t columns = explanation.columnCount;
    out += "\n" + paint.heading("Picture") + " (" + std::to_string(rows) + " rows x " +
           std::to_string(columns) + " columns; # filled, . empty, a space in the file";
    if (explanation.cellsFromData < std::size_t{rows} * columns) {
        out += ", * filled by the end of the data";
    }
    out += ")\n";
    columnRuler(out, columns, 1, 6);
    for (std::uint32_t row = 1; row <= rows; ++row) {
        out += rowLabel(row);
        for (std::uint32_t column = 1; column <= columns; ++column) {
            const CellTrace& cell = explanation.cell(row, column);
            out += !cell.filled ? "." : cell.fromData ? "#" : "*";
        }
        out += "\n";
    }
}

void walkPart(std::string& out, const Explanation& explanation, const Paint& paint) {
    std::uint32_t rows = explanation.rowCount;
    std::uint32_t columns = explanation.columnCount;
    int width = static_cast<int>(
        std::to_string(std::max<std::uint32_t>(explanation.figureCount, 1)).size());
    out += "\n" + paint.heading("Walk") +
           " (each cell: the number of the figure that took it; + an empty cell taken by a "
           "first move or a restart; the last row and column lie beyond the picture)\n";
    columnRuler(out, columns + 1U, width, 6);
    for (std::uint32_t row = 1; row <= rows + 1; ++row) {
        out += rowLabel(row);
        for (std::uint32_t column = 1; column <= columns + 1; ++column) {
            const CellTrace& cell = explanation.cell(row, column);
            std::string label;
            if (cell.takenBy != 0) {
                label = std::to_string(cell.takenBy);
            } else if (cell.plusBy != 0) {
                label = "+";
            } else {
                label = cell.inPicture ? "." : " ";
            }
            label.insert(0, static_cast<std::size_t>(width) - label.size(), ' ');
            if (cell.takenBy != 0) {
                label = paint.figure(label, cell.takenBy, cell.isFirst);
            } else if (!cell.inPicture) {
                label = paint.faint(label);
            }
            out += label;
            if (width > 1) out += ' ';
        }
        out += "\n";
    }
}

void figuresPart(std::string& out, const Explanation& explanation, const Paint& paint,
                 std::size_t stepsShown) {
    out += "\n" + paint.heading("Figures") + " (" + std::to_string(explanation.figureCount) +
           "; size = 1 + steps up + restarts)\n";
    for (const FigureTrace& figure : explanation.figures) {
        out += "  " +
               paint.figure("figure " + std::to_string(figure.number), figure.number, false) +
               ": first cell " + cellAt(figure.row, figure.column) + ", remembered direction " +
               stepName(figure.lastStep) + ", size " + std::to_string(figure.size) + " = 1 + " +
               counted(static_cast<std::size_t>(figure.upSteps), "step") + " up + " +
               counted(static_cast<std::size_t>(figure.restarts), "restart") + ", " +
               counted(figure.cells.size(), "cell") + " taken\n";
        if (figure.steps.empty()) out += "    no step\n";
        std::size_t shown = 0;
        for (const Step& step : figure.steps) {
            if (shown++ == stepsShown) {
                out += "    ... and " + counted(figure.steps.size() - stepsShown, "step") +
                       " more (--steps all shows every step)\n";
                break;
            }
            out += "    " + std::to_string(shown) + ". " + stepWords(step) + "\n";
        }
    }
    if (explanation.figureCount > analysis::MAX_FIGURES) {
        out += "  the sizes of figures numbered above " + std::to_string(analysis::MAX_FIGURES) +
               " are not recorded\n";
    }
}

void summaryPart(std::string& out, const Explanation& explanation, const Paint& paint) {
    std::uint32_t rows = explanation.rowCount;
    std::uint32_t columns = explanation.columnCount;
    const analysis::SizeSummary& summary = explanation.summary;
    out += "\n" + paint.heading("Summary") + " (figures 1 to " + std::to_string(rows) +
           ", the row count, are counted; a size recurs when a later figure numbered up to " +
           std::to_string(columns) + ", the column count, has it too)\n";
    const SlotTrace* lastRepeat = nullptr;
    for (const SlotTrace& slot : explanation.slots) {
        out += "  figure " + std::to_string(slot.slot) + ": size " + std::to_string(slot.size) +
               ", counted, ";
        if (slot.recursAt != 0) {
            out += "recurs in figure " + std::to_string(slot.recursAt) + "\n";
            lastRepeat = &slot;
        } else {
            out += "does not recur\n";
        }
    }
    if (explanation.figureCount == rows + 1U) {
        out += "  figure " + std::to_string(rows + 1) +
               " is numbered above the row count and not counted\n";
    } else if (explanation.figureCount > rows) {
        out += "  figures " + std::to_string(rows + 1) + " to " +
               std::to_string(explanation.figureCount) +
               " are numbered above the row count and not counted\n";
    }
    // L is the number of the last counted figure whose size recurs, 1 when none does; the
    // run's repeatBase is L - 1.
    unsigned last = summary.repeatBase + 1U;
    out += "  P = " + std::to_string(summary.positiveCount) + ", the figures counted\n";
    out += "  L = " + std::to_string(last) +
           (lastRepeat ? ", the last counted figure whose size recurs\n"
                       : ", since no counted figure's size recurs\n");
    out += "  first number P = " + std::to_string(summary.positiveCount) +
           ", second number P + 1 - L = " + std::to_string(summary.positiveCount) + " + 1 - " +
           std::to_string(last) + " = " + std::to_string(analysis::secondNumber(summary)) + "\n";
}

void outcomePart(std::string& out, const Explanation& explanation, const Paint& paint) {
    const Outcome& outcome = explanation.outcome;
    out += "\n" + paint.heading("Outcome") + "\n";
    std::string file = shownName(outcome.resultName);
    // Where only writing tells, what follows is the run's if the writing goes through.
    bool untold = outcome.untold != platform::Untold::NOTHING;
    if (untold) {
        out += "  cannot be told without writing: " + untoldWords(outcome.untold, file) + "\n";
    }
    std::string figures = untold ? "  if the writing goes through, figures " : "  figures ";
    if (outcome.message) {
        std::string message = outcome.message->substr(0, outcome.message->size() - 2);
        out += figures + "stops: \"" + message + "\" CR LF, exit status " +
               std::to_string(outcome.status) + "\n";
        out += "  code " + std::to_string(outcome.run.code) + ": " +
               platform::codeWords(outcome.run.code) + ", found after " +
               locationWord(outcome.run.location) + "\n";
    } else {
        out += figures + "completes, exit status 0\n";
    }
    if (!outcome.result) {
        out += "  " + file + ": not created (one already there is left as it was)\n";
    } else if (outcome.result->empty()) {
        out += "  " + file + ": created and left empty\n";
    } else {
        out += "  " + file + ": " + describeBytes(*outcome.result, 0, outcome.result->size()) +
               " (" + std::to_string(outcome.result->size()) + " bytes)\n";
    }
}

}  // namespace

std::string textReport(const Explanation& explanation, bool color, std::size_t stepsShown) {
    Paint paint{color};
    std::string name = explanation.pictureName == "-" ? std::string("standard input")
                                                      : shownName(explanation.pictureName);
    std::string out = paint.heading("Picture file") + ": " + name;
    if (explanation.bytes.fileSize) {
        out += " (" + std::to_string(*explanation.bytes.fileSize) + " bytes)";
    }
    out += "\n\n";
    headerPart(out, explanation, paint);
    warningsPart(out, explanation, paint);
    if (explanation.pictureLoaded) {
        if (explanation.cells.empty()) {
            out += "\n" + paint.heading("Picture") + ": no cell, with " +
                   std::to_string(explanation.rowCount) + " rows and " +
                   std::to_string(explanation.columnCount) + " columns\n";
        } else {
            picturePart(out, explanation, paint);
            walkPart(out, explanation, paint);
        }
        figuresPart(out, explanation, paint, stepsShown);
        summaryPart(out, explanation, paint);
    }
    outcomePart(out, explanation, paint);
    return out;
}

}  // namespace explain
