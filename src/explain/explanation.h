// What figures-explain finds out about one picture: the header as the reader cut it, the cells,
// every step of the walk, the summary slot by slot, the likely mistakes and the outcome figures
// would give. Everything is gathered from one run of the program's own reader, run, walk and
// summary, heard through their observers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/figure_walk.h"
#include "analysis/size_summary.h"
#include "explain/dry_result.h"
#include "explain/picture_bytes.h"
#include "explain/warning_kinds.h"
#include "platform/file_services.h"
#include "platform/process_services.h"
#include "text/shown_bytes.h"
#include "textio/run_time_stop.h"

namespace explain {

using Bytes = std::vector<unsigned char>;

// One header count: its token's bytes [start, end) in the file and what it became.
struct CountRead {
    Offset start = 0;
    Offset end = 0;
    std::int32_t value = 0;
    std::uint16_t kept = 0;  // the low 16 bits, which the run keeps
    bool isNumber = true;    // false: the token is no number, and the run stops with 106
};

enum class SkipEnd { CARRIAGE_RETURN, CR_LF, END_OF_FILE_CHAR, END_OF_DATA };

// The header as the reader took it. Fields past the point where the run stopped stay unset.
struct HeaderRead {
    std::optional<CountRead> rows;
    std::optional<CountRead> columns;
    bool countsAccepted = false;  // the check after the two counts passed
    // The byte taken and thrown away right after the second count; none at the end of the data.
    std::optional<Offset> discardedAt;
    Offset skipStart = 0;  // the line skip's bytes: [skipStart, cellsStart)
    SkipEnd skipEnd = SkipEnd::END_OF_DATA;
    Offset cellsStart = 0;
};

// One cell of the walk's view, the border of one row and one column beyond the picture
// included.
struct CellTrace {
    bool inPicture = false;
    bool filled = false;        // as loaded
    unsigned char byte = 0;     // the byte it was loaded from
    bool fromData = false;      // false: past the end of the data, the end-of-file character
    Offset offset = 0;          // where its byte stands in the file, when fromData
    std::uint16_t takenBy = 0;  // the figure whose walk marked it while it was filled
    std::uint16_t plusBy = 0;   // "+": the first figure that marked it while it was not filled
    bool isFirst = false;       // a figure's first cell
};

// What the cell a step arrived on was when the walk marked it: a filled cell it takes, one
// already taken, a cell not filled (empty, or beyond the picture) that is marked all the same,
// or none, when the step marked nothing (a restart with no remembered direction).
enum class Landing { NONE, TAKES, ALREADY_TAKEN, NOT_FILLED };

// One move of a walk, from where the cursor stood to where it arrived, with the remembered
// direction and the figure's size right after it.
struct Step {
    analysis::WalkMove move;
    std::uint16_t fromRow, fromColumn, row, column;
    analysis::StepDirection lastStep;  // the remembered direction after the step
    std::uint16_t size;
    Landing landing = Landing::NONE;
};

struct FigureTrace {
    std::uint16_t number = 0;
    std::uint16_t row = 0, column = 0;                       // the first cell
    analysis::StepDirection lastStep = analysis::STEP_NONE;  // the direction when it began
    std::uint16_t size = 0;
    int upSteps = 0;
    int restarts = 0;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> cells;  // taken, in the walk's order
    std::vector<Step> steps;
};

// One moment of the walk as the page steps through it: a figure's start, one of its moves, its
// end, and at last the summary.
enum class FrameKind { START, MOVE, END, SUMMARY };

struct Frame {
    FrameKind kind = FrameKind::SUMMARY;
    std::size_t figure = 0;             // START, MOVE, END: the index in figures
    std::size_t step = 0;               // MOVE: the index in the figure's steps
    std::uint16_t row = 0, column = 0;  // the cursor afterwards
    analysis::StepDirection lastStep = analysis::STEP_NONE;
    std::uint16_t size = 0;
    std::size_t taken = 0;    // the cells the figure has taken so far
    bool takes = false;       // the frame took the cursor's cell
    bool marksBlank = false;  // the frame marked the cursor's cell while it was not filled
};

// Where each byte went, as ranges [from, to) in the file's order; a byte of no range was passed
// over before a count.
enum class ByteRole { COUNT, DISCARDED, SKIP, CELL, LEFT };
struct RoleRange {
    ByteRole role;
    Offset from, to;
};

// One slot of the size table as the summary reads it: only slots 1 to rowCount that hold a
// figure are listed, and each of them counts.
struct SlotTrace {
    std::uint16_t slot = 0;
    std::int16_t size = 0;
    std::uint16_t positiveSoFar = 0;  // positiveCount after this slot
    std::uint16_t recursAt = 0;       // the first later slot up to columnCount with the same size
};

// "mistake" or "note", in the text, the JSON and the drawing alike.
const char* severityName(Severity severity);

// What figures would leave behind.
struct Outcome {
    textio::RunOutcome run{};
    int status = 0;
    std::optional<Bytes> result;         // test.res afterwards; none when it would not be created
    std::optional<std::string> message;  // the stop message with its CR LF
    // The test.res asked about, and why the run's outcome with it cannot be told without
    // writing (NOTHING: it can).
    std::string resultName = "test.res";
    platform::Untold untold = platform::Untold::NOTHING;
};

// The corrected picture figures-explain offers for a picture with mistakes.
enum class FixState : std::uint8_t {
    NOT_NEEDED,  // no mistake: the picture is as meant
    OFFERED,     // a corrected picture, run and found to have no mistake
    NONE,        // a mistake, but no corrected picture can be offered
};

struct Fix {
    FixState state = FixState::NOT_NEEDED;
    Bytes picture;      // OFFERED: the corrected test.dat
    Bytes result;       // OFFERED: what figures writes to test.res for it
    std::string words;  // OFFERED: what it mends; NONE: why none is offered
};

struct Explanation {
    std::string pictureName;
    bool pictureIsFolder = false;  // the name leads to a folder, as the system tells
    PictureBytes bytes;            // what the run read, as far as the report needs it
    HeaderRead header;
    std::uint16_t rowCount = 0, columnCount = 0;
    bool pictureLoaded = false;  // the cells were read and traced
    std::size_t cellsFromData = 0;
    Offset cellsEnd = 0;  // the offset after the last byte the cells took
    // (rowCount + 1) x (columnCount + 1) cells, row-major, from (1, 1).
    std::vector<CellTrace> cells;
    std::vector<FigureTrace> figures;
    std::uint32_t figureCount = 0;
    std::vector<SlotTrace> slots;
    analysis::SizeSummary summary{};
    std::vector<Warning> warnings;
    Outcome outcome;
    Fix fix;                       // once the warnings are found
    std::vector<Frame> walk;       // the walk moment by moment, then the summary
    std::vector<RoleRange> roles;  // the bytes' roles, up to the file's known end

    [[nodiscard]] bool hasMistake() const {
        // std::any_of over the iterators: the playground's C++ library has no ranges one.
        return std::any_of(warnings.begin(), warnings.end(), [](const Warning& warning) {
            return warning.severity() == Severity::MISTAKE;
        });
    }

    [[nodiscard]] CellTrace& cell(std::uint32_t row, std::uint32_t column) {
        return cells[(row - 1) * (columnCount + 1U) + (column - 1)];
    }
    [[nodiscard]] const CellTrace& cell(std::uint32_t row, std::uint32_t column) const {
        return cells[(row - 1) * (columnCount + 1U) + (column - 1)];
    }
};

// The process of a host that looks after it itself (the playground's page, a test): nothing to
// ready, no interrupt key to catch, nothing to write; a run never asks it to end.
const platform::ProcessServices& hostedProcess();

// Runs figures once over the picture file called name, reached through the file services as
// test.dat, with test.res kept in memory: nothing on disk is created or changed, and nothing is
// read but what the run reads. Whatever the file does meanwhile, the result is the run's. The
// run goes through the one entry with the process services given; the interrupt key stops it
// as it stops figures. pictureIsFolder is the system's answer for the picture's name, which
// the run itself cannot tell from a file it may not read.
// Given a probe, test.res is asked about through it as a dry run asks (explain/dry_result.h).
Explanation explainPicture(const std::string& name, const platform::FileServices& services,
                           const platform::ProcessServices& process = hostedProcess(),
                           bool pictureIsFolder = false, const ResultProbe& probe = {});

// The warnings and the outcome of the picture with these bytes, as test.dat, gathered without
// the walk and without a fix of its own: how a fix is proven.
Explanation warningsOf(const Bytes& picture);

// The walk's frames and the bytes' roles, from what the run told: made once the run is over.
void completeModel(Explanation& explanation);

// A byte for a reader: SP, CR, LF, TAB, NUL, SUB, a printable character in quotes, else hex.
using text::byteName;

// The words for a step direction (none, down, right) and a walk move (down, right, up,
// untested, restart), in the text and the JSON alike.
const char* stepName(analysis::StepDirection step);
const char* moveName(analysis::WalkMove move);

// The bytes [from, to) in byteName's words, a run of printable ones as one quoted string, cut
// after limit bytes or at the first byte not kept, with a count of the rest.
std::string describeBytes(const PictureBytes& bytes, Offset from, Offset to,
                          std::size_t limit = 24);
std::string describeBytes(const Bytes& bytes, std::size_t from, std::size_t to,
                          std::size_t limit = 24);

// "1 byte", "2 bytes": a count and its thing, plural unless it is one.
std::string counted(std::uint64_t count, const std::string& thing);

// "offset 4" for one byte, "offsets 4 to 5" for the bytes [from, to).
std::string offsetRange(Offset from, Offset to);

// A name or an argument for a terminal: as it is when every byte is printable ASCII, else in
// describeBytes's words, so that no control byte reaches the terminal.
using text::shownName;

}  // namespace explain
