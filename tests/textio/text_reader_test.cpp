// The reading rules: number tokens, characters, line skips, fills and the entry rule.
#include "textio/text_reader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/program_codes.h"
#include "support/fake_environment.h"
#include "textio/run_time_stop.h"

namespace {

using support::FileCall;
using textio::END_OF_FILE_CHAR;

// Checks how integers, characters and line skips are taken from a text file held in a fake file
// system. A test stores bytes, opens them through the reader, runs one-letter operations and
// compares the values, the pending error in io, the buffer position and the number of fill
// requests. The reader refills a 128-byte buffer, so many inputs are sized to put a token or line
// end on that border. Loops over cases clear the fake state, replace the reader and then open, in
// that order, so that logged requests and buffered bytes do not carry over.
class TextReader : public support::FakeEnvironment {
protected:
    // Opening requests no data, so reads() is still 0 afterwards. A failed ASSERT_EQ returns from
    // this helper alone, and the calling test goes on.
    void open(const std::string& data) {
        fs.files["in"].bytes = data;
        textio::bindName(reader, "in");
        textio::openForReading(reader);
        ASSERT_EQ(io.pendingIoError, 0);
    }

    // Runs the operations ('i' readInteger, 'c' readChar, 's' skipLine) and collects the results
    // of the first two kinds.
    std::vector<long long> perform(const char* operations) {
        std::vector<long long> results;
        for (const char* op = operations; *op != '\0'; ++op) {
            if (*op == 'i') results.push_back(textio::readInteger(reader));
            if (*op == 'c') results.push_back(textio::readChar(reader));
            // A skip adds no result, so the vector can be shorter than the operation string, and
            // it is empty for "s" alone.
            if (*op == 's') textio::skipLine(reader);
        }
        return results;
    }

    // Counts fill requests, including one that fails or finds the end of the data.
    int reads() const { return fs.calls(FileCall::READ_SOME); }

    textio::TextFile reader = newFile();
};

// The error is the one pending after the last operation, so a case cannot tell which operation
// raised it.
struct ReadCase {
    const char* name;
    std::string data;
    const char* operations;
    std::vector<long long> results;
    int error;
};

// The explicit length keeps NUL bytes, at which construction from a plain literal would stop.
std::string bytes(const char* text, std::size_t length) { return std::string(text, length); }

TEST_F(TextReader, Rules) {
    // Puts '1' at offset 127, the last byte of the first fill, and '2' in the second, so 12 comes
    // out only if the token is carried across. In the table below, hexadecimal is taken as a
    // 32-bit pattern: $FFFFFFFF gives -1 and its negation 1, while $80000000 stays INT_MIN when
    // negated. A token holds at most 32 bytes, so 32 zeros followed by 12 read as 0 and then 12.
    // Byte 26 stops integer reads without being consumed, until readChar takes it.
    const std::string straddling = std::string(127, ' ') + "12";
    // clang-format off
    const ReadCase cases[] = {
        {"emptyFile", "", "ics", {0, END_OF_FILE_CHAR}, 0},
        {"numberAtEnd", "12", "iic", {12, 0, END_OF_FILE_CHAR}, 0},
        {"crlfAfterNumber", "2 3\r\n", "iicc", {2, 3, 13, 10}, 0},
        {"skippedBeforeNumber", bytes("\t\n\r\f\0\1 7", 8), "i", {7}, 0},
        {"signsAndHex", "-5 +7 -0 $1F $1f -$1F", "iiiiii", {-5, 7, 0, 31, 31, -31}, 0},
        {"decimalLimits", "2147483647 -2147483648", "ii", {INT_MAX, INT_MIN}, 0},
        {"decimalAboveLimit", "2147483648", "i", {0}, platform::CODE_NOT_A_NUMBER},
        {"decimalBelowLimit", "-2147483649", "i", {0}, platform::CODE_NOT_A_NUMBER},
        {"hexBitPatterns", "$FFFFFFFF -$FFFFFFFF $80000000 -$80000000 $0000000001", "iiiii",
         {-1, 1, INT_MIN, INT_MIN, 1}, 0},
        {"hexNineDigits", "$100000000", "i", {0}, platform::CODE_NOT_A_NUMBER},
        {"tokenOf32Zeros", std::string(32, '0') + "12", "ii", {0, 12}, 0},
        {"tokenOf33Ones", std::string(33, '1'), "i", {0}, platform::CODE_NOT_A_NUMBER},
        {"numberAcrossFills", straddling, "i", {12}, 0},
        {"subBeforeNumber", "\x1a" "12", "iicii", {0, 0, 26, 12, 0}, 0},
        {"subAfterNumber", "12\x1a", "iiic", {12, 0, 0, 26}, 0},
        {"storedBytesAsCharacters", bytes(" \r\n\0\x1a\xff", 6), "cccccc", {32, 13, 10, 0, 26, 255}, 0},
        {"skipCrLf", "ab\r\ncd", "sc", {'c'}, 0},
        {"skipCrCrLf", "ab\r\r\n", "sc", {13}, 0},
        {"skipPastBareLineFeed", "ab\ncd\r\nef", "sc", {'e'}, 0},
        {"skipStopsAtSub", "ab\x1a" "cd\r\n", "sc", {26}, 0},
        {"skipSubAfterCr", "ab\r\x1a\n", "sc", {26}, 0},
        {"skipToEnd", "ab", "sc", {END_OF_FILE_CHAR}, 0},
        {"skipCrLfAcrossFills", std::string(127, 'a') + "\r\nx", "sc", {'x'}, 0},
        {"skipCrAtFillEnd", std::string(127, 'a') + "\ry", "sc", {'y'}, 0},
        {"skipCrAtFileEnd", "ab\r", "sc", {END_OF_FILE_CHAR}, 0},
        {"skipTwiceAtEnd", "ab\r\n", "ssc", {END_OF_FILE_CHAR}, 0},
    };
    // clang-format on
    // Each case read plainly, then watched: an observer changes nothing of what is read.
    textio::IoObserver silent{};
    for (const ReadCase& c : cases) {
        // The cast gives both list elements the same pointer type, without which the list's type
        // could not be deduced. The silent observer has only null callbacks, so the watched pass
        // also covers callbacks left unset.
        for (const textio::IoObserver* observer :
             {&silent, static_cast<textio::IoObserver*>(nullptr)}) {
            SCOPED_TRACE(std::string(c.name) + (observer ? " watched" : ""));
            startOver();
            reader = newFile();
            textio::watchIo(io, observer);
            open(c.data);
            EXPECT_EQ(perform(c.operations), c.results);
            EXPECT_EQ(io.pendingIoError, c.error);
        }
    }
}

// What an observer hears of each read, as text: "i12@3+2" (a number and its token's offset and
// length), "i!@0+2" (a token that is no number), "c'x'@5", "c.@9" (no byte: the data ended at
// 9), "s2-4:crlf" (a line skip over [2, 4) and what ended it).
struct ReaderHeard {
    std::vector<std::string> heard;
    // The callbacks are plain function pointers without an object, so the context must be the
    // address of a live ReaderHeard.
    static ReaderHeard& of(void* context) { return *static_cast<ReaderHeard*>(context); }
    // The value is written only when isNumber is true; otherwise "!" takes its place.
    static void number(void* context, std::uint64_t offset, int length, bool isNumber,
                       std::int32_t value) {
        of(context).heard.push_back("i" + (isNumber ? std::to_string(value) : "!") + "@" +
                                    std::to_string(offset) + "+" + std::to_string(length));
    }
    static void character(void* context, std::uint64_t offset, bool fromData, unsigned char byte) {
        of(context).heard.push_back(
            "c" + (fromData ? "'" + std::string(1, static_cast<char>(byte)) + "'" : ".") + "@" +
            std::to_string(offset));
    }
    static void skipped(void* context, std::uint64_t from, std::uint64_t to, textio::LineEnd end) {
        // Indexed by the LineEnd value, so the order here must follow the enumerators, and a new
        // one needs a name here.
        static const char* const names[] = {"cr", "crlf", "sub", "data"};
        of(context).heard.push_back("s" + std::to_string(from) + "-" + std::to_string(to) + ":" +
                                    names[end]);
    }
};

TEST_F(TextReader, ObserverHearsEachDecisionWithItsOffsets) {
    struct HeardCase {
        const char* name;
        std::string data;
        int chunk;  // bytes per read request, 0 for whole buffers
        const char* operations;
        std::vector<std::string> heard;
    };
    // Moves the token to offset 130, beyond the first fill, which shows that reported offsets
    // count from the start of the file and not of the buffer. In the header cases below, the skip
    // covers [6, 10): "ab" at 6 and 7, then the two line end bytes at 8 and 9. Reading three bytes
    // at a time must yield the same events.
    const std::string far = std::string(130, ' ');
    // clang-format off
    const HeardCase cases[] = {
        {"header", " 2 13 ab\r\n#", 0, "iicsc", {"i2@1+1", "i13@3+2", "c' '@5", "s6-10:crlf", "c'#'@10"}},
        {"headerInSmallReads", " 2 13 ab\r\n#", 3, "iicsc", {"i2@1+1", "i13@3+2", "c' '@5", "s6-10:crlf", "c'#'@10"}},
        {"farIntoTheFile", far + "7 y\r", 0, "ics", {"i7@130+1", "c' '@131", "s132-134:cr"}},
        {"noToken", "  ", 0, "ic", {"i0@2+0", "c.@2"}},
        {"tokenStopsAtSub", "\x1a" "5", 0, "i", {"i0@0+0"}},
        {"notANumber", "3x 4", 0, "ii", {"i!@0+2"}},
        {"skipInFrontOfSub", "ab\x1a", 0, "s", {"s0-2:sub"}},
        {"skipToTheEnd", "ab", 0, "sc", {"s0-2:data", "c.@2"}},
        {"skipCrThenOther", "a\r\r\n", 1, "s", {"s0-2:cr"}},
    };
    // clang-format on
    for (const HeardCase& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        reader = newFile();
        ReaderHeard heard;
        // The second callback slot stays null because these cases expect nothing from it. Both
        // locals must outlive the reads below, since the observer is passed by address.
        textio::IoObserver observer{&heard, nullptr, ReaderHeard::number, ReaderHeard::character,
                                    ReaderHeard::skipped};
        textio::watchIo(io, &observer);
        // Assigned even when 0, so a small chunk from one case cannot shape the next.
        fs.readChunk = c.chunk;
        open(c.data);
        (void)perform(c.operations);
        // Comparing whole lists also catches an extra, missing or reordered event.
        EXPECT_EQ(heard.heard, c.heard);
    }
}

TEST_F(TextReader, MalformedTokensAreConsumedAndHoldBackTheRest) {
    // The octal escape in "\2001" ends after three digits, so that token is byte 128 followed by
    // '1'. No token contains NUL, which lets strlen measure them below.
    const char* tokens[] = {"3x", "0x12", "1.5", "1e3", "--5",   "5-",    "+",     "-",
                            "$",  "+$",   "$-1", "$g",  "1\x7f", "\2001", "12\xff"};
    for (const char* token : tokens) {
        SCOPED_TRACE(token);
        startOver();
        reader = newFile();
        open(std::string(token) + " 9");
        EXPECT_EQ(textio::readInteger(reader), 0);
        EXPECT_EQ(io.pendingIoError, platform::CODE_NOT_A_NUMBER);
        // The token starts at offset 0 and fits in one fill, so the buffer position equals its
        // length: the whole token is consumed and the space after it is not.
        EXPECT_EQ(reader.bufferPosition, std::strlen(token));
        // Without the pending error, this read would return 9 and move the position.
        EXPECT_EQ(textio::readInteger(reader), 0);
        EXPECT_EQ(reader.bufferPosition, std::strlen(token));
    }
}

TEST_F(TextReader, ThirtyThirdByteOfARunIsLeftForLater) {
    open(std::string(33, '1'));
    // The result is ignored because only the position matters: 32 bytes are taken, and the last
    // '1' stays in the buffer.
    textio::readInteger(reader);
    EXPECT_EQ(reader.bufferPosition, 32);
}

// The end of the data is not remembered: each operation asks once more, gets nothing and stops
// without a second try.
TEST_F(TextReader, EndOfDataCostsOneRequestPerOperation) {
    open("");
    textio::readInteger(reader);
    EXPECT_EQ(reads(), 1);
    textio::readChar(reader);
    EXPECT_EQ(reads(), 2);
    textio::skipLine(reader);
    EXPECT_EQ(reads(), 3);
    textio::readChar(reader);
    EXPECT_EQ(reads(), 4);
}

TEST_F(TextReader, RequestsAtTheEdgeOfAFill) {
    // The expected count depends on whether the byte after the fill matters. With 126 spaces and
    // "12" the buffer ends at 128 inside a token that could grow, so a second request follows.
    // With 96 spaces and 32 zeros the token is already at its limit, so one is enough. A carriage
    // return in the last byte needs a look at the next fill for a line feed.
    struct Case {
        const char* name;
        std::string data;
        char operation;
        int reads;
    };
    const Case cases[] = {
        // A short token at the end of a fill may go on in the next.
        {"shortTokenAtFillEnd", std::string(126, ' ') + "12", 'i', 2},
        // A full token is not followed any further.
        {"fullTokenAtFillEnd", std::string(96, ' ') + std::string(32, '0'), 'i', 1},
        {"carriageReturnAtFillEnd", std::string(127, 'a') + "\r", 's', 2},
        {"lineEndWithinFill", "ab\r\ncd", 's', 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        reader = newFile();
        open(c.data);
        perform(std::string(1, c.operation).c_str());
        EXPECT_EQ(reads(), c.reads);
        // Finding no more data in the second request is not an error.
        EXPECT_EQ(io.pendingIoError, 0);
    }
}

TEST_F(TextReader, EveryRequestAsksForAWholeBuffer) {
    open(std::string(300, 'x'));
    // The 300 bytes arrive as 128, 128 and 44. One more readChar would ask for a fourth fill.
    for (int i = 0; i < 300; ++i) textio::readChar(reader);
    // Stops here on a wrong count, so the size check below cannot pass for want of requests.
    ASSERT_EQ(reads(), 3);
    for (const support::CallRecord& call : fs.log) {
        if (call.kind == FileCall::READ_SOME) {
            EXPECT_EQ(call.size, 128);
        }
    }
}

TEST_F(TextReader, ShortFillsDoNotEndTheData) {
    fs.readChunk = 2;
    open("12345 -6\r\nxy");
    EXPECT_EQ(perform("iiscc"), (std::vector<long long>{12345, -6, 'x', 'y'}));
    // Twelve bytes at two per fill make six requests. The last readChar finds 'y' already in the
    // buffer, so there is no seventh.
    EXPECT_EQ(reads(), 6);
}

TEST_F(TextReader, PendingFailureHoldsEveryOperationBack) {
    open("12 ab\r\n");
    // Set after the open, which itself requires that no error is pending. The operations then
    // return their empty values, and the first error, 5, stays in place.
    textio::failIo(io, 5);
    EXPECT_EQ(perform("icsi"), (std::vector<long long>{0, END_OF_FILE_CHAR, 0}));
    EXPECT_EQ(reads(), 0);
    EXPECT_EQ(reader.bufferPosition, 0);
    EXPECT_EQ(io.pendingIoError, 5);
}

TEST_F(TextReader, OnlyAFileOpenForReadingIsRead) {
    struct Case {
        const char* name;
        textio::FileState state;
    };
    const Case cases[] = {{"unbound", textio::FILE_UNBOUND},
                          {"closed", textio::FILE_CLOSED},
                          {"output", textio::FILE_OUTPUT}};
    for (const Case& c : cases) {
        for (char operation : std::string("ics")) {
            SCOPED_TRACE(std::string(c.name) + " " + operation);
            startOver();
            reader = newFile();
            open("12");
            // Overwritten after a successful open, so the state alone can be what refuses the
            // read.
            reader.state = c.state;
            std::vector<long long> results = perform(std::string(1, operation).c_str());
            // A skip leaves the results empty, and front() on an empty vector is undefined.
            if (operation != 's') {
                EXPECT_EQ(results.front(), operation == 'i' ? 0 : END_OF_FILE_CHAR);
            }
            EXPECT_EQ(io.pendingIoError, platform::CODE_NOT_OPEN_FOR_READING);
            EXPECT_EQ(reads(), 0);
        }
    }
}

TEST_F(TextReader, FailedRequestEndsReadingWithTheSystemsCode) {
    open("12 34");
    // The first fill request fails with code 161. Setting this after the open leaves the opening
    // out of it.
    fs.fault = {FileCall::READ_SOME, 1, 161};
    EXPECT_EQ(textio::readChar(reader), END_OF_FILE_CHAR);
    EXPECT_EQ(io.pendingIoError, 161);
    // A failed fill leaves the buffer empty, so no stale bytes can be read from it.
    EXPECT_EQ(reader.bufferEnd, 0);
    EXPECT_EQ(perform("ics"), (std::vector<long long>{0, END_OF_FILE_CHAR}));
    // The three later operations were stopped by the pending error before they could ask again.
    EXPECT_EQ(reads(), 1);
    EXPECT_EQ(io.pendingIoError, 161);
}

TEST_F(TextReader, FailedRequestInsideAToken) {
    struct Case {
        const char* name;
        std::string data;
        long long result;
        int error;
    };
    // The second fill fails; the bytes already collected are converted as usual.
    const Case cases[] = {
        {"validPart", std::string(127, ' ') + "12", 1, 161},
        {"malformedPart", std::string(127, ' ') + "x1", 0, 106},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        reader = newFile();
        open(c.data);
        fs.fault = {FileCall::READ_SOME, 2, 161};
        EXPECT_EQ(textio::readInteger(reader), c.result);
        EXPECT_EQ(io.pendingIoError, c.error);
        EXPECT_EQ(reader.bufferEnd, 0);
    }
}

}  // namespace

// A break from outside (a host that goes on) ends a skip at its next fill, whatever the skip
// passes over, so that the run's next check hears it; bytes already in the buffer are taken.
TEST_F(TextReader, BreakEndsASkipAtTheNextFill) {
    struct SkipCase {
        const char* name;
        std::string data;
        const char* operations;
    };
    // At 128 bytes per fill, 100000 bytes take 782 requests, so stopping after three is plainly
    // the work of the break.
    const SkipCase cases[] = {
        {"controlBytes", std::string(100000, '\0'), "i"},
        {"spaces", std::string(100000, ' '), "i"},
        {"lineWithoutEnd", std::string(100000, '#'), "s"},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the file system is reset here, so io keeps its state between cases and is cleared
        // at the end of the loop.
        fs.reset();
        reader = newFile();
        open(c.data);
        fs.beforeCall = [this](FileCall call) {
            // The hook runs before a call is counted, so a count of 2 means the third request is
            // under way.
            if (call == FileCall::READ_SOME && reads() == 2) textio::requestUserBreak(io);
        };
        perform(c.operations);
        // Removed so that the hook does not act on calls outside this skip.
        fs.beforeCall = nullptr;
        // The third fill was asked for before the break; no fill after it.
        EXPECT_EQ(reads(), 3);
        textio::RunOutcome outcome{};
        EXPECT_FALSE(textio::checkIo(io, 7, outcome));
        EXPECT_EQ(outcome.end, textio::RUN_BROKEN);
        // Clears the break, which would otherwise hold back the fills of the next case.
        textio::clearIo(io);
    }
}

// A break that comes while bytes wait in the buffer lets them be taken and then asks for no
// further fill, whichever operation meets the buffer's end.
TEST_F(TextReader, BreakTakesTheBytesInHandAndAsksForNoMore) {
    struct Case {
        const char* name;
        std::string data;
        const char* afterBreak;
        std::vector<long long> results;
    };
    // In the first case the first fill holds '7' and 127 spaces. The read after the break passes
    // the spaces and returns 0 without reaching the '5' at offset 301. In the second, 'b' is still
    // delivered before the end is reported. In the third, the skip uses up the 127 '#' in hand,
    // and readChar then finds nothing.
    const Case cases[] = {
        {"number", "7" + std::string(300, ' ') + "5", "i", {0}},
        {"characters", "ab", "cc", {'b', END_OF_FILE_CHAR}},
        {"line", "a" + std::string(300, '#'), "sc", {END_OF_FILE_CHAR}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs.reset();
        reader = newFile();
        open(c.data);
        // Takes one byte and so loads the first fill, leaving bytes in the buffer when the break
        // comes.
        perform("c");
        textio::requestUserBreak(io);
        EXPECT_EQ(perform(c.afterBreak), c.results);
        // The one request is the fill made before the break.
        EXPECT_EQ(reads(), 1);
        textio::clearIo(io);
    }
}
