// The run: load the picture, trace it, write the result line.
#include "run/program_run.h"

#include <algorithm>

#include "platform/program_codes.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace program {
namespace {

using analysis::MAX_COLUMNS;
using analysis::MAX_ROWS;

using textio::checkIo;
using textio::RunOutcome;

constexpr unsigned char SPACE = 32;

// Whether the header announces a cell beyond the grid's 60 rows or 60 columns. A count of 0
// in either direction announces no cell at all, whatever the other count.
bool exceedsGrid(const RunState& run) {
    return (run.rowCount > MAX_ROWS && run.columnCount >= 1) ||
           (run.columnCount > MAX_COLUMNS && run.rowCount >= 1);
}

// Each event costs a run without an observer one test, and the program never has one.
void begin(const RunObserver* observer, RunPhase phase) {
    if (observer != nullptr && observer->phaseBegun != nullptr) {
        observer->phaseBegun(observer->context, phase);
    }
}

bool readPicture(RunState& run, const RunObserver* observer, RunOutcome& outcome) {
    textio::TextFile& picture = run.pictureFile;
    begin(observer, RunPhase::READING_COUNTS);
    // Only the low 16 bits of each header number count.
    run.rowCount = static_cast<std::uint16_t>(textio::readInteger(picture));
    run.columnCount = static_cast<std::uint16_t>(textio::readInteger(picture));
    if (run.io.pendingIoError == 0 && exceedsGrid(run)) {
        textio::failIo(run.io, platform::CODE_PICTURE_TOO_LARGE);
    }
    if (!checkIo(run.io, AFTER_HEADER_NUMBERS, outcome)) return false;
    if (observer != nullptr && observer->countsTaken != nullptr) {
        observer->countsTaken(observer->context, run.rowCount, run.columnCount);
    }
    begin(observer, RunPhase::ENDING_HEADER);
    // The byte right after the second number goes, whatever it is, and then the rest of a line.
    unsigned char discarded = textio::readChar(picture);
    if (observer != nullptr && observer->byteDiscarded != nullptr) {
        observer->byteDiscarded(observer->context, discarded);
    }
    textio::skipLine(picture);
    if (!checkIo(run.io, AFTER_HEADER_END, outcome)) return false;
    begin(observer, RunPhase::LOADING_CELLS);
    // The picture is one plain stream: line ends inside it are cells like any other byte. The
    // counts have passed the grid's bounds, so every cell lies inside the 60 x 60.
    for (std::uint32_t row = 1; row <= run.rowCount; ++row) {
        std::uint32_t column = 1;
        while (column <= run.columnCount) {
            std::uint32_t count = textio::bytesWaiting(picture);
            if (count == 0) {
                // Through readChar: the buffer to fill, the data ended, or the run asks for
                // attention.
                unsigned char cell = textio::readChar(picture);
                if (!checkIo(run.io, AFTER_PICTURE_CELL, outcome)) return false;
                analysis::loadCells(run.grid, row, column, &cell, 1);
                ++column;
                continue;
            }
            // The bytes waiting go in at once, up to the row's end, and their one check hears a
            // break that came meanwhile: nothing else can fail without a read.
            count = std::min(count, run.columnCount + 1U - column);
            analysis::loadCells(run.grid, row, column, textio::waitingBytes(picture), count);
            textio::takeWaiting(picture, static_cast<std::uint16_t>(count));
            column += count;
            if (!checkIo(run.io, AFTER_PICTURE_CELL, outcome)) return false;
        }
    }
    if (observer != nullptr && observer->cellsLoaded != nullptr) {
        observer->cellsLoaded(observer->context, run.grid);
    }
    return true;
}

}  // namespace

void resetRun(RunState& run) {
    // A run sets no cell but its picture's and the border row and column its walks mark.
    analysis::clearPicture(run.grid, run.rowCount, run.columnCount);
    run.figures = analysis::Figures{};
    run.rowCount = 0;
    run.columnCount = 0;
    run.summary = analysis::SizeSummary{};
    run.io.services = nullptr;
    textio::clearIo(run.io);
    run.pictureFile = textio::TextFile{};
    run.resultFile = textio::TextFile{};
}

void attachServices(RunState& run, const platform::FileServices& services) {
    run.io.services = &services;
    run.pictureFile.io = &run.io;
    run.resultFile.io = &run.io;
}

RunOutcome runProgram(RunState& run, const RunObservers* observers) {
    RunOutcome outcome = {};
    const analysis::WalkObserver* walkObserver = nullptr;
    const analysis::SummaryObserver* summaryObserver = nullptr;
    const RunObserver* runObserver = nullptr;
    if (observers != nullptr) {
        walkObserver = observers->walk;
        summaryObserver = observers->summary;
        runObserver = observers->run;
        if (observers->io != nullptr) textio::watchIo(run.io, observers->io);
    }
    for (std::int16_t& slot : run.figures.sizeTable.slots) slot = 0;
    textio::bindName(run.pictureFile, PICTURE_NAME);
    textio::bindName(run.resultFile, RESULT_NAME);
    // The picture opens first, so that a missing one leaves an old result untouched.
    begin(runObserver, RunPhase::OPENING_PICTURE);
    textio::openForReading(run.pictureFile);
    if (!checkIo(run.io, AFTER_OPEN_PICTURE, outcome)) return outcome;
    begin(runObserver, RunPhase::CREATING_RESULT);
    textio::openForWriting(run.resultFile);
    if (!checkIo(run.io, AFTER_OPEN_RESULT, outcome)) return outcome;
    if (!readPicture(run, runObserver, outcome)) return outcome;

    begin(runObserver, RunPhase::TRACING);
    analysis::traceFigures(run.grid, run.figures, run.rowCount, run.columnCount, walkObserver);
    run.summary = analysis::summarizeSizes(run.figures.sizeTable, run.rowCount, run.columnCount,
                                           summaryObserver);
    const analysis::SizeSummary& summary = run.summary;
    if (runObserver != nullptr && runObserver->figuresSummed != nullptr) {
        runObserver->figuresSummed(runObserver->context, run.figures.figureCount, summary);
    }

    // Both numbers go out as unsigned 16-bit values, so no sign is ever written. A device gets
    // the line at its end; a disk file keeps it in the buffer until the close.
    begin(runObserver, RunPhase::WRITING_RESULT);
    textio::writeInteger(run.resultFile, summary.positiveCount, 0);
    textio::writeChar(run.resultFile, SPACE, 0);
    textio::writeInteger(run.resultFile, analysis::secondNumber(summary), 0);
    textio::writeLineEnd(run.resultFile);
    if (!checkIo(run.io, AFTER_RESULT_LINE, outcome)) return outcome;

    begin(runObserver, RunPhase::CLOSING_PICTURE);
    textio::closeFile(run.pictureFile);
    if (!checkIo(run.io, AFTER_CLOSE_PICTURE, outcome)) return outcome;
    begin(runObserver, RunPhase::CLOSING_RESULT);
    textio::closeFile(run.resultFile);
    if (!checkIo(run.io, AFTER_CLOSE_RESULT, outcome)) return outcome;
    return RunOutcome{textio::RUN_COMPLETE, 0, 0};
}

}  // namespace program
