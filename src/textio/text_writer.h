// Writing text through a file opened for writing: numbers, characters and line ends, buffered.
#pragma once

#include <cstdint>

#include "textio/text_file.h"

namespace textio {

// Each write does nothing while a failure is pending, and fails with 105 unless the file is open
// for writing. Bytes wait in the record's buffer and go out when it fills, at a device's line
// end, or when the file is closed.

// Appends the decimal text of value, right-aligned in a field of width (no padding at width 0).
void writeInteger(TextFile& writer, std::int32_t value, std::int16_t width);

// Appends the byte, right-aligned in a field of width.
void writeChar(TextFile& writer, unsigned char character, std::int16_t width);

// Appends a carriage return and a line feed; a device gets its line at once.
void writeLineEnd(TextFile& writer);

// Hands the waiting bytes to the system in one write and empties the buffer whatever comes of
// it. Failures: the system's code, or 101 when a disk file takes fewer bytes.
void flushBuffer(TextFile& writer);

}  // namespace textio
