// Reading text through a file opened for reading: numbers, single characters and line skips.
#pragma once

#include <cstdint>

#include "textio/text_file.h"

namespace textio {

// What readChar gives at the end of the data, and the byte in front of which number and line
// scans stop.
constexpr unsigned char END_OF_FILE_CHAR = 26;
constexpr int MAX_TOKEN_LENGTH = 32;

// Each read does nothing while a failure is pending and fails with 104 unless the file is open
// for reading; both give the neutral result (0, or END_OF_FILE_CHAR). A failed read request
// leaves the system's code pending. None stops the program.

// Skips control bytes and spaces, then converts the next run of up to 32 printable bytes:
// decimal or "$" hexadecimal, with an optional sign. 0 when no token is found; 0 and code 106
// when the token is no number.
std::int32_t readInteger(TextFile& reader);

// readChar's slow path: no byte waits in the buffer, the reader may not read, or the run asks
// for attention (a failure, a break, an observer, who hears the byte).
unsigned char readCharSlowPath(TextFile& reader);

// The next byte, whatever it is; END_OF_FILE_CHAR, consuming nothing, once the data has ended.
// Inline, since it reads every picture cell: a byte waiting in the buffer is simply taken.
inline unsigned char readChar(TextFile& reader) {
    // A byte waits only in an open reader (closing and the openings empty the buffer), and no
    // failure is pending while nothing asks for attention.
    if (!wantsAttention(*reader.io) && reader.bufferPosition < reader.bufferEnd) {
        return reader.buffer[reader.bufferPosition++];
    }
    return readCharSlowPath(reader);
}

// For a caller that takes many single bytes as they come, as readChar would give them: how
// many wait in the buffer, to be taken straight (waitingBytes) and consumed together
// (takeWaiting). None while the run asks for attention, so that a failure, a break and an
// observer are met by readChar, byte by byte, as ever; the caller asks again after every batch.
inline std::uint16_t bytesWaiting(const TextFile& reader) {
    if (wantsAttention(*reader.io) || reader.bufferPosition >= reader.bufferEnd) return 0;
    return static_cast<std::uint16_t>(reader.bufferEnd - reader.bufferPosition);
}

inline const unsigned char* waitingBytes(const TextFile& reader) {
    return reader.buffer + reader.bufferPosition;
}

// Consumes count bytes of those bytesWaiting gave.
inline void takeWaiting(TextFile& reader, std::uint16_t count) {
    reader.bufferPosition = static_cast<std::uint16_t>(reader.bufferPosition + count);
}

// Consumes through the next carriage return and a line feed right after it; stops in front of
// a byte 26 and at the end of the data.
void skipLine(TextFile& reader);

}  // namespace textio
