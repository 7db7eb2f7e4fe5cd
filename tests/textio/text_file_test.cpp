// Binding, opening and closing: the state table and its codes.
#include "textio/text_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/program_codes.h"
#include "support/fake_environment.h"
#include "textio/run_time_stop.h"
#include "textio/text_reader.h"
#include "textio/text_writer.h"

namespace {

using support::FileCall;

// Drives one text file through binding, opening and closing, and watches three places: the file's
// state, the pending error in io, and what reached the fake file system. Failures are not returned
// by these calls but left in io.pendingIoError, so each case needs a fresh run or it would see the
// code of the one before. After a reset the first opening gets handle 3, which is why that number
// appears in the checks.
class TextFile : public support::FakeEnvironment {
protected:
    // Runs during construction, before SetUp. The base with its run and io is already built by
    // then, and SetUp resets that same run in place.
    textio::TextFile file = newFile();
};

TEST_F(TextFile, BindingCutsLongNamesAndTouchesNothingElse) {
    std::string longName(100, 'n');
    // A code planted beforehand shows whether binding clears or replaces a pending failure.
    textio::failIo(io, 7);
    textio::bindName(file, longName.c_str());
    // Of the 100 characters the first 79 are kept, and the cut raises no error.
    EXPECT_EQ(std::string(file.name), longName.substr(0, 79));
    EXPECT_EQ(file.state, textio::FILE_CLOSED);
    EXPECT_EQ(io.pendingIoError, 7);
    EXPECT_TRUE(fs.log.empty());
}

TEST_F(TextFile, BindingForgetsAnOpenHandle) {
    fs.files["a"].bytes = "x";
    textio::bindName(file, "a");
    textio::openForReading(file);
    textio::bindName(file, "b");
    EXPECT_EQ(file.state, textio::FILE_CLOSED);
    EXPECT_EQ(file.handle, 0);
    // Binding drops the handle without releasing it, so the file system still counts it as open.
    // Whoever binds an open file again must close it first to get the handle back.
    EXPECT_TRUE(fs.isOpen(3));
}

TEST_F(TextFile, StateTable) {
    struct Case {
        const char* name;
        textio::FileState from;
        char operation;  // 'r' open for reading, 'w' open for writing, 'c' close
        textio::FileState to;
        int error;
    };
    const Case cases[] = {
        {"unboundRead", textio::FILE_UNBOUND, 'r', textio::FILE_UNBOUND,
         platform::CODE_FILE_NOT_BOUND},
        {"unboundWrite", textio::FILE_UNBOUND, 'w', textio::FILE_UNBOUND,
         platform::CODE_FILE_NOT_BOUND},
        {"unboundClose", textio::FILE_UNBOUND, 'c', textio::FILE_UNBOUND,
         platform::CODE_FILE_NOT_OPEN},
        {"closedRead", textio::FILE_CLOSED, 'r', textio::FILE_INPUT, 0},
        {"closedWrite", textio::FILE_CLOSED, 'w', textio::FILE_OUTPUT, 0},
        {"closedClose", textio::FILE_CLOSED, 'c', textio::FILE_CLOSED,
         platform::CODE_FILE_NOT_OPEN},
        {"inputRead", textio::FILE_INPUT, 'r', textio::FILE_INPUT, 0},
        {"inputWrite", textio::FILE_INPUT, 'w', textio::FILE_OUTPUT, 0},
        {"inputClose", textio::FILE_INPUT, 'c', textio::FILE_CLOSED, 0},
        {"outputRead", textio::FILE_OUTPUT, 'r', textio::FILE_INPUT, 0},
        {"outputWrite", textio::FILE_OUTPUT, 'w', textio::FILE_OUTPUT, 0},
        {"outputClose", textio::FILE_OUTPUT, 'c', textio::FILE_CLOSED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own empty file system: handles start again at 3 and no pending code
        // is left from the previous row.
        startOver();
        file = newFile();
        // The file has to exist before any opening for reading, which unlike one for writing does
        // not create it.
        fs.files["f"].bytes = "data";
        if (c.from != textio::FILE_UNBOUND) textio::bindName(file, "f");
        if (c.from == textio::FILE_INPUT) textio::openForReading(file);
        if (c.from == textio::FILE_OUTPUT) textio::openForWriting(file);
        // Stops here if the setup did not reach the starting state, since the checks below would
        // then say nothing about the row.
        ASSERT_EQ(file.state, c.from);
        if (c.operation == 'r') textio::openForReading(file);
        if (c.operation == 'w') textio::openForWriting(file);
        if (c.operation == 'c') textio::closeFile(file);
        EXPECT_EQ(file.state, c.to);
        EXPECT_EQ(io.pendingIoError, c.error);
        // Reopening an open file closes it first: no handle is left behind.
        if (c.from == textio::FILE_INPUT || c.from == textio::FILE_OUTPUT) {
            // The setup's opening got handle 3 and a reopening gets 4, so this looks at the old
            // handle only. For inputWrite, 3 must be gone while 4 is in use.
            EXPECT_FALSE(fs.isOpen(3));
        }
    }
}

TEST_F(TextFile, ReopeningWritesOutWhatWasBuffered) {
    textio::bindName(file, "f");
    textio::openForWriting(file);
    textio::writeChar(file, 'a', 0);
    textio::openForReading(file);
    // The character sat in the buffer until the reopening. Finding it in the file, and reading it
    // back below, shows that the write out came before the new opening.
    EXPECT_EQ(fs.contents("f"), "a");
    EXPECT_EQ(file.state, textio::FILE_INPUT);
    EXPECT_EQ(textio::readChar(file), 'a');
}

TEST_F(TextFile, OpeningGoesAheadWhileAFailureIsPending) {
    fs.files["f"].bytes = "data";
    textio::failIo(io, platform::CODE_NOT_A_NUMBER);
    textio::bindName(file, "f");
    textio::openForReading(file);
    EXPECT_EQ(file.state, textio::FILE_INPUT);
    textio::closeFile(file);
    EXPECT_EQ(file.state, textio::FILE_CLOSED);
    // The closing really reached the file system; a state change alone would not show that the
    // pending failure did not hold it up.
    EXPECT_EQ(fs.calls(FileCall::RELEASE), 1);
    // Successful calls leave an earlier failure in place, so a later check can still report it.
    EXPECT_EQ(io.pendingIoError, platform::CODE_NOT_A_NUMBER);
}

TEST_F(TextFile, RefusedOpeningLeavesTheFileClosed) {
    struct Case {
        const char* name;
        char operation;
        int error;
    };
    fs.files["ro"].readOnly = true;
    fs.files["dir"].isDirectory = true;
    // The codes come from the fake: 2 for a name it does not hold, 5 for a directory in either
    // direction or a read-only file opened for writing.
    const Case cases[] = {{"missing", 'r', 2}, {"ro", 'w', 5}, {"dir", 'r', 5}, {"dir", 'w', 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.operation);
        // Resets the run but not the file system, because startOver() would also remove the two
        // files prepared before the loop.
        program::resetRun(run);
        program::attachServices(run, fs.services());
        file = newFile();
        textio::bindName(file, c.name);
        if (c.operation == 'r') textio::openForReading(file);
        if (c.operation == 'w') textio::openForWriting(file);
        EXPECT_EQ(file.state, textio::FILE_CLOSED);
        EXPECT_EQ(io.pendingIoError, c.error);
    }
}

TEST_F(TextFile, OpeningForWritingAsksAboutTheDeviceOnce) {
    fs.files["dev"].isDevice = true;
    textio::bindName(file, "dev");
    textio::openForWriting(file);
    EXPECT_TRUE(file.isDevice);
    EXPECT_EQ(fs.calls(FileCall::IS_DEVICE), 1);
    textio::openForReading(file);
    // The count covers the whole test, so a total still at 1 means that opening for reading asked
    // nothing.
    EXPECT_EQ(fs.calls(FileCall::IS_DEVICE), 1);
}

TEST_F(TextFile, CloseReleasesEvenWhenWritingOutFails) {
    textio::bindName(file, "f");
    textio::openForWriting(file);
    textio::writeChar(file, 'a', 0);
    // Set only after the opening and the buffered character, so the first write it can hit is the
    // one closing makes.
    fs.fault = {FileCall::WRITE_ONCE, 1, 160};
    textio::closeFile(file);
    EXPECT_EQ(io.pendingIoError, 160);
    EXPECT_EQ(file.state, textio::FILE_CLOSED);
    // A failed write out must not end the closing early, or handle 3 would stay open with the file
    // already marked closed.
    EXPECT_FALSE(fs.isOpen(3));
}

TEST_F(TextFile, FailedReleaseOutranksFailedWriteOut) {
    textio::bindName(file, "f");
    textio::openForWriting(file);
    textio::writeChar(file, 'a', 0);
    // The write out comes up short (101), then the release fails with 6.
    fs.fault = {FileCall::ANY, 1, 6, true, 1};
    // Closing writes the one buffered character: 1 - 1 = 0 bytes are taken with code 0, which the
    // program itself turns into 101. The release is the next matching call and, the plan being
    // persistent, returns 6.
    textio::closeFile(file);
    // The later code replaces the earlier one, so 101 is no longer visible.
    EXPECT_EQ(io.pendingIoError, 6);
    // One hit for the write and one for the release: the short write is not tried again.
    EXPECT_EQ(fs.faultsFired, 2);
    EXPECT_EQ(file.state, textio::FILE_CLOSED);
}

TEST_F(TextFile, StandardHandlesAreNeverReleased) {
    // Whatever number it has: the system tells at the opening that a handle is a standard one.
    for (bool standard : {false, true}) {
        for (char mode : {'r', 'w'}) {
            SCOPED_TRACE(std::string(standard ? "standard " : "plain ") + mode);
            startOver();
            file = newFile();
            fs.files["f"].isStandard = standard;
            // A number unlike the usual first handle shows that the decision rests on what the
            // opening reported, not on the handle's value.
            fs.nextHandle = 7;
            textio::bindName(file, "f");
            mode == 'r' ? textio::openForReading(file) : textio::openForWriting(file);
            EXPECT_EQ(file.isPermanent, standard);
            textio::closeFile(file);
            EXPECT_EQ(fs.calls(FileCall::RELEASE), standard ? 0 : 1);
            // A standard handle stays open in the file system although the file itself counts as
            // closed.
            EXPECT_EQ(fs.isOpen(7), standard);
            EXPECT_EQ(file.state, textio::FILE_CLOSED);
            EXPECT_EQ(io.pendingIoError, 0);
            // Bound again, the record forgets that its handle was a standard one.
            textio::bindName(file, "g");
            EXPECT_FALSE(file.isPermanent);
        }
    }
}

}  // namespace
