// The run: load the picture, trace it, write the result line.
#include "analysis/program_run.h"

#include "analysis/size_summary.h"
#include "textio/run_time_stop.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace analysis {

RunState runState = {};

namespace {

using textio::checkIo;

constexpr unsigned char SPACE = 32;

void loadPicture(RunState& run) {
    // The picture is one plain stream: line ends inside it are cells like any other byte.
    for (std::uint32_t row = 1; row <= run.rowCount; ++row) {
        for (std::uint32_t column = 1; column <= run.columnCount; ++column) {
            unsigned char cell = textio::readChar(run.pictureFile);
            checkIo(AFTER_PICTURE_CELL);
            setCell(run.grid, row, column, cell == SPACE ? CELL_EMPTY : CELL_FILLED);
        }
    }
}

// Whether the header announces a cell beyond the grid's 60 rows or 60 columns. A count of 0
// in either direction announces no cell at all, whatever the other count.
bool exceedsGrid(const RunState& run) {
    return (run.rowCount > MAX_ROWS && run.columnCount >= 1) ||
           (run.columnCount > MAX_COLUMNS && run.rowCount >= 1);
}

}  // namespace

void runProgram() {
    RunState& run = runState;
    for (std::int16_t& slot : run.figures.sizeTable.slots) slot = 0;
    textio::bindName(run.pictureFile, "test.dat");
    textio::bindName(run.resultFile, "test.res");
    // The picture opens first, so that a missing one leaves an old result untouched.
    textio::openForReading(run.pictureFile);
    checkIo(AFTER_OPEN_PICTURE);
    textio::openForWriting(run.resultFile);
    checkIo(AFTER_OPEN_RESULT);

    // Only the low 16 bits of each header number count.
    run.rowCount = static_cast<std::uint16_t>(textio::readInteger(run.pictureFile));
    run.columnCount = static_cast<std::uint16_t>(textio::readInteger(run.pictureFile));
    if (textio::pendingIoError == 0 && exceedsGrid(run)) textio::pendingIoError = PICTURE_TOO_LARGE;
    checkIo(AFTER_HEADER_NUMBERS);
    // The byte right after the second number goes, whatever it is, and then the rest of a line.
    textio::readChar(run.pictureFile);
    textio::skipLine(run.pictureFile);
    checkIo(AFTER_HEADER_END);
    loadPicture(run);

    traceFigures(run.grid, run.figures, run.rowCount, run.columnCount);
    SizeSummary summary = summarizeSizes(run.figures.sizeTable, run.rowCount, run.columnCount);

    // Both numbers go out as unsigned 16-bit values, so no sign is ever written.
    textio::writeInteger(run.resultFile, summary.positiveCount, 0);
    textio::writeChar(run.resultFile, SPACE, 0);
    textio::writeInteger(run.resultFile,
                         static_cast<std::uint16_t>(summary.positiveCount - summary.repeatBase), 0);
    textio::writeLineEnd(run.resultFile);
    checkIo(AFTER_RESULT_LINE);

    // The result line reaches the file only here, when its buffer goes out.
    textio::closeFile(run.pictureFile);
    checkIo(AFTER_CLOSE_PICTURE);
    textio::closeFile(run.resultFile);
    checkIo(AFTER_CLOSE_RESULT);
    textio::exitProgram(0);
}

}  // namespace analysis
