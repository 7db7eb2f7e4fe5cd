// What figures-batch asks of the system beyond the companions' files
// (platform/companion_files.h), as one table of functions with a context pointer, like the
// run's own: a worker's companions' files, and the batch's trees, terminal, interrupt key and
// threads. posix_batch_system.cpp and windows_batch_system.cpp fill it; tests fill it with fakes
// that can fail any call.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "batch/folder_list.h"
#include "platform/call_result.h"
#include "platform/companion_files.h"

namespace batch {

using platform::CallResult;
using platform::FileKey;

// Each call that can fail returns its platform::CallResult. Streams are 1 (standard output) and
// 2 (error).
struct BatchSystem {
    void* context;
    // A worker's companions' files, in which it enters its folders one at a time: done, or the
    // failure. Once stop is set, an interrupted system call fails rather than being made again.
    // Every one made is handed back to closeAccess. The run's files refuse as in use (32) to
    // create a file that is one of the kept ones, which must outlive them; where they cannot,
    // *keptByFiles is false and the batch asks status before each creation.
    CallResult (*openAccess)(void* context, const std::atomic<bool>* stop, const FileKey* kept,
                             int keptCount, platform::CompanionFiles* access, bool* keptByFiles);
    void (*closeAccess)(void* context, platform::CompanionFiles* access);
    // Adds every folder under root (root included) that holds an entry named test.dat, without
    // following links to folders; a folder that cannot be read is added with its error.
    void (*walkTree)(void* context, const char* root, FolderList* list);
    bool (*isTerminal)(void* context, int stream);
    // The cores the process may run on.
    unsigned (*usableCores)(void* context);
    // How many more files the process may open at once now, or 0 when the system sets no limit.
    std::size_t (*descriptorsLeft)(void* context);
    // Run first on a worker's thread: gives the thread a descriptor table of its own where the
    // system can, so that workers do not wait on each other opening and closing files. True when
    // it did.
    bool (*ownDescriptors)(void* context);
    // From now on the interrupt key (and on POSIX SIGTERM) runs onBreak(breakContext), which
    // must be safe in a signal handler; the process goes on. onBreak null: nothing is run from
    // now on, and once this returns no handler still runs the old one.
    void (*catchBreak)(void* context, void (*onBreak)(void*), void* breakContext);
    // Starts a thread running body(argument): done with its handle, or the failure.
    CallResult (*startThread)(void* context, void (*body)(void*), void* argument, void** thread);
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

// Writes all the bytes to the stream, going on after a short write: done, or the failure of the
// write that failed (of a stream the caller left closed among them).
CallResult writeAll(const platform::CompanionFiles& files, int stream, const char* bytes,
                    std::size_t count);

// The system's words for an error number.
std::string reasonOf(const platform::CompanionFiles& files, int error);

}  // namespace batch
