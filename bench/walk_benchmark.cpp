// The scan and the walks on worst-case 60 x 60 grids, per cell.
#include <benchmark/benchmark.h>

#include <cstring>

#include "analysis/figure_walk.h"
#include "analysis/grid.h"

namespace {

// Each benchmark gives traceGrid a rule for which cells are filled. traceGrid paints the picture
// once, before timing, then traces a fresh copy in each iteration. Only the spiral rule reads the
// grid from makeSpiral, which is built once and shared.
constexpr int SIZE = 60;
constexpr double CELLS = SIZE * SIZE;

using Pattern = bool (*)(const analysis::Grid& spiral, int row, int column);

analysis::Grid makeSpiral() {
    // A wall that turns right whenever going on would touch itself, leaving one-cell corridors.
    analysis::Grid grid{};
    const int rowStep[] = {0, 1, 0, -1};
    const int columnStep[] = {1, 0, -1, 0};
    auto inside = [](int r, int c) { return r >= 1 && r <= SIZE && c >= 1 && c <= SIZE; };
    // The cell after next must be empty too, or the wall would close its corridor. Going up column
    // 1 it stops at row 3, because row 1 is filled.
    auto canMove = [&](int r, int c, int d) {
        int r1 = r + rowStep[d], c1 = c + columnStep[d];
        int r2 = r1 + rowStep[d], c2 = c1 + columnStep[d];
        return inside(r1, c1) && grid.cells[r1][c1] == analysis::CELL_EMPTY &&
               (!inside(r2, c2) || grid.cells[r2][c2] == analysis::CELL_EMPTY);
    };
    int r = 1, c = 1, d = 0;
    grid.cells[r][c] = analysis::CELL_FILLED;
    // Two refused directions in a row end the wall; any move resets the count.
    for (int turns = 0; turns < 2;) {
        if (canMove(r, c, d)) {
            r += rowStep[d];
            c += columnStep[d];
            grid.cells[r][c] = analysis::CELL_FILLED;
            turns = 0;
        } else {
            d = (d + 1) % 4;
            ++turns;
        }
    }
    return grid;
}

void traceGrid(benchmark::State& state, Pattern pattern) {
    static const analysis::Grid spiral = makeSpiral();
    analysis::Grid picture{};
    for (int r = 1; r <= SIZE; ++r) {
        for (int c = 1; c <= SIZE; ++c) {
            picture.cells[r][c] =
                pattern(spiral, r, c) ? analysis::CELL_FILLED : analysis::CELL_EMPTY;
        }
    }
    analysis::Grid grid{};
    analysis::Figures figures{};
    for (auto _ : state) {
        // Tracing marks cells visited and carries lastStep and figureCount over, so both are reset
        // here, within the timed part.
        std::memcpy(&grid, &picture, sizeof grid);
        figures = {};
        analysis::traceFigures(grid, figures, SIZE, SIZE, nullptr);
        benchmark::DoNotOptimize(figures);
    }
    // The inverted rate is seconds per cell: 3.6 us per iteration over 3600 cells gives 1 ns.
    state.counters["per_cell"] = benchmark::Counter(
        CELLS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK_CAPTURE(traceGrid, full, [](const analysis::Grid&, int, int) { return true; });
// No filled cells share a side, so this makes 1800 one-cell figures; sizes past figure 127 are not
// stored.
BENCHMARK_CAPTURE(traceGrid, checkerboard,
                  [](const analysis::Grid&, int r, int c) { return (r + c) % 2 == 0; });
BENCHMARK_CAPTURE(traceGrid, columnStripes,
                  [](const analysis::Grid&, int, int c) { return c % 2 == 1; });
// With nothing filled below its first cell, each row is entered through the walk's restart.
BENCHMARK_CAPTURE(traceGrid, rowStripes,
                  [](const analysis::Grid&, int r, int) { return r % 2 == 1; });
BENCHMARK_CAPTURE(traceGrid, spiral, [](const analysis::Grid& s, int r, int c) {
    return s.cells[r][c] == analysis::CELL_FILLED;
});

BENCHMARK_MAIN();
