// Gathers an explanation: the real run in a sandbox for the outcome, then the reader and the
// watched walk over the bytes that run read, for how it came about.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "explain/explanation.h"
#include "explain/warnings.h"
#include "platform/program_codes.h"
#include "run/program_run.h"
#include "textio/text_reader.h"

namespace explain {
namespace {

using platform::Handle;
using program::RunState;

constexpr unsigned char CR = 13;
constexpr unsigned char LF = 10;
constexpr unsigned char SUB = 26;

// The run's file services with test.dat mapped to the picture and test.res kept in memory.
// Every byte the picture delivers is kept as well.
struct Sandbox {
    static constexpr Handle RESULT_HANDLE = -2;  // no system hands this out
    const platform::FileServices* system;
    const char* path;
    // A run that stops leaves the picture open; it is released after the run.
    bool pictureOpen = false;
    bool picturePermanent = false;
    Handle pictureHandle = 0;
    Bytes delivered;
    bool resultCreated = false;
    Bytes result;
};

Sandbox& sandboxOf(void* context) { return *static_cast<Sandbox*>(context); }

int sandboxOpen(void* context, const char* /*test.dat*/, Handle* handle, bool* permanent) {
    Sandbox& sandbox = sandboxOf(context);
    int code =
        sandbox.system->openExisting(sandbox.system->context, sandbox.path, handle, permanent);
    if (code == 0) {
        sandbox.pictureOpen = true;
        sandbox.picturePermanent = *permanent;
        sandbox.pictureHandle = *handle;
    }
    return code;
}

int sandboxCreate(void* context, const char* /*test.res*/, Handle* handle, bool* permanent) {
    Sandbox& sandbox = sandboxOf(context);
    sandbox.resultCreated = true;
    sandbox.result.clear();
    *handle = Sandbox::RESULT_HANDLE;
    *permanent = false;
    return 0;
}

int sandboxRead(void* context, Handle handle, unsigned char* into, int capacity, int* count) {
    Sandbox& sandbox = sandboxOf(context);
    if (handle == Sandbox::RESULT_HANDLE) return platform::CODE_NOT_OPEN_FOR_READING;
    int code = sandbox.system->readSome(sandbox.system->context, handle, into, capacity, count);
    if (code == 0 && *count > 0 && *count <= capacity) {
        sandbox.delivered.insert(sandbox.delivered.end(), into, into + *count);
    }
    return code;
}

int sandboxWrite(void* context, Handle handle, const unsigned char* from, int count, int* written) {
    Sandbox& sandbox = sandboxOf(context);
    if (handle != Sandbox::RESULT_HANDLE) {
        return sandbox.system->writeOnce(sandbox.system->context, handle, from, count, written);
    }
    sandbox.result.insert(sandbox.result.end(), from, from + count);
    *written = count;
    return 0;
}

int sandboxRelease(void* context, Handle handle) {
    Sandbox& sandbox = sandboxOf(context);
    if (handle == Sandbox::RESULT_HANDLE) return 0;
    if (sandbox.pictureOpen && handle == sandbox.pictureHandle) sandbox.pictureOpen = false;
    return sandbox.system->release(sandbox.system->context, handle);
}

int sandboxIsDevice(void* context, Handle handle, bool* answer) {
    Sandbox& sandbox = sandboxOf(context);
    if (handle == Sandbox::RESULT_HANDLE) {
        *answer = false;
        return 0;
    }
    return sandbox.system->isDevice(sandbox.system->context, handle, answer);
}

// Bytes already read, served again as a file of their own.
struct Replay {
    const Bytes* bytes;
    std::size_t position = 0;
};

int replayOpen(void* context, const char* /*unused*/, Handle* handle, bool* permanent) {
    static_cast<Replay*>(context)->position = 0;
    *handle = 1;
    *permanent = false;
    return 0;
}

int replayCreate(void* /*unused*/, const char* /*unused*/, Handle* /*unused*/, bool* /*unused*/) {
    return platform::CODE_ACCESS_DENIED;
}

int replayRead(void* context, Handle /*unused*/, unsigned char* into, int capacity, int* count) {
    Replay& replay = *static_cast<Replay*>(context);
    std::size_t left = replay.bytes->size() - replay.position;
    std::size_t taken = std::min(left, static_cast<std::size_t>(capacity));
    std::copy_n(replay.bytes->begin() + static_cast<std::ptrdiff_t>(replay.position), taken, into);
    replay.position += taken;
    *count = static_cast<int>(taken);
    return 0;
}

int replayWrite(void* /*unused*/, Handle /*unused*/, const unsigned char* /*unused*/,
                int /*unused*/, int* /*unused*/) {
    return platform::CODE_NOT_OPEN_FOR_WRITING;
}

int replayRelease(void* /*unused*/, Handle /*unused*/) { return 0; }

int replayIsDevice(void* /*unused*/, Handle /*unused*/, bool* answer) {
    *answer = false;
    return 0;
}

platform::FileServices replayServices(Replay& replay) {
    return {&replay,     replayOpen,    replayCreate,   replayRead,
            replayWrite, replayRelease, replayIsDevice, nullptr};
}

// Where the run stopped, as a check location; past every check for a complete run.
std::uint32_t stopLocation(const textio::RunOutcome& outcome) {
    return outcome.end == textio::RUN_STOPPED ? outcome.location : 0xFFFFFFFFU;
}

// The whole file, when the picture is a plain file on disk that still begins with what the
// run read. A device, a pipe or a file of the test's fakes keeps only what the run read.
bool readWholeFile(const std::string& path, const Bytes& delivered, Bytes& whole) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    whole.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return whole.size() >= delivered.size() &&
           std::equal(delivered.begin(), delivered.end(), whole.begin());
}

// The header, read again step by step by the same reader, to see which bytes each step took.
void readHeader(Explanation& explanation, std::uint32_t stoppedAt) {
    if (stoppedAt <= program::AFTER_OPEN_RESULT) return;
    Replay replay{&explanation.bytes};
    platform::FileServices services = replayServices(replay);
    auto run = std::make_unique<RunState>();
    program::attachServices(*run, services);
    textio::TextFile& file = run->pictureFile;
    textio::bindName(file, "picture");
    textio::openForReading(file);
    const Bytes& bytes = explanation.bytes;
    auto consumed = [&] {
        return replay.position - static_cast<std::size_t>(file.bufferEnd - file.bufferPosition);
    };
    // A token's bytes are the ones above 32 after the skip, which took only bytes up to 32.
    auto readCount = [&] {
        CountRead count;
        std::size_t from = consumed();
        count.value = textio::readInteger(file);
        count.end = consumed();
        count.start = from;
        while (count.start < count.end && bytes[count.start] <= 32) ++count.start;
        count.kept = static_cast<std::uint16_t>(count.value);
        return count;
    };
    HeaderRead& header = explanation.header;
    header.rows = readCount();
    if (run->io.pendingIoError != 0) return;
    header.columns = readCount();
    if (stoppedAt <= program::AFTER_HEADER_NUMBERS) return;
    header.countsAccepted = true;
    std::size_t before = consumed();
    textio::readChar(file);
    if (consumed() > before) header.discardedAt = before;
    header.skipStart = consumed();
    textio::skipLine(file);
    header.cellsStart = consumed();
    std::size_t end = header.cellsStart;
    if (end >= header.skipStart + 2 && bytes[end - 1] == LF && bytes[end - 2] == CR) {
        header.skipEnd = SkipEnd::CR_LF;
    } else if (end > header.skipStart && bytes[end - 1] == CR) {
        header.skipEnd = SkipEnd::CARRIAGE_RETURN;
    } else if (end < bytes.size() && bytes[end] == SUB) {
        header.skipEnd = SkipEnd::END_OF_FILE_CHAR;
    } else {
        header.skipEnd = SkipEnd::END_OF_DATA;
    }
}

// Hears the walk and files each step under its figure and each mark under its cell.
struct Tracer {
    Explanation& explanation;
    std::uint16_t row = 0, column = 0;  // the cursor
    analysis::StepDirection lastStep = analysis::STEP_NONE;

    static Tracer& of(void* context) { return *static_cast<Tracer*>(context); }

    static void started(void* context, std::uint16_t figure, std::uint16_t row,
                        std::uint16_t column) {
        Tracer& tracer = of(context);
        FigureTrace trace;
        trace.number = figure;
        trace.row = row;
        trace.column = column;
        trace.carried = tracer.lastStep;
        tracer.explanation.figures.push_back(std::move(trace));
        tracer.explanation.cell(row, column).isFirst = true;
        tracer.row = row;
        tracer.column = column;
    }

    static void marked(void* context, std::uint16_t row, std::uint16_t column) {
        Tracer& tracer = of(context);
        Explanation& explanation = tracer.explanation;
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
                      std::uint16_t row, std::uint16_t column) {
        Tracer& tracer = of(context);
        FigureTrace& figure = tracer.explanation.figures.back();
        Step step{move, tracer.row, tracer.column, row, column};
        if (move == analysis::MOVE_RESTART) {
            step.fromRow = figure.row;
            step.fromColumn = figure.column;
            ++figure.restarts;
        }
        if (move == analysis::MOVE_UP) ++figure.upSteps;
        figure.steps.push_back(step);
        tracer.row = row;
        tracer.column = column;
        tracer.lastStep = lastStep;
    }

    static void sized(void* context, std::uint16_t /*figure*/, std::uint16_t size) {
        of(context).explanation.figures.back().size = size;
    }
};

// Loads the cells again, walks them with an observer and reads the summary slot by slot.
void traceCells(Explanation& explanation) {
    Replay replay{&explanation.bytes};
    platform::FileServices services = replayServices(replay);
    auto run = std::make_unique<RunState>();
    program::attachServices(*run, services);
    textio::RunOutcome loaded{};
    if (!program::loadPicture(*run, "picture", loaded)) std::abort();  // the run got past it

    std::uint32_t rows = run->rowCount;
    std::uint32_t columns = run->columnCount;
    // A picture without cells has no walk to show, whatever its other count.
    if (rows != 0 && columns != 0)
        explanation.cells.assign(std::size_t{rows + 1} * (columns + 1), CellTrace{});
    std::size_t start = explanation.header.cellsStart;
    std::size_t available = explanation.bytes.size() - std::min(start, explanation.bytes.size());
    explanation.cellsFromData = std::min(available, std::size_t{rows} * columns);
    for (std::uint32_t row = 1; row <= rows; ++row) {
        for (std::uint32_t column = 1; column <= columns; ++column) {
            CellTrace& cell = explanation.cell(row, column);
            std::size_t index = (row - 1) * columns + (column - 1);
            cell.inPicture = true;
            cell.filled = analysis::isFilled(run->grid, row, column);
            cell.fromData = index < explanation.cellsFromData;
            cell.byte = cell.fromData ? explanation.bytes[start + index] : SUB;
        }
    }

    Tracer tracer{explanation};
    analysis::WalkObserver observer{&tracer, Tracer::started, Tracer::marked, Tracer::moved,
                                    Tracer::sized};
    explanation.summary = program::tracePicture(*run, &observer);
    explanation.figureCount = run->figures.figureCount;

    const analysis::SizeTable& table = run->figures.sizeTable;
    std::uint16_t positive = 0;
    std::uint16_t base = 0;
    for (std::uint32_t slot = 1; slot <= rows; ++slot) {
        std::int16_t size = analysis::sizeAt(table, slot);
        if (size <= 0) continue;
        SlotTrace trace;
        trace.slot = static_cast<std::uint16_t>(slot);
        trace.size = size;
        trace.positiveSoFar = ++positive;
        for (std::uint32_t later = slot + 1; later <= columns; ++later) {
            if (analysis::sizeAt(table, later) == size) {
                trace.recursAt = static_cast<std::uint16_t>(later);
                break;
            }
        }
        if (trace.recursAt != 0) base = static_cast<std::uint16_t>(positive - 1);
        explanation.slots.push_back(trace);
    }
    // The slot by slot account must come to the summary's own numbers.
    if (positive != explanation.summary.positiveCount || base != explanation.summary.repeatBase) {
        std::abort();
    }
}

}  // namespace

Explanation explainPicture(const std::string& path, const platform::FileServices& system) {
    Explanation explanation;
    explanation.pictureName = path;

    Sandbox sandbox{&system, path.c_str(), false, false, 0, {}, false, {}};
    platform::FileServices services{&sandbox,     sandboxOpen,    sandboxCreate,   sandboxRead,
                                    sandboxWrite, sandboxRelease, sandboxIsDevice, nullptr};
    auto run = std::make_unique<RunState>();
    program::attachServices(*run, services);
    Outcome& outcome = explanation.outcome;
    outcome.run = program::runProgram(*run, nullptr);
    outcome.status = textio::exitStatus(outcome.run);
    if (sandbox.pictureOpen && !sandbox.picturePermanent) {
        (void)system.release(system.context, sandbox.pictureHandle);
    }
    if (outcome.run.end == textio::RUN_STOPPED) {
        outcome.message = textio::formatStopMessage(outcome.run.code, outcome.run.location).text;
    }
    if (sandbox.resultCreated) outcome.result = sandbox.result;

    std::uint32_t stoppedAt = stopLocation(outcome.run);
    explanation.wholeFile = readWholeFile(path, sandbox.delivered, explanation.bytes);
    if (!explanation.wholeFile) explanation.bytes = std::move(sandbox.delivered);
    if (stoppedAt > program::AFTER_HEADER_NUMBERS) {
        explanation.rowCount = run->rowCount;
        explanation.columnCount = run->columnCount;
    }
    readHeader(explanation, stoppedAt);
    explanation.pictureLoaded = stoppedAt > program::AFTER_PICTURE_CELL;
    if (explanation.pictureLoaded) traceCells(explanation);
    findWarnings(explanation);
    return explanation;
}

const char* stepName(analysis::StepDirection step) {
    switch (step) {
        case analysis::STEP_DOWN:
            return "down";
        case analysis::STEP_RIGHT:
            return "right";
        case analysis::STEP_NONE:
            return "none";
    }
    return "none";
}

const char* moveName(analysis::WalkMove move) {
    switch (move) {
        case analysis::MOVE_DOWN:
            return "down";
        case analysis::MOVE_RIGHT:
            return "right";
        case analysis::MOVE_UP:
            return "up";
        case analysis::MOVE_UNTESTED:
            return "untested";
        case analysis::MOVE_RESTART:
            return "restart";
    }
    return "restart";
}

std::string byteName(unsigned char byte) {
    switch (byte) {
        case 32:
            return "SP";
        case CR:
            return "CR";
        case LF:
            return "LF";
        case 9:
            return "TAB";
        case 0:
            return "NUL";
        case SUB:
            return "SUB";
        default:
            break;
    }
    char text[8];
    if (byte > 32 && byte < 127) {
        (void)std::snprintf(text, sizeof text, "\"%c\"", byte);
    } else {
        (void)std::snprintf(text, sizeof text, "0x%02X", byte);
    }
    return text;
}

std::string describeBytes(const Bytes& bytes, std::size_t from, std::size_t to, std::size_t limit) {
    to = std::min(to, bytes.size());
    std::string text;
    std::size_t shown = std::min(to, from + limit);
    for (std::size_t at = from; at < shown;) {
        if (!text.empty()) text += ' ';
        // A run of printable bytes is shown as one quoted string.
        if (bytes[at] > 32 && bytes[at] < 127) {
            std::size_t end = at;
            while (end < shown && bytes[end] > 32 && bytes[end] < 127) ++end;
            text += '"';
            text.append(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(end));
            text += '"';
            at = end;
        } else {
            text += byteName(bytes[at++]);
        }
    }
    if (shown < to) text += " ... (" + std::to_string(to - shown) + " more)";
    return text;
}

}  // namespace explain
