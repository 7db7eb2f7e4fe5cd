// Fuzzes a run state reused from picture to picture, as figures-batch's workers reuse theirs,
// against plain means: each picture runs on the reused state (reset after the last, the cells
// taken in batches, the walk reading cells straight) and on a new state with an observer (every
// cell read and checked one by one); then the walk's rules, stepped through on the grid as
// loaded with the bounds-checked accessors, must give the same figures and marks. After each
// picture the reset must leave the whole grid empty.
//
// Input: one byte, the most bytes a read delivers (0: 128); then up to four pictures, each
// five bytes and its cells: the row and the column count (a code: below 64 the count itself,
// else one of the counts at and beyond the grid's edge), how it stops (bits 0-1: 1 a read
// failing, 2 the interrupt key before a read, else not at all; bits 2-4: which read), and the
// number of cell bytes, low byte first. A cell byte below 128 is a space when even and # when
// odd, any other the byte 128 below it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "run/program_run.h"
#include "support/fake_run.h"
#include "support/fake_system.h"

namespace {

using analysis::CELL_VISITED;
using analysis::Grid;
using analysis::isFilled;
using analysis::setCell;
using analysis::STEP_DOWN;
using analysis::STEP_NONE;
using analysis::STEP_RIGHT;
using analysis::StepDirection;

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        __builtin_trap();
    }
}

// The state every picture reuses, kept outside the stack as the batch's workers keep theirs.
program::RunState reused;

struct Picture {
    std::string bytes;  // the whole test.dat
    std::uint16_t rows;
    std::uint16_t columns;
    int stop;  // 0: none, 1: a read fails, 2: the interrupt key before a read
    int read;  // which read
};

struct Outcome {
    support::ProgramEnd end;
    std::string result;
};

Outcome runOn(program::RunState& run, const Picture& picture, int readChunk,
              const program::RunObservers* observers) {
    support::FakeSystem fs;
    support::FakeProcess process;
    fs.files["test.dat"].bytes = picture.bytes;
    fs.readChunk = readChunk;
    if (picture.stop == 1) fs.fault = {support::FileCall::READ_SOME, picture.read, 154};
    int reads = 0;
    fs.beforeCall = [&](support::FileCall call) {
        if (picture.stop == 2 && call == support::FileCall::READ_SOME && ++reads == picture.read) {
            process.pressBreak();
        }
    };
    Outcome outcome{support::runWholeProgram(run, process, fs.services(), observers), {}};
    outcome.result = fs.contents("test.res");
    return outcome;
}

// The grid as loaded, before any walk.
struct Loaded {
    Grid grid{};
    bool seen = false;
    static void cellsLoaded(void* context, const Grid& grid) {
        auto& loaded = *static_cast<Loaded*>(context);
        loaded.grid = grid;
        loaded.seen = true;
    }
};

// The walk's rules stepped through one by one, with the checked accessors: the figures' sizes
// and the last step taken, the marks left in the grid.
struct Traced {
    std::vector<std::uint16_t> sizes;
    StepDirection lastStep = STEP_NONE;
};

Traced traceByTheRules(Grid& grid, std::uint32_t rows, std::uint32_t columns) {
    enum Step { ADVANCE, MARK, LOOK, SIDE_CHECK, SIDE_START, RECORD };
    Traced traced;
    for (std::uint32_t i = 1; i <= rows; ++i) {
        for (std::uint32_t j = 1; j <= columns; ++j) {
            if (!isFilled(grid, i, j)) continue;
            std::uint16_t size = 1;
            std::uint32_t row = i;
            std::uint32_t column = j;
            setCell(grid, i, j, CELL_VISITED);
            // Down or right onto a filled neighbour, down first; false when neither is filled.
            auto turns = [&] {
                if (isFilled(grid, row + 1, column)) {
                    traced.lastStep = STEP_DOWN;
                    return true;
                }
                if (isFilled(grid, row, column + 1)) {
                    traced.lastStep = STEP_RIGHT;
                    return true;
                }
                return false;
            };
            Step step = isFilled(grid, i + 1, j) ? ADVANCE : SIDE_CHECK;
            for (bool walking = true; walking;) {
                switch (step) {
                    case ADVANCE:
                        if (traced.lastStep == STEP_DOWN) ++row;
                        if (traced.lastStep == STEP_RIGHT) ++column;
                        step = MARK;
                        break;
                    case MARK:
                        setCell(grid, row, column, CELL_VISITED);
                        step = LOOK;
                        break;
                    case LOOK:
                        if (turns()) {
                            step = ADVANCE;
                        } else if (row > 1 && isFilled(grid, row - 1, column)) {
                            --row;
                            ++size;
                            step = MARK;
                        } else {
                            step = SIDE_CHECK;
                        }
                        break;
                    case SIDE_CHECK:
                        step = isFilled(grid, i, j + 1) ? SIDE_START : RECORD;
                        break;
                    case SIDE_START:
                        row = i;
                        column = j;
                        ++size;
                        if (traced.lastStep == STEP_DOWN) ++row;
                        if (traced.lastStep == STEP_RIGHT) ++column;
                        if (traced.lastStep != STEP_NONE) setCell(grid, row, column, CELL_VISITED);
                        step = turns() ? ADVANCE : RECORD;
                        break;
                    case RECORD:
                        traced.sizes.push_back(size);
                        walking = false;
                        break;
                }
            }
        }
    }
    return traced;
}

bool sameGrid(const Grid& a, const Grid& b) {
    return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0;
}

bool sameEnd(const Outcome& a, const Outcome& b) {
    return a.end.outcome.end == b.end.outcome.end && a.end.outcome.code == b.end.outcome.code &&
           a.end.outcome.location == b.end.outcome.location &&
           a.end.process.status == b.end.process.status &&
           a.end.process.console == b.end.process.console && a.result == b.result;
}

bool sameFigures(const analysis::Figures& figures, const Traced& traced) {
    if (figures.figureCount != traced.sizes.size() || figures.lastStep != traced.lastStep) {
        return false;
    }
    for (std::size_t k = 0; k < traced.sizes.size() && k < analysis::MAX_FIGURES; ++k) {
        if (analysis::sizeAt(figures.sizeTable, static_cast<std::uint32_t>(k + 1)) !=
            static_cast<std::int16_t>(traced.sizes[k])) {
            return false;
        }
    }
    return true;
}

std::uint16_t countOf(std::uint8_t code) {
    static constexpr std::uint16_t EDGES[] = {58, 59, 60, 61, 62, 65535, 60, 59};
    return code < 64 ? code : EDGES[code % 8];
}

void checkPicture(const Picture& picture, int readChunk) {
    Outcome plain{};
    Loaded loaded;
    {
        auto fresh = std::make_unique<program::RunState>();
        const textio::IoObserver everyCell{};
        program::RunObserver whenLoaded{&loaded, nullptr, nullptr, nullptr, Loaded::cellsLoaded,
                                        nullptr};
        program::RunObservers observers{nullptr, &everyCell, nullptr, &whenLoaded};
        plain = runOn(*fresh, picture, readChunk, &observers);
        if (loaded.seen && plain.end.outcome.end != textio::RUN_BROKEN) {
            Grid traced = loaded.grid;
            require(sameFigures(fresh->figures,
                                traceByTheRules(traced, fresh->rowCount, fresh->columnCount)),
                    "the walk's figures are not the rules' on the fresh state");
            require(sameGrid(fresh->grid, traced), "the walk's marks are not the rules'");
        }
    }

    Outcome again = runOn(reused, picture, readChunk, nullptr);
    require(sameEnd(again, plain), "the reused state ends otherwise than a fresh one");
    // A break lands after the batch of cells in hand rather than after one cell: the grids of
    // broken runs may differ, nothing else.
    if (loaded.seen && plain.end.outcome.end != textio::RUN_BROKEN) {
        Grid traced = loaded.grid;
        const Traced rules = traceByTheRules(traced, reused.rowCount, reused.columnCount);
        require(sameFigures(reused.figures, rules), "the reused state's figures differ");
        require(sameGrid(reused.grid, traced), "the reused state's grid differs");
    }
    program::resetRun(reused);
    const Grid empty{};
    require(sameGrid(reused.grid, empty), "the reset left a cell set");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int readChunk = data[0] % 129;
    std::size_t at = 1;
    program::resetRun(reused);
    for (int count = 0; count < 4 && at + 5 <= size; ++count) {
        Picture picture{};
        picture.rows = countOf(data[at]);
        picture.columns = countOf(data[at + 1]);
        picture.stop = data[at + 2] & 3;
        picture.read = ((data[at + 2] >> 2) & 7) + 1;
        std::size_t length = data[at + 3] | static_cast<std::size_t>(data[at + 4]) << 8;
        at += 5;
        if (length > size - at) length = size - at;
        picture.bytes =
            std::to_string(picture.rows) + " " + std::to_string(picture.columns) + " \r\n";
        for (std::size_t k = 0; k < length; ++k) {
            const std::uint8_t byte = data[at + k];
            picture.bytes +=
                static_cast<char>(byte < 128 ? ((byte & 1) != 0 ? '#' : ' ') : byte - 128);
        }
        at += length;
        checkPicture(picture, readChunk);
    }
    return 0;
}
