// The file calls of the companion programs (figures-explain, figures-batch), as one table of
// functions with a context like FileServices, so that a test can fail any call. The calls that
// ask what the run's file services ask (open, read, write, close, what a name leads to) share
// their implementation with them; figures itself never sees this table, so that its start pays
// for none of it. Names are taken in a folder of the context's: the current folder, or the one
// entered last. posix_companion_files.cpp and windows_companion_files.cpp fill it in.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/call_result.h"
#include "platform/file_services.h"

namespace platform {

// Which file or folder a name or a handle leads to: its device and its number there.
struct FileKey {
    std::uint64_t device;
    std::uint64_t file;
    bool operator==(const FileKey&) const = default;
};

enum class FileKind : std::uint8_t {
    NONE,     // no such file
    REGULAR,  // a file on a disk
    FOLDER,
    DEVICE,  // a character device: a terminal, the null device
    OTHER,   // a pipe, a socket, anything else
};

// What a name or a handle leads to, links followed.
struct FileStatus {
    FileKind kind = FileKind::NONE;
    FileKey key{};
    // Whether key tells the file (a system may not tell it for a console or a pipe), and whether
    // its device is known too (Wine gives a redirected standard input's as 0); without the
    // device the number alone tells it.
    bool identified = false;
    bool deviceKnown = false;
};

// The first bytes of a file, read without changing it.
struct FileStart {
    FileKind kind = FileKind::NONE;  // only a regular file is read
    unsigned char bytes[64] = {};
    int length = 0;
    bool longer = false;  // the file holds more than these
};

// Where a companions' table begins: the current folder, the call that a signal broke off made
// again unless stop is set (a host that breaks its runs off), and the files of the host's own
// that the run's files refuse to create as in use (32), such as its report on its standard
// output; at most two.
struct CompanionStart {
    const std::atomic<bool>* stop = nullptr;
    const FileKey* kept = nullptr;
    int keptCount = 0;
};

// Each call that can fail returns its CallResult: the program's code for the failure, as the
// run would report it, and the system's own number, whose words errorWords gives. None throws.
struct CompanionFiles {
    void* context;
    // The standard streams the caller left closed (closedStream), as readying the process found
    // them: they stay closed to these calls from now on, though the null device holds them.
    void (*closedAtStart)(void* context, unsigned closed);
    // Names are taken in the folder from now on, and its status; after leave, in the current
    // folder again.
    CallResult (*enter)(void* context, const char* name, FileStatus* folder);
    void (*leave)(void* context);
    // Done, or the failure of the folder entered, which cannot be searched: no name in it can be
    // looked up, its test.dat as little as any.
    CallResult (*searchable)(void* context);
    // The run's file services in the same folder; and the same with its picture from standard
    // input, which stays open.
    const FileServices* (*runFiles)(void* context);
    const FileServices* (*inputFiles)(void* context);
    // What the name leads to, links followed: kind NONE, no failure, when nothing at all.
    CallResult (*status)(void* context, const char* name, FileStatus* status);
    CallResult (*handleStatus)(void* context, Handle handle, FileStatus* status);
    // The handle of standard input (0), output (1) or error (2), which is never closed.
    CallResult (*standardHandle)(void* context, int stream, Handle* handle);
    // Opens an existing file for reading (a folder is refused, as the run refuses it), or for
    // writing without creating or truncating it.
    CallResult (*openReading)(void* context, const char* name, Handle* handle);
    CallResult (*openWriting)(void* context, const char* name, Handle* handle);
    // One read request; *count 0 means the data has ended.
    CallResult (*read)(void* context, Handle handle, void* into, std::size_t capacity,
                       std::size_t* count);
    // One write request; *written may come back short, but not 0: a write that takes nothing
    // fails as a write fault.
    CallResult (*write)(void* context, Handle handle, const void* from, std::size_t count,
                        std::size_t* written);
    // Gives the handle back; a failure may be a write that did not reach the disk.
    CallResult (*close)(void* context, Handle handle);
    // The first bytes of the file, read but not changed. Only a regular file is opened: opening
    // a device or a pipe may do something.
    CallResult (*readStart)(void* context, const char* name, FileStart* start);
    // What creating or truncating the file would fail with, as the run's file services would
    // report it, found without creating it or opening it for writing: done, with *device when
    // the name leads to a character device.
    CallResult (*creation)(void* context, const char* name, bool* device);
    // The system's words for one of its error numbers, in the buffer or in static storage.
    const char* (*errorWords)(void* context, int error, char* buffer, std::size_t size);
};

// A companions' table as it begins, over a record of its own: done, or the failure (no memory).
// *keptByFiles: whether its run's files refuse the kept files themselves; where they cannot,
// the host asks status before each creation.
CallResult openCompanionFiles(const CompanionStart& start, CompanionFiles* files,
                              bool* keptByFiles);
// Leaves its folder and lets its record go.
void closeCompanionFiles(CompanionFiles* files);

}  // namespace platform
