// The writer: field widths, buffering, devices and failed transfers.
#include "textio/text_writer.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/program_codes.h"
#include "support/fake_environment.h"
#include "textio/run_time_stop.h"

namespace {

using support::FileCall;

// Runs the text writer against an in-memory file called "out" and checks the bytes that arrive,
// the number of write requests and the pending error code. Output gathers in a 128-byte buffer
// that goes out when it is full, at a line end if the target is a device, and on closing. Tests
// therefore look at writes() and bufferPosition before closing, and use closed() to get the
// complete text.
class TextWriter : public support::FakeEnvironment {
protected:
    // The device flag is set before the opening, so that the writer finds it when it opens the
    // file.
    void open(bool isDevice = false) {
        fs.files["out"].isDevice = isDevice;
        textio::bindName(writer, "out");
        textio::openForWriting(writer);
        ASSERT_EQ(io.pendingIoError, 0);
    }

    // What the file holds once the writer is closed.
    std::string closed() {
        // Closing comes first because it sends what is still buffered; contents read earlier would
        // lack those bytes. It also adds to writes().
        textio::closeFile(writer);
        return fs.contents("out");
    }

    int writes() const { return fs.calls(FileCall::WRITE_ONCE); }

    textio::TextFile writer = newFile();
};

// The width is a minimum: 42 in width 5 gets three blanks in front, and in width 1 it is written
// in full. Zero and negative widths add nothing. The lowest 32-bit value is included because its
// magnitude does not fit the same signed type.
TEST_F(TextWriter, FieldWidths) {
    struct Case {
        const char* name;
        bool isNumber;
        // Holds a character code when isNumber is false.
        std::int32_t value;
        std::int16_t width;
        std::string text;
    };
    const Case cases[] = {
        {"zero", true, 0, 0, "0"},
        {"largestResult", true, 65535, 0, "65535"},
        {"negative", true, -5, 0, "-5"},
        {"padded", true, 42, 5, "   42"},
        {"paddedNegative", true, -7, 4, "  -7"},
        {"narrowWidth", true, 42, 1, "42"},
        {"negativeWidth", true, 42, -3, "42"},
        {"mostNegative", true, INT_MIN, 0, "-2147483648"},
        {"spaceBare", false, ' ', 0, " "},
        {"spaceWidthOne", false, ' ', 1, " "},
        {"spaceWidthThree", false, ' ', 3, "   "},
        {"letterWidthTwo", false, 'A', 2, " A"},
        {"letterNegativeWidth", false, 'A', -2, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        writer = newFile();
        open();
        if (c.isNumber) {
            textio::writeInteger(writer, c.value, c.width);
        } else {
            textio::writeChar(writer, static_cast<unsigned char>(c.value), c.width);
        }
        EXPECT_EQ(closed(), c.text);
        EXPECT_EQ(io.pendingIoError, 0);
    }
}

// The 128th byte triggers the transfer itself, without waiting for a 129th. The buffer is then
// empty, so "z" lands at position 0 and goes out with the close as the second write.
TEST_F(TextWriter, FullBufferGoesOutAtOnce) {
    open();
    for (int i = 0; i < 127; ++i) textio::writeChar(writer, 'x', 0);
    EXPECT_EQ(writes(), 0);
    textio::writeChar(writer, 'y', 0);
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(fs.log.back().kind, FileCall::WRITE_ONCE);
    EXPECT_EQ(fs.log.back().handle, 3);
    EXPECT_EQ(fs.log.back().size, 128);
    EXPECT_EQ(writer.bufferPosition, 0);
    textio::writeChar(writer, 'z', 0);
    EXPECT_EQ(writer.bufferPosition, 1);
    EXPECT_EQ(closed(), std::string(127, 'x') + "yz");
    EXPECT_EQ(writes(), 2);
}

// 299 blanks and the digit make 300 bytes: two full buffers of 128 go out at once and 44 bytes
// wait for the close.
TEST_F(TextWriter, PaddingThatOverflowsTheBufferIsKept) {
    open();
    textio::writeInteger(writer, 7, 300);
    EXPECT_EQ(writes(), 2);
    EXPECT_EQ(closed(), std::string(299, ' ') + "7");
}

TEST_F(TextWriter, DiskLineWaitsForTheClose) {
    open();
    textio::writeInteger(writer, 2, 0);
    textio::writeLineEnd(writer);
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(fs.contents("out"), "");
    EXPECT_EQ(closed(), "2\r\n");
    EXPECT_EQ(writes(), 1);
}

// Number and line end leave in a single write, so a device too is served from the buffer and not
// piece by piece.
TEST_F(TextWriter, DeviceGetsEachLineAtItsEnd) {
    open(true);
    textio::writeInteger(writer, 2, 0);
    textio::writeLineEnd(writer);
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(fs.contents("out"), "2\r\n");
}

TEST_F(TextWriter, ShortWrites) {
    struct Case {
        const char* name;
        bool isDevice;
        int error;
    };
    // A disk that takes less is full; a device may take less.
    const Case cases[] = {{"disk", false, platform::CODE_DISK_FULL}, {"device", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        writer = newFile();
        open(c.isDevice);
        // The first write falls two bytes short: of the six bytes "1234\r\n" four arrive. On the
        // device this happens at the line end, on disk only at the close, which must still leave
        // the file closed. The missing two bytes are not sent again.
        fs.fault = {FileCall::WRITE_ONCE, 1, 0, false, 2};
        textio::writeInteger(writer, 1234, 0);
        textio::writeLineEnd(writer);
        textio::closeFile(writer);
        EXPECT_EQ(io.pendingIoError, c.error);
        EXPECT_EQ(fs.contents("out"), "1234");
        EXPECT_EQ(writer.state, textio::FILE_CLOSED);
    }
}

// The 128th character starts the failing transfer, which empties the buffer, and the last two
// characters are refused because 160 is pending. The close makes one more write request, hence the
// count of 2, but adds no bytes.
TEST_F(TextWriter, FailedTransferDropsItsBytes) {
    open();
    fs.fault = {FileCall::WRITE_ONCE, 1, 160};
    for (int i = 0; i < 130; ++i) textio::writeChar(writer, 'x', 0);
    // The rest of the statement that failed is held back, and so is every later write.
    EXPECT_EQ(io.pendingIoError, 160);
    EXPECT_EQ(writer.bufferPosition, 0);
    EXPECT_EQ(writes(), 1);
    textio::writeLineEnd(writer);
    EXPECT_EQ(writer.bufferPosition, 0);
    EXPECT_EQ(closed(), "");
    EXPECT_EQ(writes(), 2);
}

TEST_F(TextWriter, OnlyAFileOpenForWritingIsWritten) {
    const textio::FileState states[] = {textio::FILE_UNBOUND, textio::FILE_CLOSED,
                                        textio::FILE_INPUT};
    for (textio::FileState state : states) {
        for (int operation = 0; operation < 3; ++operation) {
            SCOPED_TRACE(std::to_string(state) + " " + std::to_string(operation));
            startOver();
            writer = newFile();
            // The state is set directly on a new file that was not opened, and each refused
            // operation must leave its buffer empty.
            writer.state = state;
            if (operation == 0) textio::writeInteger(writer, 1, 0);
            if (operation == 1) textio::writeChar(writer, 'a', 0);
            if (operation == 2) textio::writeLineEnd(writer);
            EXPECT_EQ(io.pendingIoError, platform::CODE_NOT_OPEN_FOR_WRITING);
            EXPECT_EQ(writer.bufferPosition, 0);
        }
    }
}

// A device is used because its line end would otherwise be sent at once, so zero writes show that
// writeLineEnd was held back too.
TEST_F(TextWriter, PendingFailureHoldsWritesBack) {
    open(true);
    textio::failIo(io, 6);
    textio::writeInteger(writer, 1, 3);
    textio::writeChar(writer, 'a', 2);
    textio::writeLineEnd(writer);
    EXPECT_EQ(writer.bufferPosition, 0);
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(io.pendingIoError, 6);
}

}  // namespace
