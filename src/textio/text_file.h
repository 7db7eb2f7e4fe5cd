// The text file record: one file's name, handle, state and buffer, and how it is bound, opened
// and closed.
#pragma once

#include <cstdint>

#include "platform/file_services.h"

namespace textio {

constexpr std::uint16_t TEXT_BUFFER_SIZE = 128;
constexpr int MAX_NAME_LENGTH = 79;

enum FileState : std::uint8_t { FILE_UNBOUND = 0, FILE_CLOSED, FILE_INPUT, FILE_OUTPUT };

// All zero is a valid record: unbound, with nothing buffered.
struct TextFile {
    FileState state;
    platform::Handle handle;  // valid in FILE_INPUT and FILE_OUTPUT only
    char name[MAX_NAME_LENGTH + 1];
    unsigned char buffer[TEXT_BUFFER_SIZE];
    std::uint16_t bufferPosition;  // reading: next byte to take; writing: bytes waiting
    std::uint16_t bufferEnd;       // reading: bytes valid after the last fill
    bool isDevice;                 // writing: a character device, flushed at each line end
};

// File services; main points this at the system's, tests at a fake.
extern const platform::FileServices* fileServices;

// Binds the name (cut to 79 bytes) and leaves the file closed; forgets an open handle without
// releasing it. Cannot fail.
void bindName(TextFile& file, const char* name);

// Opens the existing bound file for reading, closing it first if open. Failures: 102 when never
// bound, or the system's code.
void openForReading(TextFile& file);

// Creates or truncates the bound file for writing, closing it first if open. Failures: 102 when
// never bound, or the system's code.
void openForWriting(TextFile& file);

// Writes out what is buffered and releases the handle; the file ends up closed even when that
// fails. Failures: 103 when not open, or the system's code.
void closeFile(TextFile& file);

}  // namespace textio
