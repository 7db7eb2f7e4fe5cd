// Gathers an explanation from one run of the program: the explaining file services keep what
// the run read and wrote, and the observers hear each check, each decision of the reader with
// its offsets, and each step of the walk. Nothing is read twice, so the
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

constexpr unsigned char SUB = 26;

// How many bytes of the line skip are kept from its start: more than any report lists.
constexpr Offset SKIP_KEPT = 1 + 256;
// How many bytes are kept from the cells' start: every cell of the largest picture, and the
// rest of the reader's buffer after the last one.
constexpr Offset CELLS_KEPT =
    Offset{analysis::MAX_ROWS} * analysis::MAX_COLUMNS + Offset{2} * textio::TEXT_BUFFER_SIZE;
// The head of the file, where an encoding shows itself.
constexpr Offset HEAD_KEPT = 4096;

// Hears the run: its checks, the reader's decisions (the header and the cells) and its walk
// (the figures).
struct Gatherer {
    Explanation& explanation;
    RunState& run;
    Offset position = 0;  // the offset after the last byte the reader consumed
    Offset afterCounts = 0;
    bool countsDone = false;  // the check after the two counts has passed
    bool discardHeard = false;
    bool skipHeard = false;
    std::optional<CellTrace> lastChar{};  // the latest readChar, until its check
    std::size_t cellsRead = 0;
    bool gridSeen = false;
    std::uint16_t row = 0, column = 0;                       // the walk's cursor
    analysis::StepDirection lastStep = analysis::STEP_NONE;  // the run's, as the walk told it

    static Gatherer& of(void* context) { return *static_cast<Gatherer*>(context); }

    static void numberRead(void* context, Offset offset, int length, bool isNumber,
                           std::int32_t value) {
        Gatherer& gatherer = of(context);
        HeaderRead& header = gatherer.explanation.header;
        CountRead count;
        count.start = offset;
        count.end = offset + static_cast<Offset>(length);
        count.value = value;
        count.kept = static_cast<std::uint16_t>(value);
        count.isNumber = isNumber;
        gatherer.position = count.end;
        // The token and the byte that ended it.
        gatherer.explanation.bytes.keep(count.start, count.end + 1);
        if (!header.rows) {
            header.rows = count;
        } else if (!header.columns) {
            header.columns = count;
        }
    }

    static void charRead(void* context, Offset offset, bool fromData, unsigned char byte) {
        Gatherer& gatherer = of(context);
        gatherer.position = fromData ? offset + 1 : offset;
        if (gatherer.countsDone && !gatherer.discardHeard) {
            gatherer.discardHeard = true;
            HeaderRead& header = gatherer.explanation.header;
            if (fromData) header.discardedAt = offset;
            header.skipStart = gatherer.position;
            return;
        }
        CellTrace cell;
        cell.fromData = fromData;
        cell.byte = fromData ? byte : SUB;
        cell.offset = fromData ? offset : 0;
        gatherer.lastChar = cell;
    }

    static void lineSkipped(void* context, Offset from, Offset to, textio::LineEnd end) {
        Gatherer& gatherer = of(context);
        HeaderRead& header = gatherer.explanation.header;
        gatherer.skipHeard = true;
        gatherer.position = to;
        header.skipStart = from;
        switch (end) {
            case textio::LINE_END_CR:
                header.skipEnd = SkipEnd::CARRIAGE_RETURN;
                break;
            case textio::LINE_END_CR_LF:
                header.skipEnd = SkipEnd::CR_LF;
                break;
            case textio::LINE_END_SUB:
                header.skipEnd = SkipEnd::END_OF_FILE_CHAR;
                break;
            case textio::LINE_END_DATA:
                header.skipEnd = SkipEnd::END_OF_DATA;
                break;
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

    // The byte discarded and the line skip come next.
    void countsChecked() {
        countsDone = true;
        afterCounts = position;
        explanation.header.skipStart = afterCounts;
        explanation.bytes.keep(afterCounts, afterCounts + SKIP_KEPT);
        explanation.bytes.watchForBareLineFeed(afterCounts);
    }

    // The header is read: the cells come next.
    void headerEndChecked() {
        HeaderRead& header = explanation.header;
        PictureBytes& bytes = explanation.bytes;
        header.cellsStart = position;
        bytes.stopWatching();
        bytes.keep(header.cellsStart - std::min<Offset>(header.cellsStart, 2),
                   header.cellsStart + CELLS_KEPT);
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

    // A cell was read: from the data, or past its end.
    void cellChecked() {
        CellTrace heard = lastChar.value_or(CellTrace{});
        if (!lastChar) heard.byte = SUB;
        lastChar.reset();
        std::size_t index = cellsRead++;
        std::size_t columns = explanation.columnCount;
        if (heard.fromData) ++explanation.cellsFromData;
        explanation.cellsEnd = position;
        if (columns == 0 || index >= explanation.rowCount * columns) return;
        CellTrace& cell = explanation.cell(static_cast<std::uint32_t>(index / columns + 1),
                                           static_cast<std::uint32_t>(index % columns + 1));
        cell.fromData = heard.fromData;
        cell.byte = heard.byte;
        cell.offset = heard.offset;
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
        trace.lastStep = gatherer.lastStep;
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
        // The first cell's mark comes before any step; each step's after the step.
        Landing landing = Landing::ALREADY_TAKEN;
        if (cell.filled && cell.takenBy == 0) {
            cell.takenBy = figure.number;
            figure.cells.emplace_back(row, column);
            landing = Landing::TAKES;
        } else if (!cell.filled) {
            if (cell.plusBy == 0) cell.plusBy = figure.number;
            landing = Landing::NOT_FILLED;
        }
        if (!figure.steps.empty()) figure.steps.back().landing = landing;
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

unsigned readyNothing(void* /*context*/) { return 0; }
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
    Gatherer gatherer{explanation, *run};
    textio::IoObserver io{&gatherer, Gatherer::checked, Gatherer::numberRead, Gatherer::charRead,
                          Gatherer::lineSkipped};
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
    completeModel(explanation);
    return explanation;
}

void completeModel(Explanation& explanation) {
    // The walk, moment by moment: only a picture read to its end has one.
    explanation.walk.clear();
    if (explanation.pictureLoaded) {
        for (std::size_t index = 0; index < explanation.figures.size(); ++index) {
            const FigureTrace& figure = explanation.figures[index];
            Frame frame;
            frame.kind = FrameKind::START;
            frame.figure = index;
            frame.row = figure.row;
            frame.column = figure.column;
            frame.lastStep = figure.lastStep;
            frame.size = 1;
            frame.taken = 1;
            frame.takes = true;
            explanation.walk.push_back(frame);
            for (std::size_t at = 0; at < figure.steps.size(); ++at) {
                const Step& step = figure.steps[at];
                frame.kind = FrameKind::MOVE;
                frame.step = at;
                frame.row = step.row;
                frame.column = step.column;
                frame.lastStep = step.lastStep;
                frame.size = step.size;
                frame.takes = step.landing == Landing::TAKES;
                frame.marksBlank = step.landing == Landing::NOT_FILLED;
                if (frame.takes) ++frame.taken;
                explanation.walk.push_back(frame);
            }
            frame.kind = FrameKind::END;
            frame.size = figure.size;
            frame.takes = false;
            frame.marksBlank = false;
            explanation.walk.push_back(frame);
        }
        explanation.walk.push_back(Frame{});
    }

    // The bytes' roles, in the file's order.
    const HeaderRead& header = explanation.header;
    std::vector<RoleRange>& roles = explanation.roles;
    roles.clear();
    Offset last = 0;
    auto add = [&roles, &last](ByteRole role, Offset from, Offset to) {
        if (to > from) roles.push_back(RoleRange{role, from, to});
        last = std::max(last, to);
    };
    for (const auto& count : {header.rows, header.columns}) {
        if (count) add(ByteRole::COUNT, count->start, count->end);
    }
    if (header.countsAccepted) {
        if (header.discardedAt)
            add(ByteRole::DISCARDED, *header.discardedAt, *header.discardedAt + 1);
        add(ByteRole::SKIP, header.skipStart, header.cellsStart);
        add(ByteRole::CELL, header.cellsStart, explanation.cellsEnd);
        last = std::max(last, header.cellsStart);
    }
    Offset end = explanation.bytes.fileSize.value_or(explanation.bytes.readCount());
    add(ByteRole::LEFT, last, end);
}

}  // namespace explain
