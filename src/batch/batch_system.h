// What figures-batch asks of the system beyond the run's file services, as tables of functions
// with a context pointer, like the run's own: a worker's way into its folders, and the batch's
// lists, trees, standard streams, interrupt key and threads. posix_batch_system.cpp and
// windows_batch_system.cpp fill them; tests fill them with fakes that can fail any call.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/folder_list.h"
#include "platform/call_result.h"
#include "platform/file_services.h"

namespace batch {

using platform::CallResult;

// What makes a file or folder the same one under two names.
struct FolderKey {
    std::uint64_t device;
    std::uint64_t inode;
    bool operator==(const FolderKey&) const = default;
};

// A file as a folder holds it, looked at without changing it.
struct ExistingFile {
    enum class Kind : std::uint8_t { NONE, REGULAR, OTHER, UNREADABLE };
    Kind kind = Kind::NONE;  // OTHER: a device, a pipe, anything but a regular file
    int error = 0;           // UNREADABLE: the system's error number, for its words
    // REGULAR: its first bytes, and whether it holds more than those.
    unsigned char bytes[64] = {};
    int length = 0;
    bool longer = false;
};

// What a name leads to.
enum class EntryKind : std::uint8_t { NONE, REGULAR, FOLDER, OTHER };

// One worker's way into its folders: the run's file services name their files in the folder
// entered last. Every call is made on the worker's own thread; each that can fail returns its
// platform::CallResult.
struct FolderAccess {
    void* context;
    // Done, with the folder's key, or the failure of a folder that is missing, is no folder or
    // cannot be opened.
    CallResult (*enter)(void* context, const char* name, FolderKey* key);
    // The run's file services, in the folder entered.
    const platform::FileServices* (*files)(void* context);
    // The key of a file in the folder entered, links followed, or the failure (a missing file
    // among them).
    CallResult (*status)(void* context, const char* name, FolderKey* key);
    // After the picture was refused: done, or the failure of a folder that cannot be searched
    // (its files cannot be reached at all), as opposed to an unreadable test.dat.
    CallResult (*searchable)(void* context);
    // Closes the folder entered, if any.
    void (*leave)(void* context);
    // Whether the run's files themselves refuse the kept files (see openAccess).
    bool keptByFiles;
    // Whether the name in the folder entered is a folder, links followed: why a run could not
    // open it, in words.
    bool (*isFolder)(void* context, const char* name);
    // What creating the file name in the folder entered would fail with, as the run's file
    // services would report it, or done; found without creating the file or opening it for
    // writing. *device: the name leads to a character device.
    CallResult (*creationCode)(void* context, const char* name, bool* device);
    // The file name in the folder entered, read but not changed; the failure of one that is
    // there but cannot be read.
    CallResult (*readExisting)(void* context, const char* name, ExistingFile* file);
    // What the name in the folder entered leads to, links followed as the run's opening
    // follows them.
    EntryKind (*entryKind)(void* context, const char* name);
};

// The batch's own calls to the system, each that can fail returning its platform::CallResult.
// Streams are 1 (standard output) and 2 (error).
struct BatchSystem {
    void* context;
    // A worker's folder access, or the failure. Once stop is set, an
    // interrupted system call fails rather than being made again. Every access made is handed
    // back to closeAccess, its folder left. The run's files refuse as in use (32) to create a
    // file that is one of the kept ones, which must outlive the access; an access whose files
    // cannot do so leaves keptByFiles false, and the batch asks status before each creation.
    CallResult (*openAccess)(void* context, const std::atomic<bool>* stop, const FolderKey* kept,
                             int keptCount, FolderAccess* access);
    void (*closeAccess)(void* context, FolderAccess* access);
    // Reads the whole file ("-": standard input) as bytes, or stops once into holds more than
    // limit bytes (a file that never ends): done, or the failure.
    CallResult (*readWholeFile)(void* context, const char* name, std::string* into,
                                std::size_t limit);
    // Adds every folder under root (root included) that holds an entry named test.dat, without
    // following links to folders; a folder that cannot be read is added with its error.
    void (*walkTree)(void* context, const char* root, FolderList* list);
    // One write of the bytes to the stream: done with the bytes it took (at least one), or the
    // failure. A write that a signal broke off is made again.
    CallResult (*writeSome)(void* context, int stream, const char* bytes, std::size_t count,
                            std::size_t* written);
    bool (*isTerminal)(void* context, int stream);
    // The key of the stream's file, where another name for it could cut or mix the report (a
    // file, a pipe, a terminal), or the failure (of a device that keeps nothing, such as the null
    // device, among others).
    CallResult (*streamKey)(void* context, int stream, FolderKey* key);
    // The system's words for an error number, in the buffer or in static storage.
    const char* (*reason)(void* context, int error, char* buffer, std::size_t size);
    // The error number of writing to a stream that the caller left closed.
    int closedStream;
    // The cores the process may run on.
    unsigned (*usableCores)(void* context);
    // How many more files the process may open at once now, or 0 when the system sets no limit.
    std::size_t (*descriptorsLeft)(void* context);
    // Run first on a worker's thread: gives the thread a descriptor table of its own where the
    // system can, so that workers do not wait on each other opening and closing files. True when
    // it did.
    bool (*ownDescriptors)(void* context);
    // From now on the interrupt key (and on POSIX SIGTERM) runs onBreak, which must be safe in
    // a signal handler; the process goes on.
    void (*catchBreak)(void* context, void (*onBreak)());
    // Starts a thread running body(argument): done with its handle, or the failure.
    CallResult (*startThread)(void* context, void (*body)(void*), void* argument, void** thread);
    void (*joinThread)(void* context, void* thread);
    // Makes a blocking system call of the thread return at once, once the batch is broken off.
    void (*wakeThread)(void* context, void* thread);
    // The command line's words as the system gives them, names as UTF-8 on Windows (main's
    // argv there is in the code page, which cannot hold every name).
    void (*arguments)(void* context, int argc, char** argv, std::vector<std::string>* words);
};

// The system's own.
const BatchSystem& systemBatch();

// Writes all the bytes to the stream, going on after a short write: done, or the failure of
// the write that failed.
CallResult writeAll(const BatchSystem& system, int stream, const char* bytes, std::size_t count);

}  // namespace batch
