// Gathers an explanation from one run of the program: the explaining file services keep what
// the run read and wrote, and the observers hear each check, each decision of the reader with
// its offsets, and each step of the walk. Nothing is read twice, so the
// explanation cannot disagree with the run, whatever the file does meanwhile.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "explain/explaining_services.h"
#include "explain/explanation.h"
#include "explain/memory_picture.h"
#include "explain/picture_chars.h"
#include "explain/picture_fix.h"
#include "explain/warning_gathering.h"
#include "explain/warnings.h"
#include "run/check_places.h"
#include "run/program_entry.h"
#include "run/program_run.h"

namespace explain {
namespace {

using program::RunState;

// How many bytes of the line skip are kept from its start: more than any report lists.
constexpr Offset SKIP_KEPT = 1 + 256;
// How many bytes are kept from the cells' start: every cell of the largest picture, and the
// rest of the reader's buffer after the last one.
constexpr Offset CELLS_KEPT =
    Offset{analysis::MAX_ROWS} * analysis::MAX_COLUMNS + Offset{2} * textio::TEXT_BUFFER_SIZE;
// Where an empty picture in memory points: at no byte of its, but not at null.
constexpr unsigned char NO_BYTE = 0;
// The head of the file, where an encoding shows itself: all of a file that is read whole.
constexpr Offset HEAD_KEPT = READ_WHOLE_AT_MOST;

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
    // For the warnings alone: the observer that stops hearing each cell once the cells begin,
    // which are then read off the kept bytes at once.
    textio::IoObserver* listening = nullptr;

    static Gatherer& of(void* context) { return *static_cast<Gatherer*>(context); }

    // Ready for the next run of the same explanation.
    void reset() {
        phase = program::RunPhase::OPENING_PICTURE;
        position = 0;
        lastRead.reset();
        cellsRead = 0;
        row = 0;
        column = 0;
        lastStep = analysis::STEP_NONE;
        if (listening != nullptr) listening->charRead = charRead;
    }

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
        // The check after each cell, the commonest by far, ends no phase the gathering needs.
        if (location == program::AFTER_PICTURE_CELL) return;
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
        if (listening != nullptr) listening->charRead = nullptr;
    }

    // The cells as the kept bytes give them: one after the other from the cells' start, as far
    // as the data went, and past its end the end-of-file character.
    void cellsFromKept() {
        std::size_t total = std::size_t{explanation.rowCount} * explanation.columnCount;
        Offset start = explanation.header.cellsStart;
        Offset read = explanation.bytes.readCount();
        std::size_t fromData =
            start < read ? static_cast<std::size_t>(std::min<Offset>(total, read - start)) : 0;
        Bytes kept;
        if (!explanation.bytes.copy(start, start + fromData, kept)) {
            for (Offset at = start; at < start + fromData; ++at) {
                kept.push_back(explanation.bytes.at(at));
            }
        }
        explanation.cellsFromData = fromData;
        explanation.cellsEnd = start + fromData;
        cellsRead = total;
        if (explanation.cells.empty()) return;
        std::size_t columns = explanation.columnCount;
        for (std::size_t index = 0; index < total; ++index) {
            CellTrace& cell = explanation.cell(static_cast<std::uint32_t>(index / columns + 1),
                                               static_cast<std::uint32_t>(index % columns + 1));
            cell.fromData = index < fromData;
            cell.byte = cell.fromData ? kept[index] : SUB;
            cell.offset = cell.fromData ? start + index : 0;
        }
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
        Gatherer& gatherer = of(context);
        Explanation& explanation = gatherer.explanation;
        if (gatherer.listening != nullptr) gatherer.cellsFromKept();
        explanation.pictureLoaded = true;
        // What follows the last cell is looked at once the run is done with the picture.
        explanation.bytes.watchPastCells(explanation.cellsEnd);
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

// The observers a gathering hands to its run: every one for a whole explanation; for the
// warnings alone, all but the walk's and the summary's, so that nothing is kept of the steps.
// The run's observers point into this record, which therefore stays where it is made.
struct GatheringObservers {
    program::RunObserver decisions;
    textio::IoObserver io;
    analysis::WalkObserver walk;
    analysis::SummaryObserver slots;
    program::RunObservers all;

    GatheringObservers(Gatherer& gatherer, bool whole)
        : decisions{&gatherer,
                    Gatherer::phaseBegun,
                    Gatherer::countsTaken,
                    Gatherer::byteDiscarded,
                    Gatherer::cellsLoaded,
                    Gatherer::figuresSummed},
          io{&gatherer, Gatherer::checked, Gatherer::numberRead, Gatherer::charRead,
             Gatherer::lineSkipped},
          walk{&gatherer, Gatherer::started, Gatherer::marked, Gatherer::moved, Gatherer::sized},
          slots{&gatherer, Gatherer::slotCounted},
          all{whole ? &walk : nullptr, &io, whole ? &slots : nullptr, &decisions} {
        if (!whole) gatherer.listening = &io;
    }
    GatheringObservers(const GatheringObservers&) = delete;
    GatheringObservers& operator=(const GatheringObservers&) = delete;
};

// A new explanation of the picture called name, before its run.
void startExplanation(Explanation& explanation, const std::string& name, bool pictureIsFolder) {
    // All anew, but for the room of the cells and the kept bytes, which the next picture of a
    // batch's worker takes again.
    std::vector<CellTrace> cells = std::move(explanation.cells);
    PictureBytes bytes = std::move(explanation.bytes);
    cells.clear();
    bytes.reset();
    explanation = Explanation{};
    explanation.cells = std::move(cells);
    explanation.bytes = std::move(bytes);
    explanation.pictureName = name;
    explanation.pictureIsFolder = pictureIsFolder;
    explanation.bytes.keep(0, HEAD_KEPT);
}

// The run's outcome, what it wrote and the warnings, once the run is over.
void finishExplanation(Explanation& explanation, const textio::RunOutcome& run) {
    Outcome& outcome = explanation.outcome;
    outcome.run = run;
    outcome.status = textio::exitStatus(outcome.run);
    if (outcome.run.end == textio::RUN_STOPPED) {
        outcome.message = textio::formatStopMessage(outcome.run.code, outcome.run.location).text;
    }
    // A picture never loaded has no walk to show.
    if (!explanation.pictureLoaded) explanation.cells.clear();
    findWarnings(explanation);
}

// One run over the picture, gathered whole or for its warnings alone.
Explanation gather(const std::string& name, const platform::FileServices& services,
                   const platform::ProcessServices& process, bool pictureIsFolder, bool whole,
                   const ResultProbe& probe) {
    Explanation explanation;
    startExplanation(explanation, name, pictureIsFolder);
    ExplainingServices files(services, name.c_str(), explanation.bytes);
    files.askAbout(probe);
    if (probe.files != nullptr) explanation.outcome.resultName = probe.name;
    auto run = std::make_unique<RunState>();
    Gatherer gatherer{explanation};
    GatheringObservers observers(gatherer, whole);
    textio::RunOutcome outcome =
        program::runWholeProgram(*run, process, files.services(), &observers.all);
    // The state goes with this call: from now on the key ends the process without a run to stop.
    process.catchUserBreak(process.context, nullptr, nullptr);
    files.finish();
    if (files.resultCreated()) explanation.outcome.result = files.result();
    explanation.outcome.untold = files.untold();
    finishExplanation(explanation, outcome);
    return explanation;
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
                           const platform::ProcessServices& process, bool pictureIsFolder,
                           const ResultProbe& probe) {
    Explanation explanation = gather(name, services, process, pictureIsFolder, true, probe);
    offerFix(explanation);
    completeModel(explanation);
    return explanation;
}

Explanation warningsOf(const Bytes& picture) {
    // An empty picture is one all the same: a null pointer would be no test.dat.
    MemoryPicture memory(picture.empty() ? &NO_BYTE : picture.data(), picture.size());
    return gather(program::PICTURE_NAME, memory.services(), hostedProcess(), false, false,
                  ResultProbe{});
}

// The batch's gathering: the run's own files passed through, with the picture's reads kept.
struct WarningGathering::State {
    Explanation explanation;
    Gatherer gatherer{explanation};
    GatheringObservers observers{gatherer, false};
    const platform::FileServices* inner = nullptr;
    const std::atomic<bool>* stop = nullptr;
    platform::FileServices table{};
    bool pictureOpen = false;
    platform::Handle picture = 0;

    static State& of(void* context) { return *static_cast<State*>(context); }
    [[nodiscard]] const platform::FileServices& files() const { return *inner; }

    static int openExisting(void* context, const char* name, platform::Handle* handle,
                            bool* permanent) {
        State& state = of(context);
        int code = state.files().openExisting(state.files().context, name, handle, permanent);
        if (code == 0 && std::strcmp(name, program::PICTURE_NAME) == 0) {
            state.pictureOpen = true;
            state.picture = *handle;
        }
        return code;
    }
    static int createOrTruncate(void* context, const char* name, platform::Handle* handle,
                                bool* permanent) {
        State& state = of(context);
        return state.files().createOrTruncate(state.files().context, name, handle, permanent);
    }
    static int readSome(void* context, platform::Handle handle, unsigned char* into, int capacity,
                        int* count) {
        State& state = of(context);
        int code = state.files().readSome(state.files().context, handle, into, capacity, count);
        if (state.pictureOpen && handle == state.picture && code == 0) {
            PictureBytes& bytes = state.explanation.bytes;
            if (*count > 0 && *count <= capacity) {
                bytes.append(into, static_cast<std::size_t>(*count));
            } else if (*count == 0) {
                bytes.noteEnd();
            }
        }
        return code;
    }
    static int writeOnce(void* context, platform::Handle handle, const unsigned char* from,
                         int count, int* written) {
        State& state = of(context);
        return state.files().writeOnce(state.files().context, handle, from, count, written);
    }
    static int release(void* context, platform::Handle handle) {
        State& state = of(context);
        if (state.pictureOpen && handle == state.picture) state.donePicture();
        return state.files().release(state.files().context, handle);
    }
    static int isDevice(void* context, platform::Handle handle, bool* answer) {
        State& state = of(context);
        return state.files().isDevice(state.files().context, handle, answer);
    }
    static int bytesLeft(void* context, platform::Handle handle, std::int64_t* left) {
        State& state = of(context);
        return state.files().bytesLeft(state.files().context, handle, left);
    }

    void donePicture() {
        pictureOpen = false;
        lookPastCells(files(), picture, explanation.bytes, stop);
    }
};

WarningGathering::WarningGathering() : state(std::make_unique<State>()) {
    state->table = {state.get(),     State::openExisting, State::createOrTruncate,
                    State::readSome, State::writeOnce,    State::release,
                    State::isDevice, State::bytesLeft};
}

WarningGathering::~WarningGathering() = default;

const platform::FileServices& WarningGathering::begin(const platform::FileServices& files,
                                                      const std::atomic<bool>* stop) {
    startExplanation(state->explanation, program::PICTURE_NAME, false);
    state->gatherer.reset();
    state->inner = &files;
    state->table.bytesLeft = files.bytesLeft != nullptr ? State::bytesLeft : nullptr;
    state->stop = stop;
    state->pictureOpen = false;
    return state->table;
}

const program::RunObservers* WarningGathering::observers() const { return &state->observers.all; }

void WarningGathering::runEnded() {
    // A stopped run leaves the picture open: the look past its cells comes before the host
    // lets it go.
    if (state->pictureOpen) state->donePicture();
}

void WarningGathering::end(const textio::RunOutcome& outcome, bool pictureIsFolder, bool withFix) {
    Explanation& explanation = state->explanation;
    explanation.pictureIsFolder = pictureIsFolder;
    finishExplanation(explanation, outcome);
    if (withFix) offerFix(explanation);
}

const Explanation& WarningGathering::explanation() const { return state->explanation; }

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
