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
#include "platform/file_services.h"

namespace batch {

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
    int error = 0;           // UNREADABLE: the system's error number
    // REGULAR: its first bytes, and whether it holds more than those.
    unsigned char bytes[64] = {};
    int length = 0;
    bool longer = false;
};

// What a name leads to.
enum class EntryKind : std::uint8_t { NONE, REGULAR, FOLDER, OTHER };

// One worker's way into its folders: the run's file services name their files in the folder
// entered last. Every call is made on the worker's own thread.
struct FolderAccess {
    void* context;
    // 0, with the folder's key, or the system's error number for a folder that is missing, is
    // no folder or cannot be opened.
    int (*enter)(void* context, const char* name, FolderKey* key);
    // The run's file services, in the folder entered.
    const platform::FileServices* (*files)(void* context);
    // The key of a file in the folder entered, links followed: 0, or the system's error number
    // (a missing file among them).
    int (*status)(void* context, const char* name, FolderKey* key);
    // After the picture was refused: whether the folder itself cannot be searched (its files
    // cannot be reached at all), as opposed to an unreadable test.dat.
    bool (*searchable)(void* context);
    // Closes the folder entered, if any.
    void (*leave)(void* context);
    // Whether the run's files themselves refuse the kept files (see openAccess).
    bool keptByFiles;
    // Whether the name in the folder entered is a folder, links followed: why a run could not
    // open it, in words.
    bool (*isFolder)(void* context, const char* name);
    // What creating the file name in the folder entered would fail with, as the run's file
    // services would report it, or 0; found without creating the file or opening it for
    // writing. *device: the name leads to a character device.
    int (*creationCode)(void* context, const char* name, bool* device);
    // The file name in the folder entered, read but not changed.
    void (*readExisting)(void* context, const char* name, ExistingFile* file);
    // What the name in the folder entered leads to, links followed as the run's opening
    // follows them.
    EntryKind (*entryKind)(void* context, const char* name);
};

// The batch's own calls to the system. Streams are 1 (standard output) and 2 (error).
struct BatchSystem {
    void* context;
    // A worker's folder access: 0, or the system's error number. Once stop is set, an
    // interrupted system call fails rather than being made again. Every access made is handed
    // back to closeAccess, its folder left. The run's files refuse as in use (32) to create a
    // file that is one of the kept ones, which must outlive the access; an access whose files
    // cannot do so leaves keptByFiles false, and the batch asks status before each creation.
    int (*openAccess)(void* context, const std::atomic<bool>* stop, const FolderKey* kept,
                      int keptCount, FolderAccess* access);
    void (*closeAccess)(void* context, FolderAccess* access);
    // Reads the whole file ("-": standard input) as bytes, or stops once into holds more than
    // limit bytes (a file that never ends): 0, or the system's error number.
    int (*readWholeFile)(void* context, const char* name, std::string* into, std::size_t limit);
    // Adds every folder under root (root included) that holds an entry named test.dat, without
    // following links to folders; a folder that cannot be read is added with its error.
    void (*walkTree)(void* context, const char* root, FolderList* list);
    // One write of the bytes to the stream: 0 with the bytes it took (at least one), or the
    // system's error number (EINTR among them: nothing was written).
    int (*writeSome)(void* context, int stream, const char* bytes, std::size_t count,
                     std::size_t* written);
    bool (*isTerminal)(void* context, int stream);
    // The key of the stream's file, where another name for it could cut or mix the report (a
    // file, a pipe, a terminal): 0, or the system's error number (closedStream for a closed
    // stream; another for a device that keeps nothing, such as the null device).
    int (*streamKey)(void* context, int stream, FolderKey* key);
    // The system's words for an error number, in the buffer or in static storage.
    const char* (*reason)(void* context, int error, char* buffer, std::size_t size);
    // The error of a folder that cannot be entered because it cannot be searched.
    int accessDenied;
    // The error number of an interrupted call, and of a stream that is not open.
    int interrupted;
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
    // Starts a thread running body(argument): 0 with its handle, or the system's error number.
    int (*startThread)(void* context, void (*body)(void*), void* argument, void** thread);
    void (*joinThread)(void* context, void* thread);
    // Makes a blocking system call of the thread return at once, once its run is asked to stop
    // (the batch broken off, or the run's time over); nothing else.
    void (*wakeThread)(void* context, void* thread);
    // The command line's words as the system gives them, names as UTF-8 on Windows (main's
    // argv there is in the code page, which cannot hold every name).
    void (*arguments)(void* context, int argc, char** argv, std::vector<std::string>* words);
};

// The system's own.
const BatchSystem& systemBatch();

// Writes all the bytes to the stream, again after an interruption and after a short write: 0,
// or the error number of the write that failed.
int writeAll(const BatchSystem& system, int stream, const char* bytes, std::size_t count);

}  // namespace batch
