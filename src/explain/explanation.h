// What figures-explain finds out about one picture: the header as the reader cut it, the cells,
// every step of the walk, the summary slot by slot, the likely mistakes and the outcome figures
// would give. Everything is gathered by the program's own reader, run and walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/figure_walk.h"
#include "analysis/size_summary.h"
#include "platform/file_services.h"
#include "textio/run_time_stop.h"

namespace explain {

using Bytes = std::vector<unsigned char>;

// One header count: its token's bytes [start, end) in the file and what it became.
struct CountRead {
    std::size_t start = 0;
    std::size_t end = 0;
    std::int32_t value = 0;
    std::uint16_t kept = 0;  // the low 16 bits, which the run keeps
};

enum class SkipEnd { CARRIAGE_RETURN, CR_LF, END_OF_FILE_CHAR, END_OF_DATA };

// The header as the reader took it. Fields past the point where the run stopped stay unset.
struct HeaderRead {
    std::optional<CountRead> rows;
    std::optional<CountRead> columns;
    bool countsAccepted = false;  // the check after the two counts passed
    // The byte taken and thrown away right after the second count; none at the end of the data.
    std::optional<std::size_t> discardedAt;
    std::size_t skipStart = 0;  // the line skip's bytes: [skipStart, cellsStart)
    SkipEnd skipEnd = SkipEnd::END_OF_DATA;
    std::size_t cellsStart = 0;
};

// One cell of the walk's view, the border of one row and one column beyond the picture
// included.
struct CellTrace {
    bool inPicture = false;
    bool filled = false;            // as loaded
    unsigned char byte = 0;         // the byte it was loaded from
    bool fromData = false;          // false: past the end of the data, the end-of-file character
    std::uint16_t takenBy = 0;      // the figure whose walk marked it while it was filled
    std::uint16_t markedBlank = 0;  // the first figure that marked it while it was not filled
    bool isFirst = false;           // a figure's first cell
};

// One move of a walk, from where the cursor stood to where it arrived, with the remembered
// direction and the figure's size right after it.
struct Step {
    analysis::WalkMove move;
    std::uint16_t fromRow, fromColumn, row, column;
    analysis::StepDirection lastStep;
    std::uint16_t size;
};

struct FigureTrace {
    std::uint16_t number = 0;
    std::uint16_t row = 0, column = 0;                      // the first cell
    analysis::StepDirection carried = analysis::STEP_NONE;  // lastStep when the walk began
    std::uint16_t size = 0;
    int upSteps = 0;
    int restarts = 0;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> cells;  // taken, in the walk's order
    std::vector<Step> steps;
};

// One slot of the size table as the summary reads it: only slots 1 to rowCount that hold a
// figure are listed, and each of them counts.
struct SlotTrace {
    std::uint16_t slot = 0;
    std::int16_t size = 0;
    std::uint16_t positiveSoFar = 0;  // positiveCount after this slot
    std::uint16_t recursAt = 0;       // the first later slot up to columnCount with the same size
};

struct Warning {
    std::string kind;
    std::string text;
};

// What figures would leave behind.
struct Outcome {
    textio::RunOutcome run{};
    int status = 0;
    std::optional<Bytes> result;         // test.res afterwards; none when it would not be created
    std::optional<std::string> message;  // the stop message with its CR LF
};

struct Explanation {
    std::string pictureName;
    Bytes bytes;             // what the run read, or the whole file when it is a plain file
    bool wholeFile = false;  // bytes holds the file to its end
    HeaderRead header;
    std::uint16_t rowCount = 0, columnCount = 0;
    bool pictureLoaded = false;  // the cells were read and traced
    std::size_t cellsFromData = 0;
    // (rowCount + 1) x (columnCount + 1) cells, row-major, from (1, 1).
    std::vector<CellTrace> cells;
    std::vector<FigureTrace> figures;
    std::uint32_t figureCount = 0;
    std::vector<SlotTrace> slots;
    analysis::SizeSummary summary{};
    std::vector<Warning> warnings;
    Outcome outcome;

    [[nodiscard]] CellTrace& cell(std::uint32_t row, std::uint32_t column) {
        return cells[(row - 1) * (columnCount + 1U) + (column - 1)];
    }
    [[nodiscard]] const CellTrace& cell(std::uint32_t row, std::uint32_t column) const {
        return cells[(row - 1) * (columnCount + 1U) + (column - 1)];
    }
};

// Reads the picture file at path through the system's file services exactly as figures reads
// test.dat, in a run whose test.res is kept in memory: nothing on disk is created or changed.
Explanation explainPicture(const std::string& path, const platform::FileServices& system);

// A byte for a reader: SP, CR, LF, TAB, NUL, SUB, a printable character in quotes, else hex.
std::string byteName(unsigned char byte);

// The words for a step direction (none, down, right) and a walk move (down, right, up,
// untested, restart), in the text and the JSON alike.
const char* stepName(analysis::StepDirection step);
const char* moveName(analysis::WalkMove move);

// The bytes [from, to) of the explanation's data, in byteName's words, cut after limit bytes.
std::string describeBytes(const Bytes& bytes, std::size_t from, std::size_t to,
                          std::size_t limit = 24);

}  // namespace explain
