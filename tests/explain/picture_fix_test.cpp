// The promise of the fix, on pictures made at random: each drawn as intended and then with the
// mistakes people make on them, one or two at a time. Where the mistakes can be undone, the fix
// comes in one round, has no mistake left, gives the intended picture's cells and test.res, and
// the warnings name each mistake made; where they cannot (cells left out, a picture of "."
// alone), no fix is offered and the words say why.
#include "explain/picture_fix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "explain/explanation.h"
#include "explain/memory_picture.h"
#include "run/program_run.h"

namespace {

using explain::Bytes;
using explain::Explanation;
using explain::FixState;

Explanation explained(const std::string& bytes) {
    explain::MemoryPicture picture(reinterpret_cast<const unsigned char*>(bytes.data()),
                                   bytes.size());
    return explain::explainPicture(program::PICTURE_NAME, picture.services());
}

std::set<std::string> kindsOf(const Explanation& explanation) {
    std::set<std::string> kinds;
    for (const explain::Warning& warning : explanation.warnings) kinds.insert(warning.name());
    return kinds;
}

std::string text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The cells as loaded, a string a row: # filled, . not.
std::string loaded(const Explanation& explanation) {
    std::string grid;
    for (std::uint32_t row = 1; row <= explanation.rowCount && !explanation.cells.empty(); ++row) {
        for (std::uint32_t column = 1; column <= explanation.columnCount; ++column) {
            grid += explanation.cell(row, column).filled ? '#' : '.';
        }
        grid += '/';
    }
    return grid;
}

// The mistakes people make on a picture, each of which can be undone.
enum class Mistake {
    LF_LINE_ENDS,     // an editor's default: every line ends with LF, each row on its own line
    DOTS,             // "." for the empty cells of a picture that also has "#"
    ROW_LINE_ENDS,    // CR LF after each row
    NO_SPACE,         // no byte between the counts and the header's line end
    BYTE_ORDER_MARK,  // an editor's UTF-8 mark
    UTF_8_CELLS,      // the filled cells drawn with a character of several bytes
    UTF_8_DOTS,       // and the empty ones with a middle dot
    TAB_CELLS,        // a tab in place of an empty cell
    TAB_INDENT,       // a tab in front of each row
    TRAILING_SUB,     // an editor's end-of-file mark after the last cell
};

constexpr Mistake EVERY_MISTAKE[] = {
    Mistake::LF_LINE_ENDS,    Mistake::DOTS,        Mistake::ROW_LINE_ENDS, Mistake::NO_SPACE,
    Mistake::BYTE_ORDER_MARK, Mistake::UTF_8_CELLS, Mistake::UTF_8_DOTS,    Mistake::TAB_CELLS,
    Mistake::TAB_INDENT,      Mistake::TRAILING_SUB};

// The warning that names each.
const char* kindOf(Mistake mistake) {
    switch (mistake) {
        case Mistake::LF_LINE_ENDS:
            return "bare-line-feed";
        case Mistake::DOTS:
            return "printable-empty-cell";
        case Mistake::ROW_LINE_ENDS:
            return "line-end-in-picture";
        case Mistake::NO_SPACE:
            return "no-byte-after-count";
        case Mistake::BYTE_ORDER_MARK:
            return "byte-order-mark";
        case Mistake::UTF_8_CELLS:
        case Mistake::UTF_8_DOTS:
            return "utf-8-cell";
        case Mistake::TAB_CELLS:
            return "control-cell";
        case Mistake::TAB_INDENT:
            return "tab-indent";
        case Mistake::TRAILING_SUB:
            return "data-left-over";
    }
    return "";
}

// Two that cannot be made together: each draws the same thing another way.
bool clash(Mistake one, Mistake other) {
    auto either = [&](Mistake a, Mistake b) {
        return (one == a && other == b) || (one == b && other == a);
    };
    return one == other || either(Mistake::LF_LINE_ENDS, Mistake::ROW_LINE_ENDS) ||
           either(Mistake::TAB_CELLS, Mistake::TAB_INDENT) ||
           either(Mistake::DOTS, Mistake::UTF_8_DOTS) ||
           either(Mistake::UTF_8_CELLS, Mistake::UTF_8_DOTS);
}

// An intended picture: its counts and cells.
struct Picture {
    std::uint16_t rows, columns;
    std::vector<bool> filled;  // row by row

    [[nodiscard]] bool any(bool value) const {
        return std::find(filled.begin(), filled.end(), value) != filled.end();
    }
};

// How a picture is drawn.
struct Drawing {
    bool mark = false;
    bool spaceAfterCounts = true;
    std::string lineEnd = "\r\n";
    bool rowsOnLines = false;
    std::string filled = "#";
    std::string empty = " ";
    std::vector<std::size_t> tabCells;  // empty cells drawn as a tab
    bool indent = false;
    bool trailingSub = false;
};

std::string draw(const Picture& picture, const Drawing& drawing) {
    std::string out = drawing.mark ? "\xEF\xBB\xBF" : "";
    out += std::to_string(picture.rows) + " " + std::to_string(picture.columns) +
           (drawing.spaceAfterCounts ? " " : "") + drawing.lineEnd;
    for (std::size_t row = 0; row < picture.rows; ++row) {
        if (drawing.indent && (row == 0 || drawing.rowsOnLines)) out += '\t';
        for (std::size_t column = 0; column < picture.columns; ++column) {
            std::size_t cell = row * picture.columns + column;
            bool tab = std::find(drawing.tabCells.begin(), drawing.tabCells.end(), cell) !=
                       drawing.tabCells.end();
            out += tab ? "\t" : picture.filled[cell] ? drawing.filled : drawing.empty;
        }
        if (drawing.rowsOnLines) out += drawing.lineEnd;
    }
    if (drawing.trailingSub) out += '\x1A';
    return out;
}

class Pictures {
public:
    explicit Pictures(unsigned seed) : random(seed) {}

    // Mostly small, now and then as large as the grid.
    Picture next() {
        auto side = [this]() {
            return static_cast<std::uint16_t>(chance(0.1) ? 55 + pick(6) : 1 + pick(9));
        };
        Picture picture{side(), side(), {}};
        double density = 0.2 + 0.6 * static_cast<double>(pick(100)) / 100;
        for (std::size_t i = 0; i < std::size_t{picture.rows} * picture.columns; ++i) {
            picture.filled.push_back(chance(density));
        }
        return picture;
    }

    // Whether the mistake can be made on the picture, and then its drawing.
    bool make(Mistake mistake, const Picture& picture, Drawing& drawing) {
        static const char* const wideCells[] = {"\xE2\x96\x88", "\xE2\x96\xA0", "\xE2\x94\x80",
                                                "\xF0\x9F\x9F\xA6", "\xC2\xA4"};
        switch (mistake) {
            case Mistake::LF_LINE_ENDS:
                drawing.lineEnd = "\n";
                drawing.rowsOnLines = true;
                return true;
            case Mistake::DOTS:
                drawing.empty = ".";
                return picture.any(true) && picture.any(false);
            case Mistake::ROW_LINE_ENDS:
                drawing.rowsOnLines = true;
                return picture.rows > 1;
            case Mistake::NO_SPACE:
                drawing.spaceAfterCounts = false;
                return true;
            case Mistake::BYTE_ORDER_MARK:
                drawing.mark = true;
                return true;
            case Mistake::UTF_8_CELLS:
                drawing.filled = wideCells[pick(std::size(wideCells))];
                return picture.any(true);
            case Mistake::UTF_8_DOTS:
                drawing.filled = wideCells[pick(std::size(wideCells))];
                drawing.empty = "\xC2\xB7";
                return picture.any(true) && picture.any(false);
            case Mistake::TAB_CELLS: {
                // Where another mistake draws the empty cells, most of them are left to it.
                std::size_t empties = static_cast<std::size_t>(
                    std::count(picture.filled.begin(), picture.filled.end(), false));
                std::size_t most =
                    std::min<std::size_t>(3, drawing.empty == " " ? empties : empties / 3);
                for (std::size_t i = 0; i < picture.filled.size(); ++i) {
                    if (!picture.filled[i] && drawing.tabCells.size() < most && chance(0.3)) {
                        drawing.tabCells.push_back(i);
                    }
                }
                return !drawing.tabCells.empty();
            }
            case Mistake::TAB_INDENT:
                drawing.indent = true;
                return true;
            case Mistake::TRAILING_SUB:
                drawing.trailingSub = true;
                return true;
        }
        return false;
    }

    std::size_t pick(std::size_t below) {
        return std::uniform_int_distribution<std::size_t>(0, below - 1)(random);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(random); }

private:
    std::mt19937 random;
};

// The seed of the random pictures: FIGURES_SEED picks others.
unsigned seedOr(unsigned seed) {
    const char* given = std::getenv("FIGURES_SEED");
    return given != nullptr && *given != '\0'
               ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
               : seed;
}

std::string named(const std::vector<Mistake>& mistakes) {
    std::string names;
    for (Mistake mistake : mistakes)
        names += std::string(names.empty() ? "" : " + ") + kindOf(mistake);
    return names;
}

// Every mistake alone and every pair that can be made together, on pictures of their own.
TEST(PictureFix, EachMistakeThatCanBeUndoneIsMendedInOneRound) {
    std::vector<std::vector<Mistake>> sets;
    for (Mistake one : EVERY_MISTAKE) {
        sets.push_back({one});
        for (Mistake other : EVERY_MISTAKE) {
            if (one < other && !clash(one, other)) sets.push_back({one, other});
        }
    }
    Pictures pictures(seedOr(20261224));
    int checked = 0;
    for (const std::vector<Mistake>& mistakes : sets) {
        for (int round = 0; round < 24; ++round) {
            Picture picture = pictures.next();
            Drawing drawing;
            bool made = std::all_of(mistakes.begin(), mistakes.end(), [&](Mistake mistake) {
                return pictures.make(mistake, picture, drawing);
            });
            if (!made) continue;
            ++checked;
            std::string intended = draw(picture, Drawing{});
            std::string wrong = draw(picture, drawing);
            SCOPED_TRACE(named(mistakes) + ": " + explain::shownName(wrong));
            Explanation meant = explained(intended);
            ASSERT_FALSE(meant.hasMistake()) << explain::shownName(intended);
            Explanation found = explained(wrong);
            std::set<std::string> kinds = kindsOf(found);
            for (Mistake mistake : mistakes) {
                EXPECT_EQ(kinds.count(kindOf(mistake)), 1U) << kindOf(mistake) << " not named";
            }
            ASSERT_EQ(found.fix.state, FixState::OFFERED) << found.fix.words;
            Explanation fixed = explained(text(found.fix.picture));
            EXPECT_FALSE(fixed.hasMistake()) << explain::shownName(text(found.fix.picture));
            EXPECT_EQ(fixed.fix.state, FixState::NOT_NEEDED);
            EXPECT_EQ(loaded(fixed), loaded(meant));
            ASSERT_TRUE(fixed.outcome.result && meant.outcome.result);
            EXPECT_EQ(text(*fixed.outcome.result), text(*meant.outcome.result));
            EXPECT_EQ(text(found.fix.result), text(*meant.outcome.result));
        }
    }
    EXPECT_GT(checked, 1000);
}

// What cannot be undone: cells left out at the end of one run of cells, or a whole row of a
// picture drawn row by row; a picture whose every cell is "."; alone and beside a mistake that
// can be.
TEST(PictureFix, NoFixWhereWhatWasMeantIsUnknown) {
    Pictures pictures(seedOr(4242) + 1);
    int checked = 0;
    for (int round = 0; round < 400; ++round) {
        Picture picture = pictures.next();
        Drawing drawing;
        std::vector<Mistake> others;
        Mistake other = EVERY_MISTAKE[pictures.pick(std::size(EVERY_MISTAKE))];
        if (other != Mistake::DOTS && other != Mistake::UTF_8_DOTS && other != Mistake::TAB_CELLS &&
            other != Mistake::TRAILING_SUB && pictures.make(other, picture, drawing)) {
            others.push_back(other);
        }
        std::string wrong;
        std::string why;
        if (round % 4 == 3) {
            // "." alone: every cell empty, drawn with ".".
            picture.filled.assign(picture.filled.size(), false);
            if (other == Mistake::UTF_8_CELLS) continue;
            drawing.empty = ".";
            wrong = draw(picture, drawing);
            why = "whether it stands for an empty cell or a filled one is unknown";
            if (others.empty()) {
                // With no other mistake, a picture of "." alone warns of nothing.
                Explanation plain = explained(wrong);
                EXPECT_FALSE(plain.hasMistake()) << explain::shownName(wrong);
                continue;
            }
        } else if (drawing.rowsOnLines && picture.rows > 1) {
            Picture shorter = picture;
            shorter.rows = static_cast<std::uint16_t>(picture.rows - 1);
            shorter.filled.resize(std::size_t{shorter.rows} * shorter.columns);
            wrong = draw(shorter, drawing);
            wrong.replace(wrong.find(std::to_string(shorter.rows) + " "),
                          std::to_string(shorter.rows).size(), std::to_string(picture.rows));
            why = "which cells were meant is unknown";
        } else if (!drawing.rowsOnLines && !drawing.indent) {
            wrong = draw(picture, drawing);
            std::size_t cut = 1 + pictures.pick(picture.filled.size());
            wrong.resize(wrong.size() - cut);
            why = "which cells were meant is unknown";
            if (drawing.filled != "#") continue;  // a character cut in two is another matter
        } else {
            continue;
        }
        ++checked;
        SCOPED_TRACE(named(others) + ": " + explain::shownName(wrong));
        Explanation found = explained(wrong);
        EXPECT_TRUE(found.hasMistake());
        EXPECT_EQ(found.fix.state, FixState::NONE);
        EXPECT_NE(found.fix.words.find(why), std::string::npos) << found.fix.words;
        EXPECT_FALSE(explain::pictureToWrite(found));
    }
    EXPECT_GT(checked, 200);
}

}  // namespace
