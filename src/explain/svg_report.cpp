// The walk drawn: one square per cell, the border row and column beyond the picture shaded,
// each figure in a colour of its own with its first cell framed, and every step an arrow.
#include <algorithm>
#include <cstdio>
#include <string>

#include "explain/reports.h"

namespace explain {
namespace {

constexpr int CELL = 28;
constexpr int LEFT = 36;
constexpr int TOP = 56;

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // Only printable ASCII goes into the drawing; a name's other bytes become '?'.
                out += (c >= 32 && c < 127) ? c : '?';
        }
    }
    return out;
}

// Light colours, far apart on the colour wheel for neighbouring numbers.
std::string colour(std::uint16_t figure) {
    char text[40];
    (void)std::snprintf(text, sizeof text, "hsl(%d,70%%,72%%)",
                        static_cast<int>((figure - 1) * 137.508) % 360);
    return text;
}

int centreX(std::uint32_t column) { return LEFT + static_cast<int>(column - 1) * CELL + CELL / 2; }
int centreY(std::uint32_t row) { return TOP + static_cast<int>(row - 1) * CELL + CELL / 2; }

std::string number(int value) { return std::to_string(value); }

void arrow(std::string& out, const Step& step) {
    int x1 = centreX(step.fromColumn);
    int y1 = centreY(step.fromRow);
    int x2 = centreX(step.column);
    int y2 = centreY(step.row);
    if (x1 == x2 && y1 == y2) {
        // A move by no step at all: the cursor stays where it is.
        out += "<circle cx=\"" + number(x1) + "\" cy=\"" + number(y1) +
               "\" r=\"9\" fill=\"none\" stroke=\"#222\" stroke-dasharray=\"2 2\"/>\n";
        return;
    }
    if (step.move == analysis::MOVE_RESTART) {
        // Back to the first cell and on: a dotted curve bowing away from the straight line.
        int bendX = (x1 + x2) / 2 + (y2 - y1) / 2 + (y1 == y2 ? 0 : 8);
        int bendY = (y1 + y2) / 2 - (x2 - x1) / 2 - (x1 == x2 ? 0 : 8);
        out += "<path d=\"M" + number(x1) + " " + number(y1) + " Q" + number(bendX) + " " +
               number(bendY) + " " + number(x2) + " " + number(y2) +
               "\" fill=\"none\" stroke=\"#222\" stroke-width=\"1.5\" stroke-dasharray=\"1 3\" "
               "marker-end=\"url(#arrow)\"/>\n";
        return;
    }
    out += "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) +
           "\" y2=\"" + number(y2) + R"(" stroke="#222" stroke-width="1.5")";
    if (step.move == analysis::MOVE_UNTESTED) out += " stroke-dasharray=\"4 3\"";
    out += " marker-end=\"url(#arrow)\"/>\n";
}

}  // namespace

std::string svgReport(const Explanation& explanation) {
    bool drawn = !explanation.cells.empty();
    std::uint32_t rows = drawn ? explanation.rowCount : 0;
    std::uint32_t columns = drawn ? explanation.columnCount : 0;
    int width = std::max(LEFT + static_cast<int>(columns + 1) * CELL + 16, 480);
    int height = TOP + static_cast<int>(rows + 1) * CELL + 90;
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" + number(width) + "\" height=\"" +
           number(height) + "\" viewBox=\"0 0 " + number(width) + " " + number(height) +
           "\" font-family=\"sans-serif\">\n";
    out +=
        "<defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" "
        "markerWidth=\"6\" markerHeight=\"6\" orient=\"auto-start-reverse\">"
        "<path d=\"M0 0 L10 5 L0 10 z\" fill=\"#222\"/></marker></defs>\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    std::string result = "no result";
    if (explanation.outcome.message) {
        result = explanation.outcome.message->substr(0, explanation.outcome.message->size() - 2);
    } else if (explanation.outcome.result && explanation.outcome.result->size() >= 2) {
        const Bytes& bytes = *explanation.outcome.result;
        result = "result " + std::string(bytes.begin(), bytes.end() - 2);
    }
    out += R"(<text x="8" y="20" font-size="14">)" + escaped(explanation.pictureName) + ": " +
           number(explanation.rowCount) + " x " + number(explanation.columnCount) + ", " +
           number(static_cast<int>(explanation.figureCount)) +
           (explanation.figureCount == 1 ? " figure, " : " figures, ") + escaped(result) +
           "</text>\n";

    // Column and row numbers, the border's in grey.
    for (std::uint32_t column = 1; column <= columns + 1; ++column) {
        out += "<text x=\"" + number(centreX(column)) + "\" y=\"" + number(TOP - 8) +
               R"(" font-size="10" text-anchor="middle")" +
               (column > columns ? " fill=\"#999\"" : "") + ">" + number(static_cast<int>(column)) +
               "</text>\n";
    }
    for (std::uint32_t row = 1; row <= rows + 1 && columns > 0; ++row) {
        out += "<text x=\"" + number(LEFT - 6) + "\" y=\"" + number(centreY(row) + 4) +
               R"(" font-size="10" text-anchor="end")" + (row > rows ? " fill=\"#999\"" : "") +
               ">" + number(static_cast<int>(row)) + "</text>\n";
    }
    for (std::uint32_t row = 1; row <= rows + 1 && columns > 0; ++row) {
        for (std::uint32_t column = 1; column <= columns + 1; ++column) {
            const CellTrace& cell = explanation.cell(row, column);
            int x = LEFT + static_cast<int>(column - 1) * CELL;
            int y = TOP + static_cast<int>(row - 1) * CELL;
            std::string fill = !cell.inPicture     ? "#f2f2f2"
                               : cell.takenBy != 0 ? colour(cell.takenBy)
                                                   : "white";
            out += "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(CELL) +
                   "\" height=\"" + number(CELL) + "\" fill=\"" + fill + "\" stroke=\"" +
                   (cell.inPicture ? "#999" : "#ccc") + "\"" +
                   (cell.inPicture ? "" : " stroke-dasharray=\"3 2\"") + "/>\n";
            if (cell.takenBy != 0) {
                out += "<text x=\"" + number(x + 3) + "\" y=\"" + number(y + 10) +
                       R"(" font-size="8" fill="#333">)" + number(cell.takenBy) + "</text>\n";
            } else if (cell.markedBlank != 0) {
                out += "<text x=\"" + number(x + CELL - 3) + "\" y=\"" + number(y + 10) +
                       R"(" font-size="9" text-anchor="end" fill="#666">+)" +
                       number(cell.markedBlank) + "</text>\n";
            }
        }
    }
    for (const FigureTrace& figure : explanation.figures) {
        int x = LEFT + (figure.column - 1) * CELL;
        int y = TOP + (figure.row - 1) * CELL;
        out += "<rect x=\"" + number(x + 2) + "\" y=\"" + number(y + 2) + "\" width=\"" +
               number(CELL - 4) + "\" height=\"" + number(CELL - 4) +
               "\" fill=\"none\" stroke=\"#000\" stroke-width=\"2.5\"/>\n";
    }
    for (const FigureTrace& figure : explanation.figures) {
        for (const Step& step : figure.steps) arrow(out, step);
    }

    static const char* const legend[] = {
        "framed: a figure's first cell",
        "solid arrow: a tested step; dashed: the untested first move",
        "dotted curve: a restart from the first cell; dotted ring: a move that stays put",
        "+N: marked by figure N while not filled; grey: beyond the picture",
    };
    int line = TOP + static_cast<int>(rows + 1) * CELL + 22;
    for (const char* text : legend) {
        out += R"(<text x="8" y=")" + number(line) + R"(" font-size="11">)" + text + "</text>\n";
        line += 15;
    }
    out += "</svg>\n";
    return out;
}

}  // namespace explain
