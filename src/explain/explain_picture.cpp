// Gathers an explanation from one run of the program: the explaining file services keep what
// the run read and wrote, the observers hear each check, each number and each step of the walk,
// and the reader's own offsets tell which bytes each step took. Nothing is read twice, so the
// explanation cannot disagree with the run, whatever the file does meanwhile.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "explain/explaining_services.h"
#include "explain/explanation.h"
#include "explain/warnings.h"
#include "run/program_entry.h"
#include "run/program_run.h"

namespace explain {
namespace {

using program::RunState;

constexpr unsigned char CR = 13;
constexpr unsigned char LF = 10;
constexpr unsigned char SUB = 26;

// How many bytes of the line skip are kept from its start: more than any report lists.
constexpr Offset SKIP_KEPT = 1 + 256;
// How many bytes are kept from the cells' start: every cell of the largest picture, and the
// rest of the reader's buffer after the last one.
constexpr Offset CELLS_KEPT =
    Offset{analysis::MAX_ROWS} * analysis::MAX_COLUMNS + Offset{2} * textio::TEXT_BUFFER_SIZE;
// The head of the file, where an encoding shows itself.
constexpr Offset HEAD_KEPT = 4096;

// Hears the run: its checks and numbers (the header and the cells) and its walk (the figures).
struct Gatherer {
    Explanation& explanation;
    RunState& run;
    ExplainingServices& files;
    Offset afterCounts = 0;  // the reader's offset at the check after the two counts
    bool byteWaitedAfterCounts = false;
    std::size_t cellsRead = 0;
    bool gridSeen = false;
    std::uint16_t row = 0, column = 0;  // the walk's cursor
    analysis::StepDirection lastStep = analysis::STEP_NONE;

    static Gatherer& of(void* context) { return *static_cast<Gatherer*>(context); }

    // How many bytes of the picture the reader has consumed: what was read, less what still
    // waits in its buffer.
    [[nodiscard]] Offset consumed() const {
        const textio::TextFile& reader = run.pictureFile;
        Offset waiting = reader.bufferEnd > reader.bufferPosition
                             ? Offset{reader.bufferEnd} - reader.bufferPosition
                             : 0;
        Offset read = explanation.bytes.readCount();
        return read > waiting ? read - waiting : 0;
    }

    static void numberRead(void* context, const textio::TextFile& /*reader*/, std::int32_t value,
                           int tokenLength) {
        Gatherer& gatherer = of(context);
        HeaderRead& header = gatherer.explanation.header;
        CountRead count;
        count.end = gatherer.consumed();
        count.start = count.end - std::min<Offset>(count.end, static_cast<Offset>(tokenLength));
        count.value = value;
        count.kept = static_cast<std::uint16_t>(value);
        // The token and the byte that ended it.
        gatherer.explanation.bytes.keep(count.start, count.end + 1);
        if (!header.rows) {
            header.rows = count;
        } else if (!header.columns) {
            header.columns = count;
        }
    }

    static void checked(void* context, std::uint32_t location) {
        Gatherer& gatherer = of(context);
        switch (location) {
            case program::AFTER_HEADER_NUMBERS:
                gatherer.countsChecked();
                break;
            case program::AFTER_HEADER_END:
                gatherer.headerEndChecked();
                break;
            case program::AFTER_PICTURE_CELL:
                gatherer.cellChecked();
                break;
            default:
                break;
        }
    }

    // The byte thrown away and the line skip come next.
    void countsChecked() {
        afterCounts = consumed();
        const textio::TextFile& reader = run.pictureFile;
        byteWaitedAfterCounts = reader.bufferPosition < reader.bufferEnd;
        if (!byteWaitedAfterCounts) files.watchNextRead();
        explanation.bytes.keep(afterCounts, afterCounts + SKIP_KEPT);
        explanation.bytes.watchForBareLineFeed(afterCounts);
    }

    // The header is read: the cells come next.
    void headerEndChecked() {
        HeaderRead& header = explanation.header;
        PictureBytes& bytes = explanation.bytes;
        header.cellsStart = consumed();
        bytes.stopWatching();
        bytes.keep(header.cellsStart - std::min<Offset>(header.cellsStart, 2),
                   header.cellsStart + CELLS_KEPT);
        // The character after the counts takes a byte if one waited, or if the read it made
        // delivered one.
        bool discarded =
            header.cellsStart > afterCounts && (byteWaitedAfterCounts || files.nextReadDelivered());
        if (discarded) header.discardedAt = afterCounts;
        header.skipStart = discarded ? afterCounts + 1 : afterCounts;
        explanation.cellsEnd = header.cellsStart;

        std::uint32_t rows = run.rowCount;
        std::uint32_t columns = run.columnCount;
        // A picture without cells has no walk to show, whatever its other count.
        if (rows == 0 || columns == 0 || rows > analysis::MAX_ROWS ||
            columns > analysis::MAX_COLUMNS) {
            return;
        }
        explanation.rowCount = run.rowCount;
        explanation.columnCount = run.columnCount;
        explanation.cells.assign(std::size_t{rows + 1} * (columns + 1), CellTrace{});
        for (std::uint32_t r = 1; r <= rows; ++r) {
            for (std::uint32_t c = 1; c <= columns; ++c) explanation.cell(r, c).inPicture = true;
        }
    }

    // A cell was read: from the data when the reader moved on, else past its end.
    void cellChecked() {
        Offset now = consumed();
        std::size_t index = cellsRead++;
        std::size_t columns = explanation.columnCount;
        bool fromData = now > explanation.cellsEnd;
        if (fromData) ++explanation.cellsFromData;
        explanation.cellsEnd = now;
        if (columns == 0 || index >= explanation.rowCount * columns) return;
        CellTrace& cell = explanation.cell(static_cast<std::uint32_t>(index / columns + 1),
                                           static_cast<std::uint32_t>(index % columns + 1));
        const textio::TextFile& reader = run.pictureFile;
        cell.fromData = fromData && reader.bufferPosition > 0;
        cell.byte = cell.fromData ? reader.buffer[reader.bufferPosition - 1] : SUB;
        cell.offset = cell.fromData ? now - 1 : 0;
    }

    // The grid as loaded, before the first walk marks it.
    void seeGrid() {
        if (gridSeen) return;
        gridSeen = true;
        for (std::uint32_t r = 1; r <= explanation.rowCount; ++r) {
            for (std::uint32_t c = 1; c <= explanation.columnCount; ++c) {
                explanation.cell(r, c).filled = analysis::isFilled(run.grid, r, c);
            }
        }
    }

    [[nodiscard]] bool tracing() const {
        return !explanation.cells.empty() && !explanation.figures.empty();
    }

    static void started(void* context, std::uint16_t figure, std::uint16_t row,
                        std::uint16_t column) {
        Gatherer& gatherer = of(context);
        if (gatherer.explanation.cells.empty()) return;
        gatherer.seeGrid();
        FigureTrace trace;
        trace.number = figure;
        trace.row = row;
        trace.column = column;
        trace.carried = gatherer.lastStep;
        gatherer.explanation.figures.push_back(std::move(trace));
        gatherer.explanation.cell(row, column).isFirst = true;
        gatherer.row = row;
        gatherer.column = column;
    }

    static void marked(void* context, std::uint16_t row, std::uint16_t column) {
        Gatherer& gatherer = of(context);
        if (!gatherer.tracing()) return;
        Explanation& explanation = gatherer.explanation;
        FigureTrace& figure = explanation.figures.back();
        CellTrace& cell = explanation.cell(row, column);
        if (cell.filled && cell.takenBy == 0) {
            cell.takenBy = figure.number;
            figure.cells.emplace_back(row, column);
        } else if (!cell.filled && cell.markedBlank == 0) {
            cell.markedBlank = figure.number;
        }
    }

    static void moved(void* context, analysis::WalkMove move, analysis::StepDirection lastStep,
                      std::uint16_t row, std::uint16_t column, std::uint16_t size) {
        Gatherer& gatherer = of(context);
        if (!gatherer.tracing()) return;
        FigureTrace& figure = gatherer.explanation.figures.back();
        Step step{move, gatherer.row, gatherer.column, row, column, lastStep, size};
        if (move == analysis::MOVE_RESTART) {
            step.fromRow = figure.row;
            step.fromColumn = figure.column;
            ++figure.restarts;
        }
        if (move == analysis::MOVE_UP) ++figure.upSteps;
        figure.steps.push_back(step);
        gatherer.row = row;
        gatherer.column = column;
        gatherer.lastStep = lastStep;
    }

    static void sized(void* context, std::uint16_t /*figure*/, std::uint16_t size) {
        Gatherer& gatherer = of(context);
        if (!gatherer.tracing()) return;
        gatherer.explanation.figures.back().size = size;
    }

    static void slotCounted(void* context, std::uint16_t slot, std::int16_t size,
                            std::uint16_t positiveSoFar, std::uint16_t recursAt) {
        of(context).explanation.slots.push_back(SlotTrace{slot, size, positiveSoFar, recursAt});
    }
};

// Where the run stopped, as a check location; past every check for a complete run.
std::uint32_t stopLocation(const textio::RunOutcome& outcome) {
    return outcome.end == textio::RUN_COMPLETE ? 0xFFFFFFFFU : outcome.location;
}

// How the line skip ended, from the bytes around the cells' start.
SkipEnd skipEnd(const PictureBytes& bytes, const HeaderRead& header) {
    Offset end = header.cellsStart;
    if (end >= header.skipStart + 2 && bytes.at(end - 1) == LF && bytes.at(end - 2) == CR) {
        return SkipEnd::CR_LF;
    }
    if (end > header.skipStart && bytes.at(end - 1) == CR) return SkipEnd::CARRIAGE_RETURN;
    if (bytes.has(end) && bytes.at(end) == SUB) return SkipEnd::END_OF_FILE_CHAR;
    return SkipEnd::END_OF_DATA;
}

void readyNothing(void* /*context*/) {}
void writeNothing(void* /*context*/, const char* /*bytes*/, int /*count*/) {}
[[noreturn]] void cannotEnd(void* /*context*/, int /*status*/) { std::abort(); }
void catchNoBreak(void* /*context*/, void (* /*onBreak*/)(void*), void* /*breakContext*/) {}

const platform::ProcessServices HOSTED_PROCESS{nullptr, readyNothing, writeNothing, cannotEnd,
                                               catchNoBreak};

}  // namespace

const platform::ProcessServices& hostedProcess() { return HOSTED_PROCESS; }

Explanation explainPicture(const std::string& name, const platform::FileServices& services,
                           const platform::ProcessServices& process, bool pictureIsFolder) {
    Explanation explanation;
    explanation.pictureName = name;
    explanation.pictureIsFolder = pictureIsFolder;
    explanation.bytes.keep(0, HEAD_KEPT);

    ExplainingServices files(services, name.c_str(), explanation.bytes);
    auto run = std::make_unique<RunState>();
    Gatherer gatherer{explanation, *run, files};
    textio::IoObserver io{&gatherer, Gatherer::checked, Gatherer::numberRead};
    analysis::WalkObserver walk{&gatherer, Gatherer::started, Gatherer::marked, Gatherer::moved,
                                Gatherer::sized};
    analysis::SummaryObserver slots{&gatherer, Gatherer::slotCounted};
    program::RunObservers observers{&walk, &io, &slots};
    Outcome& outcome = explanation.outcome;
    outcome.run = program::runWholeProgram(*run, process, files.services(), &observers);
    // The state goes with this call: from now on the key ends the process without a run to stop.
    process.catchUserBreak(process.context, nullptr, nullptr);
    files.finish();

    outcome.status = textio::exitStatus(outcome.run);
    if (outcome.run.end == textio::RUN_STOPPED) {
        outcome.message = textio::formatStopMessage(outcome.run.code, outcome.run.location).text;
    }
    if (files.resultCreated) outcome.result = std::move(files.result);

    std::uint32_t stoppedAt = stopLocation(outcome.run);
    HeaderRead& header = explanation.header;
    header.countsAccepted = stoppedAt > program::AFTER_HEADER_NUMBERS;
    if (header.countsAccepted) {
        explanation.rowCount = run->rowCount;
        explanation.columnCount = run->columnCount;
        header.skipEnd = skipEnd(explanation.bytes, header);
    }
    explanation.pictureLoaded = stoppedAt > program::AFTER_PICTURE_CELL;
    if (explanation.pictureLoaded) {
        // Without a figure no walk has marked the grid: it is still as loaded.
        if (!explanation.cells.empty()) gatherer.seeGrid();
        explanation.figureCount = run->figures.figureCount;
        explanation.summary = run->summary;
    } else {
        explanation.cells.clear();
    }
    findWarnings(explanation);
    return explanation;
}

}  // namespace explain
