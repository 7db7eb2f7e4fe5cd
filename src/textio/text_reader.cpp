// The text reader.
#include "textio/text_reader.h"

#include "platform/program_codes.h"

namespace textio {
namespace {

constexpr unsigned char CARRIAGE_RETURN = 13;
constexpr unsigned char LINE_FEED = 10;
constexpr unsigned char SPACE = 32;

bool mayRead(TextFile& reader) {
    if (isHeld(*reader.io)) return false;
    if (reader.state != FILE_INPUT) {
        failIo(*reader.io, platform::CODE_NOT_OPEN_FOR_READING);
        return false;
    }
    return true;
}

// One read request of up to 128 bytes into the buffer, replacing what it held.
void fillBuffer(TextFile& reader) {
    const platform::FileServices& system = *reader.io->services;
    int count = 0;
    reader.bufferOffset += reader.bufferEnd;
    int code =
        system.readSome(system.context, reader.handle, reader.buffer, TEXT_BUFFER_SIZE, &count);
    reader.bufferPosition = 0;
    if (code != 0 || count < 0 || count > TEXT_BUFFER_SIZE) {
        reader.bufferEnd = 0;
        if (code != 0) failIo(*reader.io, static_cast<std::uint16_t>(code));
        return;
    }
    reader.bufferEnd = static_cast<std::uint16_t>(count);
}

// Whether a byte waits at bufferPosition, filling an empty buffer first. False means the data
// has ended for the operation at hand: the fill delivered nothing or failed, or the user broke
// the run off, which its next check then takes (a skip over an endless run of control bytes
// would otherwise never reach one). Asked once per fill, not per byte.
bool byteWaits(TextFile& reader) {
    if (reader.bufferPosition < reader.bufferEnd) return true;
    if (reader.io->userBreak.load(std::memory_order_relaxed)) return false;
    fillBuffer(reader);
    return reader.bufferPosition < reader.bufferEnd;
}

unsigned char nextByte(const TextFile& reader) { return reader.buffer[reader.bufferPosition]; }

// The file offset of the next byte to take.
std::uint64_t offsetNow(const TextFile& reader) {
    return reader.bufferOffset + reader.bufferPosition;
}

// The observer, when one listens.
const IoObserver* observerOf(const TextFile& reader) { return reader.io->observer; }

int hexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Skips to the next token and converts it. The token's offset and length come back in *start
// and *length, and whether it is a number in *isNumber.
std::int32_t readToken(TextFile& reader, std::uint64_t* start, int* length, bool* isNumber) {
    *length = 0;
    *isNumber = true;
    for (;;) {
        bool waits = byteWaits(reader);
        *start = offsetNow(reader);
        if (!waits) return 0;
        unsigned char c = nextByte(reader);
        if (c == END_OF_FILE_CHAR) return 0;
        if (c > SPACE) break;
        ++reader.bufferPosition;
    }
    // The skip stopped at a printable byte, which begins the token.
    unsigned char token[MAX_TOKEN_LENGTH];
    token[0] = nextByte(reader);
    ++reader.bufferPosition;
    int taken = 1;
    // A full token ends without looking further, so a longer run becomes the next token.
    while (taken < MAX_TOKEN_LENGTH && byteWaits(reader) && nextByte(reader) > SPACE) {
        token[taken++] = nextByte(reader);
        ++reader.bufferPosition;
    }
    *length = taken;
    std::int32_t value = 0;
    if (!parseInteger(token, taken, &value)) {
        *isNumber = false;
        failIo(*reader.io, platform::CODE_NOT_A_NUMBER);
        return 0;
    }
    return value;
}

}  // namespace

bool parseInteger(const unsigned char* token, int length, std::int32_t* value) {
    int at = 0;
    bool negative = false;
    if (token[0] == '+' || token[0] == '-') {
        negative = token[0] == '-';
        ++at;
    }
    if (at == length) return false;
    if (token[at] == '$') {
        if (++at == length) return false;
        std::uint32_t bits = 0;
        for (; at < length; ++at) {
            int digit = hexDigit(token[at]);
            // Leading zeros are free; a ninth significant digit would not fit in 32 bits.
            if (digit < 0 || bits >= (1U << 28)) return false;
            bits = bits * 16 + static_cast<std::uint32_t>(digit);
        }
        // Hexadecimal is a bit pattern: the sign negates it modulo 2^32, with no range check.
        if (negative) bits = 0U - bits;
        *value = static_cast<std::int32_t>(bits);
        return true;
    }
    const std::uint64_t limit = negative ? 2147483648U : 2147483647U;
    std::uint64_t magnitude = 0;
    for (; at < length; ++at) {
        if (token[at] < '0' || token[at] > '9') return false;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(token[at] - '0');
        if (magnitude > limit) return false;
    }
    auto bits = static_cast<std::uint32_t>(magnitude);
    *value = static_cast<std::int32_t>(negative ? 0U - bits : bits);
    return true;
}

std::int32_t readInteger(TextFile& reader) {
    if (!mayRead(reader)) return 0;
    std::uint64_t start = 0;
    int length = 0;
    bool isNumber = true;
    std::int32_t value = readToken(reader, &start, &length, &isNumber);
    const IoObserver* observer = observerOf(reader);
    if (observer != nullptr && observer->numberRead != nullptr) {
        observer->numberRead(observer->context, start, length, isNumber, value);
    }
    return value;
}

unsigned char readCharSlowPath(TextFile& reader) {
    if (!mayRead(reader)) return END_OF_FILE_CHAR;
    bool waits = byteWaits(reader);
    // A watched reader always comes this way (watching asks for attention).
    const IoObserver* observer = observerOf(reader);
    if (observer != nullptr && observer->charRead != nullptr) {
        observer->charRead(observer->context, offsetNow(reader), waits,
                           waits ? nextByte(reader) : END_OF_FILE_CHAR);
    }
    if (!waits) return END_OF_FILE_CHAR;
    return reader.buffer[reader.bufferPosition++];
}

namespace {

// The line skip's scan; what ended it comes back.
LineEnd skipThroughLineEnd(TextFile& reader) {
    for (;;) {
        if (!byteWaits(reader)) return LINE_END_DATA;
        unsigned char c = nextByte(reader);
        if (c == END_OF_FILE_CHAR) return LINE_END_SUB;
        ++reader.bufferPosition;
        if (c == CARRIAGE_RETURN) break;
    }
    // A carriage return already ended the line, so a line feed right after it belongs to it.
    if (byteWaits(reader) && nextByte(reader) == LINE_FEED) {
        ++reader.bufferPosition;
        return LINE_END_CR_LF;
    }
    return LINE_END_CR;
}

}  // namespace

void skipLine(TextFile& reader) {
    if (!mayRead(reader)) return;
    const IoObserver* observer = observerOf(reader);
    if (observer == nullptr || observer->lineSkipped == nullptr) {
        (void)skipThroughLineEnd(reader);
        return;
    }
    std::uint64_t from = offsetNow(reader);
    LineEnd end = skipThroughLineEnd(reader);
    observer->lineSkipped(observer->context, from, offsetNow(reader), end);
}

}  // namespace textio
