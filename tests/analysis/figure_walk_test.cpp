// The walk and the scan on whole pictures: sizes, figure numbers, marks and the carried step.
#include "analysis/figure_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using analysis::STEP_DOWN;
using analysis::STEP_NONE;
using analysis::STEP_RIGHT;

struct Picture {
    analysis::Grid grid{};
    analysis::Figures figures{};
    std::uint16_t rows = 0;
    std::uint16_t columns = 0;
};

// Rows separated by '/', '#' filled and '.' empty.
void load(Picture& picture, const std::string& rows) {
    std::uint16_t row = 1;
    std::uint16_t column = 0;
    for (char cell : rows) {
        if (cell == '/') {
            ++row;
            column = 0;
            continue;
        }
        ++column;
        analysis::setCell(picture.grid, row, column,
                          cell == '#' ? analysis::CELL_FILLED : analysis::CELL_EMPTY);
        if (column > picture.columns) picture.columns = column;
    }
    picture.rows = rows.empty() ? 0 : row;
}

std::vector<int> sizes(const Picture& picture) {
    std::vector<int> found;
    for (std::uint32_t slot = 1; slot <= picture.figures.figureCount && slot <= 127; ++slot) {
        found.push_back(analysis::sizeAt(picture.figures.sizeTable, slot));
    }
    return found;
}

// The picture and the row and column beyond it, with 'v' for a marked cell.
std::string marks(const Picture& picture) {
    std::string shown;
    for (int row = 1; row <= picture.rows + 1; ++row) {
        if (row > 1) shown += '/';
        for (int column = 1; column <= picture.columns + 1; ++column) {
            std::uint16_t cell = picture.grid.cells[row][column];
            shown += cell == analysis::CELL_VISITED  ? 'v'
                     : cell == analysis::CELL_FILLED ? '#'
                                                     : '.';
        }
    }
    return shown;
}

TEST(FigureWalk, Pictures) {
    struct Case {
        const char* name;
        std::string rows;
        std::vector<int> sizes;
        analysis::StepDirection lastStep;
        std::string marks;  // empty: not checked
    };
    const Case cases[] = {
        {"single", "#", {1}, STEP_NONE, "v./.."},
        {"verticalBar", "#/#/#", {1}, STEP_DOWN, ""},
        {"horizontalBar", "###", {2}, STEP_RIGHT, ""},
        {"square", "##/##", {2}, STEP_RIGHT, ""},
        {"ring", "###/#.#/###", {4}, STEP_RIGHT, ""},
        {"u", "#.#/#.#/###", {3}, STEP_RIGHT, ""},
        {"t", "###/.#./.#.", {2, 1}, STEP_DOWN, "vvv./.v../.v../...."},
        // Figure 2 moves right onto a blank cell untested; the cell below its start stays filled.
        {"carriedRightStep", "##..#/....#", {2, 1, 1}, STEP_RIGHT, "vv..vv/....v./......"},
        // Two restarts beside the first cell of figure 2, the second one after a turn right.
        {"restartTwice", "###./#.##", {2, 3}, STEP_RIGHT, "vvv../vvvv./....."},
        {"empty", "../..", {}, STEP_NONE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture;
        load(picture, c.rows);
        analysis::traceFigures(picture.grid, picture.figures, picture.rows, picture.columns,
                               nullptr);
        EXPECT_EQ(sizes(picture), c.sizes);
        EXPECT_EQ(picture.figures.figureCount, c.sizes.size());
        EXPECT_EQ(picture.figures.lastStep, c.lastStep);
        if (!c.marks.empty()) {
            EXPECT_EQ(marks(picture), c.marks);
        }
    }
}

TEST(FigureWalk, LastStepCarriesOverFromAnEarlierPicture) {
    // Starting with a right step already taken, the walk from (1,1) moves right untested and
    // never visits the filled cell below, which becomes a figure of its own.
    Picture picture;
    load(picture, "#./#.");
    picture.figures.lastStep = STEP_RIGHT;
    analysis::traceFigures(picture.grid, picture.figures, picture.rows, picture.columns, nullptr);
    EXPECT_EQ(sizes(picture), (std::vector<int>{1, 1}));
    EXPECT_EQ(marks(picture), "vv./v../...");
}

std::string fullGridRows(char (*cell)(int row, int column)) {
    std::string rows;
    for (int row = 1; row <= 60; ++row) {
        if (row > 1) rows += '/';
        for (int column = 1; column <= 60; ++column) rows += cell(row, column);
    }
    return rows;
}

TEST(FigureWalk, WholeGrid) {
    struct Case {
        const char* name;
        char (*cell)(int row, int column);
        int figures;
        std::vector<int> firstSizes;
        analysis::StepDirection lastStep;
    };
    const Case cases[] = {
        // Each filled cell stands alone: 1800 figures, of which only 127 have a slot.
        {"checkerboard",
         [](int r, int c) { return (r + c) % 2 == 0 ? '#' : '.'; },
         1800,
         {1, 1, 1},
         STEP_NONE},
        // Down the first column, along the bottom row, up the last column (59 upward steps),
        // then one restart along the top row.
        {"ring",
         [](int r, int c) { return r == 1 || r == 60 || c == 1 || c == 60 ? '#' : '.'; },
         1,
         {61},
         STEP_RIGHT},
        {"lastColumn", [](int, int c) { return c == 60 ? '#' : '.'; }, 1, {1}, STEP_DOWN},
        {"lastRow", [](int r, int) { return r == 60 ? '#' : '.'; }, 1, {2}, STEP_RIGHT},
        // The last column is one figure; then each bottom cell but the last two restarts once,
        // downward into the row below the picture.
        {"lastRowAndColumn",
         [](int r, int c) { return r == 60 || c == 60 ? '#' : '.'; },
         60,
         {1, 2, 2},
         STEP_DOWN},
        {"columnStripes",
         [](int, int c) { return c % 2 == 1 ? '#' : '.'; },
         30,
         {1, 1, 1},
         STEP_DOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture;
        load(picture, fullGridRows(c.cell));
        analysis::traceFigures(picture.grid, picture.figures, picture.rows, picture.columns,
                               nullptr);
        EXPECT_EQ(picture.figures.figureCount, c.figures);
        std::vector<int> found = sizes(picture);
        found.resize(c.firstSizes.size());
        EXPECT_EQ(found, c.firstSizes);
        EXPECT_EQ(picture.figures.lastStep, c.lastStep);
    }
}

// Writes every event of a watched walk as a token: f<figure>@<row>,<column> for a start,
// m<row>,<column> for a mark, v > ^ for a tested move down, right or up, ?<lastStep> for the
// untested first move, *<lastStep> for a restart (each with @<row>,<column> where it arrived),
// s<figure>=<size> for the size. Also counts, per figure, the moves that make up its size.
struct WalkLog {
    std::string text;
    std::vector<int> upsAndRestarts;
    std::vector<std::pair<int, int>> marked;
    int sizesToldWrong = 0;  // moves whose size so far is not 1 + the steps up and restarts before

    void add(const std::string& token) { text += (text.empty() ? "" : " ") + token; }

    static WalkLog& of(void* context) { return *static_cast<WalkLog*>(context); }
    static std::string at(int row, int column) {
        return std::to_string(row) + "," + std::to_string(column);
    }

    static constexpr analysis::WalkObserver OBSERVER = {
        nullptr,
        [](void* c, std::uint16_t figure, std::uint16_t row, std::uint16_t column) {
            of(c).add("f" + std::to_string(figure) + "@" + at(row, column));
            of(c).upsAndRestarts.push_back(0);
        },
        [](void* c, std::uint16_t row, std::uint16_t column) {
            of(c).add("m" + at(row, column));
            of(c).marked.emplace_back(row, column);
        },
        [](void* c, analysis::WalkMove move, analysis::StepDirection lastStep, std::uint16_t row,
           std::uint16_t column, std::uint16_t size) {
            const char* kinds[] = {"v", ">", "^", "?", "*"};
            std::string token = kinds[move];
            if (move == analysis::MOVE_WITHOUT_LOOKING || move == analysis::MOVE_RESTART) {
                token += std::to_string(static_cast<int>(lastStep));
            }
            of(c).add(token + "@" + at(row, column));
            if (move == analysis::MOVE_UP || move == analysis::MOVE_RESTART) {
                ++of(c).upsAndRestarts.back();
            }
            if (size != 1 + of(c).upsAndRestarts.back()) ++of(c).sizesToldWrong;
        },
        [](void* c, std::uint16_t figure, std::uint16_t size) {
            of(c).add("s" + std::to_string(figure) + "=" + std::to_string(size));
        },
    };
};

TEST(WatchedWalk, TellsEveryStep) {
    // Figure 1: the untested first move stays put (no step yet), goes down, then restarts down
    // onto the visited cell. Figure 2: a restart down onto a blank cell, two steps right, and a
    // second restart, now to the right.
    Picture picture;
    load(picture, "###./#.##");
    WalkLog log;
    analysis::WalkObserver observer = WalkLog::OBSERVER;
    observer.context = &log;
    analysis::traceFigures(picture.grid, picture.figures, picture.rows, picture.columns, &observer);
    EXPECT_EQ(log.text,
              "f1@1,1 m1,1 ?0@1,1 m1,1 v@2,1 m2,1 *1@2,1 m2,1 s1=2 "
              "f2@1,2 m1,2 *1@2,2 m2,2 >@2,3 m2,3 >@2,4 m2,4 *2@1,3 m1,3 s2=3");

    // Carried over from figure 1, the untested move of figure 2 goes right onto a blank cell.
    Picture carried;
    load(carried, "##..#/....#");
    WalkLog second;
    observer.context = &second;
    analysis::traceFigures(carried.grid, carried.figures, carried.rows, carried.columns, &observer);
    EXPECT_NE(second.text.find("f2@1,5 m1,5 ?2@1,6 m1,6 s2=1"), std::string::npos) << second.text;
}

TEST(WatchedWalk, SameWalkAsWithNoObserver) {
    // On every kind of picture the watched walk marks, sizes and carries exactly what the
    // program's (with no observer) does, every mark is heard, and each size is 1 + the upward steps
    // + the restarts.
    const std::string pictures[] = {
        "#",
        "###/#.#/###",
        "###/.#./.#.",
        "##..#/....#",
        "###./#.##",
        fullGridRows(
            [](int r, int c) { return r == 1 || r == 60 || c == 1 || c == 60 ? '#' : '.'; }),
        fullGridRows([](int r, int c) { return r == 60 || c == 60 ? '#' : '.'; }),
        fullGridRows([](int r, int c) { return (r * 7 + c * 3) % 5 < 2 ? '#' : '.'; }),
    };
    for (const std::string& rows : pictures) {
        SCOPED_TRACE(rows.substr(0, 20));
        Picture plain;
        load(plain, rows);
        analysis::traceFigures(plain.grid, plain.figures, plain.rows, plain.columns, nullptr);
        Picture watched;
        load(watched, rows);
        WalkLog log;
        analysis::WalkObserver observer = WalkLog::OBSERVER;
        observer.context = &log;
        analysis::traceFigures(watched.grid, watched.figures, watched.rows, watched.columns,
                               &observer);
        EXPECT_EQ(marks(watched), marks(plain));
        EXPECT_EQ(sizes(watched), sizes(plain));
        EXPECT_EQ(watched.figures.lastStep, plain.figures.lastStep);
        ASSERT_EQ(log.upsAndRestarts.size(), watched.figures.figureCount);
        EXPECT_EQ(log.sizesToldWrong, 0);
        std::vector<int> fromMoves;
        for (int counted : log.upsAndRestarts) fromMoves.push_back(1 + counted);
        fromMoves.resize(std::min<std::size_t>(fromMoves.size(), 127));
        EXPECT_EQ(fromMoves, sizes(watched));
        for (auto [row, column] : log.marked) {
            EXPECT_EQ(watched.grid.cells[row][column], analysis::CELL_VISITED);
        }
    }
}

TEST(SizeTable, HasNoSlotAbove127) {
    analysis::SizeTable table{};
    analysis::storeSize(table, 127, 5);
    analysis::storeSize(table, 128, 9);
    analysis::storeSize(table, 0, 9);
    EXPECT_EQ(analysis::sizeAt(table, 127), 5);
    EXPECT_EQ(analysis::sizeAt(table, 128), 0);
    EXPECT_EQ(analysis::sizeAt(table, 65535), 0);
    EXPECT_EQ(analysis::sizeAt(table, 0), 0);
}

}  // namespace
