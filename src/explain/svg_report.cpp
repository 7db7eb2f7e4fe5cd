// The walk drawn: one square per cell, the border row and column beyond the picture shaded,
// each figure in a colour of its own with its first cell framed and its size beside it, and
// every step an arrow numbered in its figure's order. Each kind of move has a colour and a
// line and head of its own, and moves between the same two cells are drawn side by side.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "explain/output_buffer.h"
#include "explain/reports.h"
#include "explain/words.h"

namespace explain {
namespace {

constexpr int CELL = 56;
constexpr int LEFT = 40;
constexpr int TOP = 64;
constexpr int MIN_WIDTH = 480;
constexpr double APART = 12.0;  // between arrows that join the same two cells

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

// The drawing is written piece by piece into one buffer: text as it is, whole numbers, and
// coordinates in tenths. Every coordinate is a multiple of a half (the cells' centres, the lanes
// 12 apart, the moves along a row or a column), so its tenths are exact.
struct Tenths {
    double value;
};

template <std::size_t N>
void piece(OutputBuffer& out, const char (&text)[N]) {
    out.append(text, N - 1);
}
void piece(OutputBuffer& out, std::string_view text) { out.append(text.data(), text.size()); }
void piece(OutputBuffer& out, int value) { Words(out, Words::Form::TEXT) << value; }
void piece(OutputBuffer& out, Tenths tenths) {
    auto value = static_cast<int>(std::lround(tenths.value * 10));
    if (value < 0) {
        out.put('-');
        value = -value;
    }
    piece(out, value / 10);
    out.put('.');
    out.put(static_cast<char>('0' + value % 10));
}

template <typename... Pieces>
void put(OutputBuffer& out, const Pieces&... pieces) {
    (piece(out, pieces), ...);
}

void putColour(OutputBuffer& out, std::uint16_t figure) {
    Words words(out, Words::Form::TEXT);
    figureColour(words, figure);
}

}  // namespace

MoveLook moveLook(analysis::WalkMove move) {
    switch (move) {
        case analysis::MOVE_DOWN:
            return {"down", "#1f5fbf", "2", "", "step down (blue)"};
        case analysis::MOVE_RIGHT:
            return {"right", "#1a8a3a", "2", "", "step right (green)"};
        case analysis::MOVE_UP:
            return {"up", "#c0282d", "3.5", "", "step up, size + 1 (red, thick)"};
        case analysis::MOVE_WITHOUT_LOOKING:
            return {"first",
                    "#d77a00",
                    "2.5",
                    "7 4",
                    "first move, without looking (orange, dashed, open head)",
                    /*openHead=*/true};
        case analysis::MOVE_RESTART:
            return {"restart", "#7b3fb5", "2.5", "",
                    "restart from the first cell, size + 1 (purple, curved, from a dot)"};
    }
    return {"down", "#000", "1", "", ""};
}

namespace {

double centreX(std::uint32_t column) { return LEFT + (column - 1.0) * CELL + CELL / 2.0; }
double centreY(std::uint32_t row) { return TOP + (row - 1.0) * CELL + CELL / 2.0; }

void putStroke(OutputBuffer& out, const MoveLook& look) {
    put(out, R"( fill="none" stroke=")", look.colour, "\" stroke-width=\"", look.width, "\"");
    if (look.dashes[0] != '\0') put(out, " stroke-dasharray=\"", look.dashes, "\"");
    put(out, " marker-end=\"url(#", look.marker, ")\"");
}

void stepNumber(OutputBuffer& out, double x, double y, int order, const MoveLook& look) {
    put(out, "<circle cx=\"", Tenths{x}, "\" cy=\"", Tenths{y},
        R"(" r="7.5" fill="white" stroke=")", look.colour, "\" stroke-width=\"1.5\"/>\n");
    put(out, "<text x=\"", Tenths{x}, "\" y=\"", Tenths{y + 4},
        R"(" font-size="11" text-anchor="middle" fill="#000">)", order, "</text>\n");
}

// One move: the order of the move in its figure, and its place among the moves that join the
// same two cells (lane 0 of 1 is the straight line between their centres).
void arrow(OutputBuffer& out, const Step& step, int order, int lane, int lanes) {
    MoveLook look = moveLook(step.move);
    double x1 = centreX(step.fromColumn);
    double y1 = centreY(step.fromRow);
    double x2 = centreX(step.column);
    double y2 = centreY(step.row);
    if (x1 == x2 && y1 == y2) {
        // The cursor stays where it is: three quarters of a circle round the cell's centre,
        // clockwise from its right to its top, wider for each further such move on the cell,
        // with the number in the middle.
        double r = 14.0 + 5.0 * lane;
        put(out, "<path d=\"M", Tenths{x1 + r}, " ", Tenths{y1}, " A", Tenths{r}, " ", Tenths{r},
            " 0 1 1 ", Tenths{x1}, " ", Tenths{y1 - r}, "\"");
        putStroke(out, look);
        put(out, "/>\n");
        if (step.move == analysis::MOVE_RESTART) {
            put(out, "<circle cx=\"", Tenths{x1 + r}, "\" cy=\"", Tenths{y1}, R"(" r="3" fill=")",
                look.colour, "\"/>\n");
        }
        stepNumber(out, x1, y1, order, look);
        return;
    }
    double dx = x2 - x1;
    double dy = y2 - y1;
    double length = std::sqrt(dx * dx + dy * dy);
    double ux = dx / length;
    double uy = dy / length;
    // Perpendicular, to the right of the move as drawn (below a step right, left of a step
    // down): the step numbers go there, away from the size tag in a first cell's top right
    // corner, and a restart bows that way. Lanes spread round the centre line.
    double nx = -uy;
    double ny = ux;
    double shift = (lane - (lanes - 1) / 2.0) * APART;
    // A restart bows out to the left of its move, past any straight lane.
    double bow = step.move == analysis::MOVE_RESTART ? 14.0 : 0.0;
    double sx = x1 + ux * 9 + nx * shift;
    double sy = y1 + uy * 9 + ny * shift;
    double ex = x2 - ux * 10 + nx * shift;
    double ey = y2 - uy * 10 + ny * shift;
    double mx = (sx + ex) / 2 + nx * bow;
    double my = (sy + ey) / 2 + ny * bow;
    if (bow != 0.0) {
        put(out, "<path d=\"M", Tenths{sx}, " ", Tenths{sy}, " Q", Tenths{mx + nx * bow}, " ",
            Tenths{my + ny * bow}, " ", Tenths{ex}, " ", Tenths{ey}, "\"");
        putStroke(out, look);
        put(out, "/>\n");
        put(out, "<circle cx=\"", Tenths{sx}, "\" cy=\"", Tenths{sy}, R"(" r="3" fill=")",
            look.colour, "\"/>\n");
    } else {
        put(out, "<line x1=\"", Tenths{sx}, "\" y1=\"", Tenths{sy}, "\" x2=\"", Tenths{ex},
            "\" y2=\"", Tenths{ey}, "\"");
        putStroke(out, look);
        put(out, "/>\n");
    }
    // The number beside the line, so that the line stays seen; a restart's beyond its bow,
    // clear of a straight move's number between the same cells.
    double side = bow != 0.0 ? 12.0 : 10.0;
    stepNumber(out, mx + nx * side, my + ny * side, order, look);
}

void markers(OutputBuffer& out) {
    put(out, "<defs>\n");
    for (analysis::WalkMove move : EVERY_MOVE) {
        MoveLook look = moveLook(move);
        put(out, "<marker id=\"", look.marker,
            "\" viewBox=\"0 0 10 10\" refX=\"8\" refY=\"5\" markerUnits=\"userSpaceOnUse\" "
            "markerWidth=\"11\" markerHeight=\"11\" orient=\"auto\"><path d=\"M1 1 L9 5 L1 9 "
            "z\" fill=\"",
            look.openHead ? "white" : look.colour, "\" stroke=\"", look.colour,
            "\" stroke-width=\"1.5\"/></marker>\n");
    }
    put(out, "</defs>\n");
}

// Text cut at spaces into lines of at most width characters; a longer word has a line of its
// own.
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t space = text.find(' ', from);
        if (space == std::string::npos) space = text.size();
        std::string word = text.substr(from, space - from);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        from = space + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The counts as the header gave them, kept to their low 16 bits; empty when the run never
// read both.
std::string countsRead(const Explanation& explanation) {
    const HeaderRead& header = explanation.header;
    if (!header.rows || !header.columns) return "";
    return std::to_string(header.rows->kept) + " x " + std::to_string(header.columns->kept);
}

// About how many bytes the drawing takes, a little more rather than less: a square a cell and
// a label a cell taken, a frame and a tag a figure, a line or a curve and a number a step.
std::size_t expectedSize(const Explanation& explanation) {
    std::size_t size = 8192 + 85 * explanation.cells.size();
    for (const FigureTrace& figure : explanation.figures) {
        size += 280 + 70 * figure.cells.size() + 330 * figure.steps.size();
    }
    return size;
}

constexpr int WARNING_LINE = 17;
constexpr int WARNING_INDENT = 12;
constexpr double CHARACTER_WIDTH = 6.6;  // of the 12-pixel sans-serif, on the wide side

}  // namespace

std::string svgReport(const Explanation& explanation) {
    bool drawn = !explanation.cells.empty();
    std::uint32_t rows = drawn ? explanation.rowCount : 0;
    std::uint32_t columns = drawn ? explanation.columnCount : 0;
    int width = std::max(LEFT + static_cast<int>(columns + 1) * CELL + 16, MIN_WIDTH);
    // Each warning under the grid, cut into lines that fit the drawing's width.
    std::vector<std::pair<const Warning*, std::vector<std::string>>> warnings;
    int warningLines = 0;
    auto fits = static_cast<std::size_t>((width - 8 - WARNING_INDENT) / CHARACTER_WIDTH);
    for (const Warning& warning : explanation.warnings) {
        warnings.emplace_back(
            &warning, wrapped(warning.name() + std::string(" (") +
                                  severityName(warning.severity()) + "): " + escaped(warning.text),
                              fits));
        warningLines += static_cast<int>(warnings.back().second.size());
    }
    int warningsHeight = warnings.empty() ? 0 : 8 + WARNING_LINE * warningLines;
    // A grid never made has no labels, cells or legend: the title and the warnings alone.
    int gridBottom = drawn ? TOP + static_cast<int>(rows + 1) * CELL : 32;
    int height =
        drawn ? gridBottom + warningsHeight + 30 + 19 * 7 : gridBottom + warningsHeight + 12;
    OutputBuffer out(expectedSize(explanation));
    put(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    put(out, R"(<svg xmlns="http://www.w3.org/2000/svg" width=")", width, "\" height=\"", height,
        "\" viewBox=\"0 0 ", width, " ", height, "\" font-family=\"sans-serif\">\n");
    if (drawn) markers(out);
    put(out, "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");
    std::string result = "no result";
    if (explanation.outcome.message) {
        result = explanation.outcome.message->substr(0, explanation.outcome.message->size() - 2);
    } else if (explanation.outcome.result && explanation.outcome.result->size() >= 2) {
        const Bytes& bytes = *explanation.outcome.result;
        result = "result " + std::string(bytes.begin(), bytes.end() - 2);
    }
    // The counts as read, also for a picture that stops; the figures only once it was walked.
    std::string title = escaped(explanation.pictureName) + ": ";
    std::string counts = countsRead(explanation);
    if (!counts.empty()) title += counts + ", ";
    if (explanation.pictureLoaded) {
        title += std::to_string(explanation.figureCount) +
                 (explanation.figureCount == 1 ? " figure, " : " figures, ");
    }
    put(out, R"(<text x="8" y="24" font-size="16">)", title, escaped(result), "</text>\n");
    int line = gridBottom + 8;
    for (const auto& [warning, lines] : warnings) {
        const char* ink = warning->severity() == Severity::NOTE ? "#555" : "#8a4b00";
        for (std::size_t index = 0; index < lines.size(); ++index) {
            line += WARNING_LINE;
            put(out, "<text x=\"", index == 0 ? 8 : 8 + WARNING_INDENT, "\" y=\"", line,
                R"(" font-size="12" fill=")", ink, "\">", lines[index], "</text>\n");
        }
    }
    if (!drawn) {
        put(out, "</svg>\n");
        return out.take();
    }

    // Column and row numbers, the border's in grey.
    for (std::uint32_t column = 1; column <= columns + 1; ++column) {
        put(out, "<text x=\"", Tenths{centreX(column)}, "\" y=\"", TOP - 8,
            R"(" font-size="13" text-anchor="middle")", column > columns ? " fill=\"#888\"" : "",
            ">", static_cast<int>(column), "</text>\n");
    }
    for (std::uint32_t row = 1; row <= rows + 1 && columns > 0; ++row) {
        put(out, "<text x=\"", LEFT - 6, "\" y=\"", Tenths{centreY(row) + 5},
            R"(" font-size="13" text-anchor="end")", row > rows ? " fill=\"#888\"" : "", ">",
            static_cast<int>(row), "</text>\n");
    }
    for (std::uint32_t row = 1; row <= rows + 1 && columns > 0; ++row) {
        for (std::uint32_t column = 1; column <= columns + 1; ++column) {
            const CellTrace& cell = explanation.cell(row, column);
            int x = LEFT + static_cast<int>(column - 1) * CELL;
            int y = TOP + static_cast<int>(row - 1) * CELL;
            put(out, "<rect x=\"", x, "\" y=\"", y, "\" width=\"", CELL, "\" height=\"", CELL,
                "\" fill=\"");
            if (!cell.inPicture) {
                put(out, "#f2f2f2");
            } else if (cell.takenBy != 0) {
                putColour(out, cell.takenBy);
            } else {
                put(out, "white");
            }
            put(out, "\" stroke=\"", cell.inPicture ? "#999" : "#ccc", "\"",
                cell.inPicture ? "" : " stroke-dasharray=\"3 2\"", "/>\n");
            if (cell.takenBy != 0) {
                put(out, "<text x=\"", x + 4, "\" y=\"", y + 14, R"(" font-size="12" fill="#333">)",
                    static_cast<int>(cell.takenBy), "</text>\n");
            } else if (cell.plusBy != 0) {
                put(out, "<text x=\"", x + CELL - 4, "\" y=\"", y + 14,
                    R"(" font-size="12" text-anchor="end" fill="#555">+)",
                    static_cast<int>(cell.plusBy), "</text>\n");
            }
        }
    }
    for (const FigureTrace& figure : explanation.figures) {
        int x = LEFT + (figure.column - 1) * CELL;
        int y = TOP + (figure.row - 1) * CELL;
        put(out, "<rect x=\"", x + 2, "\" y=\"", y + 2, "\" width=\"", CELL - 4, "\" height=\"",
            CELL - 4, "\" fill=\"none\" stroke=\"#000\" stroke-width=\"2.5\"/>\n");
        // The size in a tag in the top right corner, which no step number reaches.
        char digits[8];
        std::string_view size(
            digits, static_cast<std::size_t>(
                        std::to_chars(digits, digits + sizeof digits, figure.size).ptr - digits));
        int tag = 8 + 7 * static_cast<int>(size.size());
        put(out, "<rect x=\"", x + CELL - 3 - tag, "\" y=\"", y + 3, "\" width=\"", tag,
            R"(" height="15" rx="3" fill="#000"/>)", "\n");
        put(out, "<text x=\"", x + CELL - 3 - tag / 2, "\" y=\"", y + 15,
            R"(" font-size="12" font-weight="bold" text-anchor="middle" fill="white">)", size,
            "</text>\n");
    }
    for (const FigureTrace& figure : explanation.figures) {
        // The moves of one figure that join the same two cells, either way, share a count.
        using Pair = std::tuple<int, int, int, int>;
        std::map<Pair, int> lanes;
        auto pairOf = [](const Step& step) {
            Pair there{step.fromRow, step.fromColumn, step.row, step.column};
            Pair back{step.row, step.column, step.fromRow, step.fromColumn};
            return std::min(there, back);
        };
        for (const Step& step : figure.steps) ++lanes[pairOf(step)];
        std::map<Pair, int> used;
        int order = 0;
        for (const Step& step : figure.steps) {
            Pair pair = pairOf(step);
            // A move back along a pair runs the other way, so its left is the other side.
            bool reversed = pair != Pair{step.fromRow, step.fromColumn, step.row, step.column};
            int lane = used[pair]++;
            int count = lanes[pair];
            arrow(out, step, ++order, reversed ? count - 1 - lane : lane, count);
        }
    }

    line = gridBottom + warningsHeight + 26;
    for (analysis::WalkMove move : EVERY_MOVE) {
        MoveLook look = moveLook(move);
        put(out, R"(<line x1="10" y1=")", line - 4, R"(" x2="40" y2=")", line - 4, "\"");
        putStroke(out, look);
        put(out, "/>\n");
        if (move == analysis::MOVE_RESTART) {
            put(out, R"(<circle cx="10" cy=")", line - 4, R"(" r="3" fill=")", look.colour,
                "\"/>\n");
        }
        put(out, R"(<text x="50" y=")", line, R"(" font-size="12">)", look.words, "</text>\n");
        line += 19;
    }
    static const char* const notes[] = {
        "framed: a figure's first cell, its size in the black tag; circled: the order of steps",
        "+N: an empty cell taken by figure N; grey: beyond the picture",
    };
    for (const char* text : notes) {
        put(out, R"(<text x="8" y=")", line, R"(" font-size="12">)", text, "</text>\n");
        line += 19;
    }
    put(out, "</svg>\n");
    return out.take();
}

}  // namespace explain
