// The whole run over the in-memory file system: loading, the result file and every stop.
#include "run/program_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/program_codes.h"
#include "support/fake_environment.h"

namespace {

using support::FileCall;

// Put into test.res before a run to tell three results apart: this text means the run did not
// reach the file, an empty file means it was created again, and anything else is what the run
// wrote.
constexpr const char* UNTOUCHED = "old result";

class ProgramRun : public support::FakeEnvironment {
protected:
    // Replaces the whole picture and runs at once, so faults, hooks and the old content of
    // test.res have to be set before the call. A test that needs the picture to be missing cannot
    // use it.
    support::ProcessEnd runOn(const std::string& picture) {
        fs.files["test.dat"].bytes = picture;
        return runProgram();
    }

    // The loaded rows as # for filled and . for anything else, separated by slashes.
    std::string loadedRows() const {
        const program::RunState& state = run;
        std::string rows;
        // The grid counts rows and columns from 1, and the loops stop at the loaded counts, so a
        // picture of 0 by 0 gives an empty string.
        for (int row = 1; row <= state.rowCount; ++row) {
            if (row > 1) rows += '/';
            for (int column = 1; column <= state.columnCount; ++column) {
                rows += state.grid.cells[row][column] == analysis::CELL_EMPTY ? '.' : '#';
            }
        }
        return rows;
    }
};

TEST_F(ProgramRun, LoadsThePictureByTheReadingRules) {
    struct Case {
        const char* name;
        std::string data;
        int rows;
        int columns;
        std::string cells;
    };
    // A space is an empty cell; other bytes, line ends included, and cells past the end of the
    // data are filled. After the header one byte is dropped, then the rest of the line is skipped.
    // In "2 3\r\n#  \r\n ##\r\n" the dropped byte is the carriage return, so the skip runs through
    // the next line end and the cells start at " ##\r\n": ".##", then "###" from the two line-end
    // bytes and the missing sixth cell. A line feed alone does not end the skip, and 65537 keeps
    // its low 16 bits, 1.
    const Case cases[] = {
        {"empty", "", 0, 0, ""},
        {"headerOnly", "0 0", 0, 0, ""},
        {"shortDataIsFilled", "3 3", 3, 3, "###/###/###"},
        // The carriage return after the header goes, and the skip takes the whole next line.
        {"crlfRightAfterHeader", "2 3\r\n#  \r\n ##\r\n", 2, 3, ".##/###"},
        {"spaceAfterHeader", "2 3 \r\n#  \r\n ##\r\n", 2, 3, "#../##."},
        {"bareLineFeeds", "2 3\n#  \n ##\n", 2, 3, "###/###"},
        {"subStopsTheSkip", "1 3\r\n\x1a  ", 1, 3, "#.."},
        {"lowSixteenBits", "65537 2 \r\n##", 1, 2, "##"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the files are filled, since each row has to start without the files, log
        // and loaded grid of the row before.
        startOver();
        support::ProcessEnd end = runOn(c.data);
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(end.console, "");
        EXPECT_EQ(run.rowCount, c.rows);
        EXPECT_EQ(run.columnCount, c.columns);
        EXPECT_EQ(loadedRows(), c.cells);
    }
}

// The grid as the run loaded it, before any walk.
struct Loaded {
    analysis::Grid grid{};
    static void cellsLoaded(void* context, const analysis::Grid& grid) {
        static_cast<Loaded*>(context)->grid = grid;
    }
    // As loadedRows shows them.
    [[nodiscard]] std::string rows(int rowCount, int columnCount) const {
        std::string shown;
        for (int row = 1; row <= rowCount; ++row) {
            if (row > 1) shown += '/';
            for (int column = 1; column <= columnCount; ++column) {
                shown += grid.cells[row][column] == analysis::CELL_EMPTY ? '.' : '#';
            }
        }
        return shown;
    }
};

TEST_F(ProgramRun, LoadsTheSameCellsHoweverTheBytesArrive) {
    // The cells go in as batches of the bytes in hand, cut at each row's end and each read's:
    // reads of every size give the cells of the bytes themselves (a byte 26, line ends and NUL
    // included), and a picture that ends early is filled to its end.
    std::string bytes;
    for (int i = 0; i < 3600; ++i) {
        const char kinds[] = {' ', '#', ' ', '\r', '\n', '\x1a', ' ', '\0', '.'};
        bytes += kinds[(i * 7 + i / 13) % 9];
    }
    struct Case {
        const char* name;
        int rows;
        int columns;
        std::size_t length;  // of the bytes after the header
    };
    const Case cases[] = {
        {"sixtyBySixty", 60, 60, 3600},
        {"rowsAcrossReads", 58, 59, 3600},
        {"endsEarly", 60, 60, 1000},
        {"oneColumn", 60, 1, 3600},
    };
    for (const Case& c : cases) {
        std::string expected;
        for (int row = 0; row < c.rows; ++row) {
            if (row > 0) expected += '/';
            for (int column = 0; column < c.columns; ++column) {
                auto at = static_cast<std::size_t>(row) * static_cast<std::size_t>(c.columns) +
                          static_cast<std::size_t>(column);
                expected += at < c.length && bytes[at] == ' ' ? '.' : '#';
            }
        }
        for (int chunk : {0, 1, 2, 59, 60, 61, 127}) {
            SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(chunk));
            startOver();
            fs.readChunk = chunk;
            fs.files["test.dat"].bytes = std::to_string(c.rows) + " " + std::to_string(c.columns) +
                                         " \r\n" + bytes.substr(0, c.length);
            Loaded loaded;
            program::RunObserver observer{&loaded, nullptr, nullptr, nullptr, Loaded::cellsLoaded,
                                          nullptr};
            program::RunObservers observers{nullptr, nullptr, nullptr, &observer};
            support::ProgramEnd end =
                support::runWholeProgram(run, process, fs.services(), &observers);
            EXPECT_EQ(end.process.status, 0);
            EXPECT_EQ(loaded.rows(c.rows, c.columns), expected);
        }
    }
}

TEST_F(ProgramRun, CompleteRunWritesOneLineAndNothingElse) {
    support::ProcessEnd end = runOn("1 1 \r\n#");
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.console, "");
    EXPECT_EQ(fs.contents("test.res"), "1 1\r\n");
    // The line goes out in one write, at the close; nothing is left open.
    EXPECT_EQ(fs.calls(FileCall::WRITE_ONCE), 1);
    // One release for the picture, handle 3, and one for the result, handle 4.
    EXPECT_EQ(fs.calls(FileCall::RELEASE), 2);
    EXPECT_FALSE(fs.isOpen(3));
    EXPECT_FALSE(fs.isOpen(4));
}

TEST_F(ProgramRun, OpensThePictureBeforeCreatingTheResult) {
    runOn("0 0");
    // Stops the test here if the log is too short, because the lines below index its first three
    // entries.
    ASSERT_GE(fs.log.size(), 3u);
    EXPECT_EQ(fs.log[0].kind, FileCall::OPEN_EXISTING);
    EXPECT_EQ(fs.log[0].name, "test.dat");
    EXPECT_EQ(fs.log[1].kind, FileCall::CREATE_OR_TRUNCATE);
    EXPECT_EQ(fs.log[1].name, "test.res");
    EXPECT_EQ(fs.log[2].kind, FileCall::IS_DEVICE);
    // The question goes to the result, which got handle 4 as the second file opened. It decides
    // when output is sent: a device gets its line before the closings, a file at its close.
    EXPECT_EQ(fs.log[2].handle, 4);
}

TEST_F(ProgramRun, StopsBeforeCreatingTheResultLeaveItAlone) {
    struct Case {
        const char* name;
        bool pictureExists;
        bool resultReadOnly;
        std::string message;
    };
    const Case cases[] = {
        {"missingPicture", false, false, "Runtime error 002 at 0001:0003.\r\n"},
        {"readOnlyResult", true, true, "Runtime error 005 at 0001:0004.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        fs.files["test.res"].bytes = UNTOUCHED;
        fs.files["test.res"].readOnly = c.resultReadOnly;
        // The entry is left out altogether for the missing picture, since merely indexing it would
        // add an empty file that opens without failure.
        if (c.pictureExists) fs.files["test.dat"].bytes = "1 1";
        support::ProcessEnd end = runProgram();
        EXPECT_EQ(end.console, c.message);
        // "Runtime error " is 14 characters long, so the three digits after it are the code: "002"
        // becomes status 2.
        EXPECT_EQ(end.status, std::stoi(c.message.substr(14, 3)));
        EXPECT_EQ(fs.contents("test.res"), UNTOUCHED);
    }
}

// By these stops the result has been created, so its old content is gone whatever fails next. The
// line is held back until the result is closed, which is why a failure in closing the picture, at
// 000B, still leaves the file empty.
TEST_F(ProgramRun, StopsAfterCreatingTheResultLeaveItEmpty) {
    struct Case {
        const char* name;
        std::string picture;
        support::FaultPlan fault;
        const char* stop;    // code and location, as the message shows them
        std::string result;  // what reached test.res
    };
    // clang-format off
    const Case cases[] = {
        {"malformedHeader", "3x 3\r\n", {}, "106 at 0001:0005", ""},
        {"malformedSecondNumber", "3 $\r\n", {}, "106 at 0001:0005", ""},
        {"headerReadFails", "1 1", {FileCall::READ_SOME, 1, 161}, "161 at 0001:0005", ""},
        {"headerEndReadFails", "1 1", {FileCall::READ_SOME, 3, 154}, "154 at 0001:0006", ""},
        {"cellReadFails", "3 60 \r\n" + std::string(200, '1'), {FileCall::READ_SOME, 2, 162},
         "162 at 0001:0007", ""},
        {"pictureTooTall", "61 1 \r\n#", {}, "201 at 0001:0005", ""},
        {"pictureTooWide", "1 $FFFF", {}, "201 at 0001:0005", ""},
        // The second count arrives while the failed read that ended it is still pending.
        {"readFailureOutranksRefusal", std::string(125, ' ') + "99 99",
         {FileCall::READ_SOME, 3, 161}, "161 at 0001:0005", ""},
        {"pictureCloseFails", "0 0", {FileCall::RELEASE, 1, 6}, "006 at 0001:000B", ""},
        {"diskFullAtResultClose", "0 0", {FileCall::WRITE_ONCE, 1, 0, false, 1},
         "101 at 0001:000C", "0 0\r"},
        {"resultWriteFails", "0 0", {FileCall::WRITE_ONCE, 1, 160}, "160 at 0001:000C", ""},
        {"deviceQueryFails", "0 0", {FileCall::IS_DEVICE, 1, 6}, "006 at 0001:0004", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        fs.files["test.res"].bytes = UNTOUCHED;
        // A plan names the kind of call, which one of that kind fails, and the code; the last
        // number instead cuts a write short. Cutting 1 byte from "0 0\r\n" leaves "0 0\r" and
        // gives 101. For readFailureOutranksRefusal the data is 130 bytes: the first read brings
        // 128, the second the last "99", and the third, needed to see that this number has ended,
        // fails with 161 before the size can be refused with 201.
        fs.fault = c.fault;
        support::ProcessEnd end = runOn(c.picture);
        EXPECT_TRUE(end.ended);
        EXPECT_EQ(end.console, std::string("Runtime error ") + c.stop + ".\r\n");
        // The first three characters of the stop text are the code, so "006 at 0001:000B" asks for
        // status 6.
        EXPECT_EQ(end.status, std::stoi(std::string(c.stop, 3)));
        EXPECT_EQ(fs.contents("test.res"), c.result);
    }
}

TEST_F(ProgramRun, DiskFullStillReleasesTheResult) {
    // Cuts all 5 bytes of "0 0\r\n", so the write reports no failure of its own but takes nothing.
    // The run has to turn that into the disk-full code and still close both files.
    fs.fault = {FileCall::WRITE_ONCE, 1, 0, false, 5};
    support::ProcessEnd end = runOn("0 0");
    EXPECT_EQ(end.status, platform::CODE_DISK_FULL);
    EXPECT_EQ(fs.calls(FileCall::RELEASE), 2);
    EXPECT_FALSE(fs.isOpen(4));
}

TEST_F(ProgramRun, DeviceResultGetsTheLineBeforeAnyClose) {
    fs.files["test.res"].isDevice = true;
    support::ProcessEnd end = runOn("0 0");
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(fs.contents("test.res"), "0 0\r\n");
    // Finds the first call of the kind, or the end of the log if there was none, so the result has
    // to be checked before it is dereferenced.
    auto position = [this](FileCall kind) {
        return std::find_if(fs.log.begin(), fs.log.end(),
                            [kind](const support::CallRecord& call) { return call.kind == kind; });
    };
    ASSERT_NE(position(FileCall::WRITE_ONCE), fs.log.end());
    EXPECT_EQ(position(FileCall::WRITE_ONCE)->size, 5);
    // The first release is the picture's, so the line went out before either file was closed. With
    // an ordinary file the write waits for the close of the result.
    EXPECT_LT(position(FileCall::WRITE_ONCE), position(FileCall::RELEASE));
}

TEST_F(ProgramRun, InterruptKeyEndsTheRunAtItsNextCheck) {
    // Pressed while the program waits on each read in turn: status 255, no message, nothing
    // written, no further read, and test.res (created by then) empty.
    const std::string picture = "2 60 \r\n" + std::string(120, '#');
    for (int read = 1; read <= 4; ++read) {
        SCOPED_TRACE(read);
        startOver();
        fs.files["test.res"].bytes = UNTOUCHED;
        int reads = 0;
        fs.beforeCall = [&](FileCall call) {
            if (call == FileCall::READ_SOME && ++reads == read) process.pressBreak();
        };
        fs.files["test.dat"].bytes = picture;
        fs.readChunk = 40;
        support::ProgramEnd end = support::runWholeProgram(run, process, fs.services());
        EXPECT_EQ(end.outcome.end, textio::RUN_BROKEN);
        // Heard by the first check after that read: the header's, or the cells' in hand.
        EXPECT_EQ(end.outcome.location,
                  read == 1 ? program::AFTER_HEADER_NUMBERS : program::AFTER_PICTURE_CELL);
        EXPECT_EQ(end.process.status, platform::USER_BREAK_STATUS);
        EXPECT_EQ(end.process.console, "");
        EXPECT_EQ(fs.calls(FileCall::WRITE_ONCE), 0);
        EXPECT_EQ(fs.calls(FileCall::READ_SOME), read);
        EXPECT_EQ(fs.contents("test.res"), "");
    }
}

TEST_F(ProgramRun, TwoRunsInOneProcessKeepApart) {
    // A second run over another file system, made whole while the first waits on its first
    // read: each sees only its own files, failures and result.
    support::FakeSystem other;
    program::RunState second{};
    program::attachServices(second, other.services());
    fs.files["test.dat"].bytes = "1 1 \r\n#";
    other.files["test.dat"].bytes = "3x";
    textio::RunOutcome failed{};
    bool ran = false;
    fs.beforeCall = [&](FileCall call) {
        if (call != FileCall::READ_SOME || ran) return;
        ran = true;
        failed = program::runProgram(second, nullptr);
    };
    textio::RunOutcome first = program::runProgram(run, nullptr);
    EXPECT_EQ(failed.end, textio::RUN_STOPPED);
    EXPECT_EQ(failed.code, platform::CODE_NOT_A_NUMBER);
    EXPECT_EQ(first.end, textio::RUN_COMPLETE);
    EXPECT_EQ(fs.contents("test.res"), "1 1\r\n");
    EXPECT_EQ(other.contents("test.res"), "");
    EXPECT_EQ(fs.calls(FileCall::READ_SOME), 1);
    EXPECT_EQ(other.calls(FileCall::READ_SOME), 2);  // the second finds the token ended
}

// A picture of 60 x 60 whose cells are # where cell(row, column) holds, after a header that
// ends in a space, so that the cells begin on the next line.
std::string sixtyBySixty(bool (*cell)(int row, int column)) {
    std::string picture = "60 60 \r\n";
    for (int row = 1; row <= 60; ++row) {
        for (int column = 1; column <= 60; ++column) picture += cell(row, column) ? '#' : ' ';
    }
    return picture;
}

TEST_F(ProgramRun, ResetLeavesNoCellOfTheLastRun) {
    // After any run, complete or stopped, a reset gives back a grid all empty, though it clears
    // only what the run's counts let it set: a stale filled cell would be a figure of the next
    // picture, or a neighbour its walks find. Each case is made to leave cells set up to its
    // edge: the last row or column of what a reset clears.
    struct Case {
        const char* name;
        std::string picture;
        support::FaultPlan fault;
        int breakAtRead;  // the interrupt key pressed before this read; 0: never
        int lastRow;      // a cell set in this row, and none below it
        int lastColumn;   // and in this column, none right of it
    };
    const std::string stripes(200, '1');
    const Case cases[] = {
        // Restarts down from each cell of the last row mark the row below the picture.
        {"markedBelow",
         sixtyBySixty([](int r, int c) { return r == 60 || c == 60; }),
         {},
         0,
         61,
         60},
        // Figure 2 moves right untested onto the blank beyond the last column.
        {"markedRight", "2 5 \r\n##  #    #", {}, 0, 2, 6},
        {"markedRightOfSixty",
         sixtyBySixty([](int r, int c) { return (r == 1 && c <= 2) || (r <= 2 && c == 60); }),
         {},
         0,
         2,
         61},
        {"full", sixtyBySixty([](int, int) { return true; }), {}, 0, 60, 60},
        // Stopped with filled cells that no walk has visited.
        {"stoppedLoading", "3 60 \r\n" + stripes, {FileCall::READ_SOME, 3, 162}, 0, 2, 60},
        {"brokenLoading", "3 60 \r\n" + stripes, {}, 3, 2, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        fs.fault = c.fault;
        fs.readChunk = 40;
        int reads = 0;
        fs.beforeCall = [&](FileCall call) {
            if (call == FileCall::READ_SOME && ++reads == c.breakAtRead) process.pressBreak();
        };
        fs.files["test.dat"].bytes = c.picture;
        support::runWholeProgram(run, process, fs.services());
        int lastRow = 0;
        int lastColumn = 0;
        for (int row = 0; row <= static_cast<int>(analysis::Grid::LAST_ROW); ++row) {
            for (int column = 0; column <= static_cast<int>(analysis::Grid::LAST_COLUMN);
                 ++column) {
                if (run.grid.cells[row][column] == analysis::CELL_EMPTY) continue;
                lastRow = std::max(lastRow, row);
                lastColumn = std::max(lastColumn, column);
            }
        }
        EXPECT_EQ(lastRow, c.lastRow);
        EXPECT_EQ(lastColumn, c.lastColumn);
        program::resetRun(run);
        const analysis::Grid empty{};
        EXPECT_EQ(std::memcmp(run.grid.cells, empty.cells, sizeof empty.cells), 0);
        EXPECT_EQ(run.rowCount, 0);
        EXPECT_EQ(run.columnCount, 0);
        EXPECT_EQ(run.figures.figureCount, 0);
        EXPECT_EQ(run.figures.lastStep, analysis::STEP_NONE);
    }
}

// What an observer of the run hears: each check with its location, each number with its
// token's length and the reader's position, the walk's figures and the summary's slots.
struct Heard {
    std::vector<std::uint32_t> checks;
    std::vector<std::string> numbers;  // "value/length@offset"
    std::vector<std::string> reads;    // "byte@offset" for each character, "from-to" for a skip
    std::vector<std::uint16_t> sizes;
    std::vector<std::string> slots;  // "slot:size, recurring at"

    // The context arrives untyped, so each observer below has to be set up with the address of a
    // Heard. The callbacks are static because the observer structures take plain function
    // pointers.
    static Heard& of(void* context) { return *static_cast<Heard*>(context); }
    static void checked(void* context, std::uint32_t location) {
        of(context).checks.push_back(location);
    }
    // Whether the token was a number is not recorded; one that is none shows up with the value 0.
    static void numberRead(void* context, std::uint64_t offset, int length, bool /*isNumber*/,
                           std::int32_t value) {
        of(context).numbers.push_back(std::to_string(value) + "/" + std::to_string(length) + "@" +
                                      std::to_string(offset));
    }
    static void charRead(void* context, std::uint64_t offset, bool /*fromData*/,
                         unsigned char byte) {
        of(context).reads.push_back(std::to_string(byte) + "@" + std::to_string(offset));
    }
    // The second offset is the first byte not skipped: "7-9" covers bytes 7 and 8, and the next
    // character is read at 9.
    static void lineSkipped(void* context, std::uint64_t from, std::uint64_t to,
                            textio::LineEnd /*end*/) {
        of(context).reads.push_back(std::to_string(from) + "-" + std::to_string(to));
    }
    static void sized(void* context, std::uint16_t /*figure*/, std::uint16_t size) {
        of(context).sizes.push_back(size);
    }
    static void slotCounted(void* context, std::uint16_t slot, std::int16_t size,
                            std::uint16_t /*positiveSoFar*/, std::uint16_t recursAt) {
        of(context).slots.push_back(std::to_string(slot) + ":" + std::to_string(size) + "@" +
                                    std::to_string(recursAt));
    }
};

TEST_F(ProgramRun, ObserversHearTheRunItself) {
    fs.files["test.dat"].bytes = "  2 +3 \r\n#  ###";
    Heard heard;
    textio::IoObserver ioHeard{&heard, Heard::checked, Heard::numberRead, Heard::charRead,
                               Heard::lineSkipped};
    analysis::WalkObserver walk{&heard, nullptr, nullptr, nullptr, Heard::sized};
    analysis::SummaryObserver summaryHeard{&heard, Heard::slotCounted};
    program::RunObservers observers{&walk, &ioHeard, &summaryHeard, nullptr};
    support::ProgramEnd end = support::runWholeProgram(run, process, fs.services(), &observers);
    EXPECT_EQ(end.process.status, 0);
    EXPECT_EQ(fs.contents("test.res"), "1 1\r\n");
    EXPECT_EQ(heard.numbers, (std::vector<std::string>{"2/1@2", "3/2@4"}));
    // The byte discarded, the line skip, then each cell where it lies.
    EXPECT_EQ(heard.reads, (std::vector<std::string>{"32@6", "7-9", "35@9", "32@10", "32@11",
                                                     "35@12", "35@13", "35@14"}));
    // The header's two checks, one per cell, then the result line and the two closings.
    std::vector<std::uint32_t> expected = {program::AFTER_OPEN_PICTURE, program::AFTER_OPEN_RESULT,
                                           program::AFTER_HEADER_NUMBERS,
                                           program::AFTER_HEADER_END};
    expected.insert(expected.end(), 6, program::AFTER_PICTURE_CELL);
    expected.insert(expected.end(), {program::AFTER_RESULT_LINE, program::AFTER_CLOSE_PICTURE,
                                     program::AFTER_CLOSE_RESULT});
    EXPECT_EQ(heard.checks, expected);
    EXPECT_EQ(heard.sizes, (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(heard.slots, (std::vector<std::string>{"1:1@0"}));

    // A number that is none is heard with its length, and the run stops after it.
    startOver();
    heard = Heard{};
    fs.files["test.dat"].bytes = "3x 4";
    end = support::runWholeProgram(run, process, fs.services(), &observers);
    EXPECT_EQ(end.process.status, platform::CODE_NOT_A_NUMBER);
    EXPECT_EQ(heard.numbers, (std::vector<std::string>{"0/2@0"}));
}

// What the run tells of its decisions, one line per event.
struct Decisions {
    std::vector<std::string> told;
    std::uint16_t rows = 0, columns = 0;

    static Decisions& of(void* context) { return *static_cast<Decisions*>(context); }
    static void phaseBegun(void* context, program::RunPhase phase) {
        static const char* const names[] = {"open",   "create",        "counts",
                                            "header", "cells",         "trace",
                                            "write",  "close picture", "close result"};
        of(context).told.emplace_back(names[static_cast<int>(phase)]);
    }
    static void countsTaken(void* context, std::uint16_t rows, std::uint16_t columns) {
        Decisions& decisions = of(context);
        decisions.rows = rows;
        decisions.columns = columns;
        decisions.told.push_back("taken " + std::to_string(rows) + "x" + std::to_string(columns));
    }
    static void byteDiscarded(void* context, unsigned char byte) {
        of(context).told.push_back("discarded " + std::to_string(byte));
    }
    static void cellsLoaded(void* context, const analysis::Grid& grid) {
        Decisions& decisions = of(context);
        std::string rows = "loaded ";
        for (std::uint32_t row = 1; row <= decisions.rows; ++row) {
            if (row > 1) rows += '/';
            for (std::uint32_t column = 1; column <= decisions.columns; ++column) {
                rows += analysis::isFilled(grid, row, column) ? '#' : '.';
            }
        }
        decisions.told.push_back(rows);
    }
    static void figuresSummed(void* context, std::uint16_t figureCount,
                              const analysis::SizeSummary& summary) {
        of(context).told.push_back("summed " + std::to_string(figureCount) + ": " +
                                   std::to_string(summary.positiveCount) + " " +
                                   std::to_string(analysis::secondNumber(summary)));
    }
};

TEST_F(ProgramRun, TheRunTellsWhatItDecided) {
    using Told = std::vector<std::string>;
    const Told whole = {"open",        "create",        "counts", "taken 2x3",
                        "header",      "discarded 7",   "cells",  "loaded #../.##",
                        "trace",       "summed 2: 2 2", "write",  "close picture",
                        "close result"};
    struct Case {
        const char* name;
        const char* picture;  // null: no test.dat
        Told told;
    };
    const Case cases[] = {
        {"complete", "2 3\a\r\n#   ##", whole},
        // The byte after the counts is the reader's end-of-file character when the data ends,
        // and every cell past the end is filled.
        {"dataEndsAfterCounts",
         "1 2",
         {"open", "create", "counts", "taken 1x2", "header", "discarded 26", "cells", "loaded ##",
          "trace", "summed 1: 1 1", "write", "close picture", "close result"}},
        {"noCell",
         "0 70 \r\n",
         {"open", "create", "counts", "taken 0x70", "header", "discarded 32", "cells", "loaded ",
          "trace", "summed 0: 0 0", "write", "close picture", "close result"}},
        // A stop begins no later phase and tells nothing more.
        {"missingPicture", nullptr, {"open"}},
        {"notANumber", "3x 4", {"open", "create", "counts"}},
        {"tooLarge", "61 1 \r\n#", {"open", "create", "counts"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        if (c.picture != nullptr) fs.files["test.dat"].bytes = c.picture;
        Decisions decisions;
        program::RunObserver observer{&decisions,
                                      Decisions::phaseBegun,
                                      Decisions::countsTaken,
                                      Decisions::byteDiscarded,
                                      Decisions::cellsLoaded,
                                      Decisions::figuresSummed};
        program::RunObservers observers{nullptr, nullptr, nullptr, &observer};
        support::runWholeProgram(run, process, fs.services(), &observers);
        EXPECT_EQ(decisions.told, c.told);
    }
}

}  // namespace
