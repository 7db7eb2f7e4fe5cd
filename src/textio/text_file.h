// The text file record: one file's name, handle, state and buffer, and how it is bound, opened
// and closed.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/file_services.h"

namespace textio {

constexpr std::uint16_t TEXT_BUFFER_SIZE = 128;
constexpr int MAX_NAME_LENGTH = 79;

struct TextFile;

// How a line skip ended: at a carriage return, at one with its line feed, in front of a byte 26,
// or at the end of the data (a failed read included).
enum LineEnd : std::uint8_t { LINE_END_CR = 0, LINE_END_CR_LF, LINE_END_SUB, LINE_END_DATA };

// Hears a run's input and output from outside, for tools that follow a run: each check, with
// its location, before it acts, and each decision of the reader as it is made. Offsets count
// the file's bytes from 0. Any entry may be null. The reader tells only of the reads that pass
// the entry rule.
struct IoObserver {
    void* context;
    void (*checked)(void* context, std::uint32_t location);
    // A readInteger: its token's offset and length in bytes, and the value. Without a token the
    // length is 0 and the offset is where the skip stopped. isNumber is false for a token that
    // is no number (the value is then 0).
    void (*numberRead)(void* context, std::uint64_t offset, int length, bool isNumber,
                       std::int32_t value);
    // A readChar: the byte consumed at offset, or, when fromData is false, none: the data ended
    // (or the read failed) at offset.
    void (*charRead)(void* context, std::uint64_t offset, bool fromData, unsigned char byte);
    // A skipLine: the bytes [from, to) it consumed and what ended it.
    void (*lineSkipped)(void* context, std::uint64_t from, std::uint64_t to, LineEnd end);
};

// What the files of one run share: the file services they reach the system through, the
// pending failure and the user break. All zero but the services at the start of a run.
struct TextIo {
    const platform::FileServices* services;
    // Code of the latest failed input/output step; 0 while none is pending. Nothing clears it;
    // it is set through failIo only.
    std::uint16_t pendingIoError;
    // Set by the interrupt key where the process goes on, from a signal handler or another
    // thread; taken like a failure at the next check.
    std::atomic<bool> userBreak;
    const IoObserver* observer;  // null: nobody listens
    // Set with each of the three above, so that a check and a read of a waiting byte have one
    // flag to test. Atomic, since a handler or another thread sets it with userBreak; the run's
    // own loads of it are relaxed, a plain load, as cheap as a field's.
    std::atomic<bool> attention;
};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler stores the run's flags");

// Back to the start of a run, but for the services: nothing pending, nobody listening.
inline void clearIo(TextIo& io) {
    io.pendingIoError = 0;
    io.userBreak.store(false);
    io.observer = nullptr;
    io.attention.store(false);
}

// Whether something asks a check to look: a failure, a break or an observer.
inline bool wantsAttention(const TextIo& io) {
    return io.attention.load(std::memory_order_relaxed);
}

// Records a failure: the code replaces any pending one.
inline void failIo(TextIo& io, std::uint16_t code) {
    io.pendingIoError = code;
    io.attention.store(true, std::memory_order_relaxed);
}

// Whether reading and writing hold back: a failure is pending. A user break is taken at the next
// check, like the failures, so the reading of a cell in hand still goes ahead.
inline bool isHeld(const TextIo& io) { return io.pendingIoError != 0; }

enum FileState : std::uint8_t { FILE_UNBOUND = 0, FILE_CLOSED, FILE_INPUT, FILE_OUTPUT };

struct TextFile {
    FileState state;
    platform::Handle handle;  // valid in FILE_INPUT and FILE_OUTPUT only
    char name[MAX_NAME_LENGTH + 1];
    unsigned char buffer[TEXT_BUFFER_SIZE];
    std::uint16_t bufferPosition;  // reading: next byte to take; writing: bytes waiting
    std::uint16_t bufferEnd;       // reading: bytes valid after the last fill
    std::uint64_t bufferOffset;    // reading: the file offset of buffer[0], for the observer
    bool isDevice;                 // writing: a character device, flushed at each line end
    bool isPermanent;              // a standard handle of the process, never released
    TextIo* io;                    // the run the file belongs to
};

// Makes the record an unbound file of the run, with nothing buffered.
void attachFile(TextFile& file, TextIo& io);

// Binds the name (cut to 79 bytes) and leaves the file closed; forgets an open handle without
// releasing it. Cannot fail.
void bindName(TextFile& file, const char* name);

// Opens the existing bound file for reading, closing it first if open. Failures: 102 when never
// bound, or the system's code.
void openForReading(TextFile& file);

// Creates or truncates the bound file for writing, closing it first if open. Failures: 102 when
// never bound, or the system's code (also from asking whether it is a device).
void openForWriting(TextFile& file);

// Writes out what is buffered and releases the handle (a standard one stays open); the file
// ends up closed even when that fails. Failures: 103 when not open; writing out: the system's
// code, or 101 when a disk file takes fewer bytes; releasing: the system's code, which replaces
// one of writing out.
void closeFile(TextFile& file);

}  // namespace textio
