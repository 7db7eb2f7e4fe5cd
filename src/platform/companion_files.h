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

// Why a dry run cannot tell, without writing, what creating the file or writing the line to it
// would do.
enum class Untold : std::uint8_t {
    NOTHING,          // it can tell
    FIFO,             // the line would go to whatever reads the FIFO, or the run would wait
    SOCKET,           // only opening it tells what it does
    DEVICE,           // only writing to it tells what it takes (the null device aside)
    SHARED_FOLDER,    // a link to follow or a file to open in a folder others may write to
    NO_UNNAMED_FILE,  // the file system makes no unnamed file to try the creation on
    FULL,             // the file system has little room, and the file frees its blocks first
    ACCESS_CHECK,     // the system's access check refuses, but a privileged user may pass
    HIDDEN_FILE,      // Windows: a hidden or system file, which creating may refuse
    LINK,             // a link whose target is missing, or changes while it is looked at
    NO_DISK_FILE,     // Windows: no file on a disk (a device, a pipe), and it is never opened
    EARLIER_FOLDER,   // a companion's own: an earlier folder writes it, and that cannot be told
};

// What creating or truncating a file would do, found without changing it. The run's writes
// then go through probeWrite, its closing through probeEnd.
struct CreationProbe {
    FileKind kind = FileKind::NONE;  // what the name leads to now; NONE: a file would be made
    bool nullDevice = false;         // the null device, which takes every byte
    Untold untold = Untold::NOTHING;
    // An unnamed file where the file is or would be, which takes the writes to try the room.
    bool spare = false;
    Handle spareHandle = 0;
    // An existing file that holds blocks: its truncation frees them, so a write refused for
    // want of room cannot be told.
    bool freesBlocks = false;
};

// Which file a name leads to, links followed, so that two names of one file can be told: the
// file's own key when it is there, and its place, the key of the folder it lies or would be made
// in and its name there (hashed), which stays the same once the file is made. Not known when the
// name cannot be looked up.
struct FileIdentity {
    bool known = false;
    FileKind kind = FileKind::NONE;  // NONE: not there now
    FileKey key{};                   // the file's own, when it is there
    FileKey folder{};
    std::uint64_t name = 0;
    bool operator==(const FileIdentity&) const = default;
    // One file under two names: the same file there, or the same place.
    [[nodiscard]] bool sameFile(const FileIdentity& other) const {
        if (!known || !other.known) return false;
        bool there = kind != FileKind::NONE && other.kind != FileKind::NONE;
        return (there && key == other.key) || (folder == other.folder && name == other.name);
    }
};

// A name's hash, for FileIdentity: never 0.
inline std::uint64_t nameHash(const char* name) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char* at = name; *at != '\0'; ++at) {
        hash = (hash ^ static_cast<unsigned char>(*at)) * 0x100000001B3ULL;
    }
    return hash | 1;
}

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
    // report it, asked of the system through the calls and flags their opening makes, minus
    // their effect: an existing file opened for writing without truncating it, a new one made
    // as an unnamed file in its folder; a FIFO, a socket or a device is never opened. Done, with
    // what the probe found, and why it cannot tell where it cannot.
    CallResult (*probeCreation)(void* context, const char* name, CreationProbe* probe);
    // One of the run's writes to the file probed: tried on its unnamed file where it has one,
    // else taken whole. A write refused for want of room where truncating the file would free
    // blocks is taken, and the probe says it cannot tell.
    CallResult (*probeWrite)(void* context, CreationProbe* probe, const void* from,
                             std::size_t count, std::size_t* written);
    // Lets the probe's unnamed file go: its closing's failure, as the run's release would meet.
    CallResult (*probeEnd)(void* context, CreationProbe* probe);
    // Which file the name leads to (links followed), and where it lies or would be made.
    CallResult (*identity)(void* context, const char* name, FileIdentity* identity);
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
