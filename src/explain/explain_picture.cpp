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
#include "run/check_places.h"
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

// Hears the run: its phases and what it decided (the counts, the byte discarded, the grid, the
// sizes), its checks, the reader's decisions (the header's and the cells' bytes) and its walk
// (the figures).
struct Gatherer {
    Explanation& explanation;
    program::RunPhase phase = program::RunPhase::OPENING_PICTURE;
    Offset position = 0;                  // the offset after the last byte the reader consumed
    std::optional<CellTrace> lastRead{};  // the latest readChar outside the cells
    std::size_t cellsRead = 0;
    std::uint16_t row = 0, column = 0;                       // the walk's cursor
    analysis::StepDirection lastStep = analysis::STEP_NONE;  // the run's, as the walk told it

    static Gatherer& of(void* context) { return *static_cast<Gatherer*>(context); }

    static void phaseBegun(void* context, program::RunPhase phase) { of(context).phase = phase; }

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
        CellTrace read;
        read.fromData = fromData;
        read.byte = fromData ? byte : SUB;
        read.offset = fromData ? offset : 0;
        if (gatherer.phase == program::RunPhase::LOADING_CELLS) {
            gatherer.cellRead(read);
        } else {
            gatherer.lastRead = read;
        }
    }

    static void lineSkipped(void* context, Offset from, Offset to, textio::LineEnd end) {
        Gatherer& gatherer = of(context);
        HeaderRead& header = gatherer.explanation.header;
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

    // A check ends its phase, whether it passes or not.
    static void checked(void* context, std::uint32_t location) {
        Gatherer& gatherer = of(context);
        const program::CheckPlace* place = program::findCheckPlace(location);
        if (place == nullptr) return;
        switch (place->phase) {
            case program::RunPhase::READING_COUNTS:
                gatherer.countsChecked();
                break;
            case program::RunPhase::ENDING_HEADER:
                gatherer.headerEndChecked();
                break;
            default:
                break;
        }
    }

    // The byte discarded and the line skip come next.
    void countsChecked() {
        Offset afterCounts = position;
        explanation.header.skipStart = afterCounts;
        explanation.bytes.keep(afterCounts, afterCounts + SKIP_KEPT);
        explanation.bytes.watchForBareLineFeed(afterCounts);
    }

    static void countsTaken(void* context, std::uint16_t rows, std::uint16_t columns) {
        Explanation& explanation = of(context).explanation;
        explanation.header.countsAccepted = true;
        explanation.rowCount = rows;
        explanation.columnCount = columns;
        // The cells the run is to load, and the border beyond them that a walk may mark.
        if (std::uint32_t{rows} * columns == 0) return;
        explanation.cells.assign(std::size_t{rows + 1U} * (columns + 1U), CellTrace{});
        for (std::uint32_t r = 1; r <= rows; ++r) {
            for (std::uint32_t c = 1; c <= columns; ++c) explanation.cell(r, c).inPicture = true;
        }
    }

    static void byteDiscarded(void* context, unsigned char /*byte*/) {
        Gatherer& gatherer = of(context);
        HeaderRead& header = gatherer.explanation.header;
        if (gatherer.lastRead && gatherer.lastRead->fromData) {
            header.discardedAt = gatherer.lastRead->offset;
        }
        header.skipStart = gatherer.position;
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
    }

    // A cell read: from the data, or past its end.
    void cellRead(const CellTrace& read) {
        std::size_t index = cellsRead++;
        std::size_t columns = explanation.columnCount;
        if (read.fromData) ++explanation.cellsFromData;
        explanation.cellsEnd = position;
        if (explanation.cells.empty() || index >= explanation.rowCount * columns) return;
        CellTrace& cell = explanation.cell(static_cast<std::uint32_t>(index / columns + 1),
                                           static_cast<std::uint32_t>(index % columns + 1));
        cell.fromData = read.fromData;
        cell.byte = read.byte;
        cell.offset = read.offset;
    }

    static void cellsLoaded(void* context, const analysis::Grid& grid) {
        Explanation& explanation = of(context).explanation;
        explanation.pictureLoaded = true;
        if (explanation.cells.empty()) return;
        for (std::uint32_t r = 1; r <= explanation.rowCount; ++r) {
            for (std::uint32_t c = 1; c <= explanation.columnCount; ++c) {
                explanation.cell(r, c).filled = analysis::isFilled(grid, r, c);
            }
        }
    }

    static void figuresSummed(void* context, std::uint16_t figureCount,
                              const analysis::SizeSummary& summary) {
        Explanation& explanation = of(context).explanation;
        explanation.figureCount = figureCount;
        explanation.summary = summary;
    }

    [[nodiscard]] bool tracing() const {
        return !explanation.cells.empty() && !explanation.figures.empty();
    }

    static void started(void* context, std::uint16_t figure, std::uint16_t row,
                        std::uint16_t column) {
        Gatherer& gatherer = of(context);
        if (gatherer.explanation.cells.empty()) return;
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

unsigned readyNothing(void* /*context*/) { return 0; }
void writeNothing(void* /*context*/, const char* /*bytes*/, int /*count*/) {}
[[noreturn]] void cannotEnd(void* /*context*/, int /*status*/) { std::abort(); }
void catchNoBreak(void* /*context*/, void (* /*onBreak*/)(void*), void* /*breakContext*/) {}

const platform::ProcessServices HOSTED_PROCESS{nullptr, readyNothing, writeNothing, cannotEnd,
                                               catchNoBreak};

}  // namespace

const platform::ProcessServices& hostedProcess() { return HOSTED_PROCESS; }

Explanation explainPicture(const std::string& name, const platform::FileServices& services,
                           const platform::ProcessServices& process, bool pictureIsFolder,
                           const ResultProbe& probe) {
    Explanation explanation;
    explanation.pictureName = name;
    explanation.pictureIsFolder = pictureIsFolder;
    explanation.bytes.keep(0, HEAD_KEPT);

    ExplainingServices files(services, name.c_str(), explanation.bytes);
    files.askAbout(probe);
    if (probe.files != nullptr) explanation.outcome.resultName = probe.name;
    auto run = std::make_unique<RunState>();
    Gatherer gatherer{explanation};
    program::RunObserver decisions{&gatherer,
                                   Gatherer::phaseBegun,
                                   Gatherer::countsTaken,
                                   Gatherer::byteDiscarded,
                                   Gatherer::cellsLoaded,
                                   Gatherer::figuresSummed};
    textio::IoObserver io{&gatherer, Gatherer::checked, Gatherer::numberRead, Gatherer::charRead,
                          Gatherer::lineSkipped};
    analysis::WalkObserver walk{&gatherer, Gatherer::started, Gatherer::marked, Gatherer::moved,
                                Gatherer::sized};
    analysis::SummaryObserver slots{&gatherer, Gatherer::slotCounted};
    program::RunObservers observers{&walk, &io, &slots, &decisions};
    Outcome& outcome = explanation.outcome;
    outcome.run = program::runWholeProgram(*run, process, files.services(), &observers);
    // The state goes with this call: from now on the key ends the process without a run to stop.
    process.catchUserBreak(process.context, nullptr, nullptr);
    files.finish();

    outcome.status = textio::exitStatus(outcome.run);
    if (outcome.run.end == textio::RUN_STOPPED) {
        outcome.message = textio::formatStopMessage(outcome.run.code, outcome.run.location).text;
    }
    if (files.resultCreated()) outcome.result = files.result();
    outcome.untold = files.untold();
    // A picture never loaded has no walk to show.
    if (!explanation.pictureLoaded) explanation.cells.clear();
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
