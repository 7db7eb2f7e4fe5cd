// What figures-batch asks of the system beyond the companions' files
// (platform/companion_files.h), as one table of functions with a context pointer, like the
// run's own: a worker's companions' files, and the batch's trees, terminal, interrupt key and
// threads. posix_batch_system.cpp and windows_batch_system.cpp fill it; tests fill it with fakes
// that can fail any call.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/call_result.h"
#include "platform/companion_files.h"

namespace batch {

using platform::CallResult;
using platform::FileKey;

// A folder of a tree, open for reading the names in it: the system's handle for it (none where
// folders are read by their names), its name as the report gives it, and its key, where the
// system can tell it (keyed): known once it is read and holds folders, so that the walk comes
// back to the very same folder.
struct TreeFolder {
    std::intptr_t handle = -1;
    std::string path;
    char separator = '/';  // joins the names of the folders in it to its own
    FileKey key{};
    bool keyed = false;
};

// What a folder of a tree holds: whether an entry named test.dat, and the folders in it (links
// to folders left out), as the system gives them.
struct TreeListing {
    bool holdsPicture = false;
    std::vector<std::string> folders;
};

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
    // A tree's folders, one at a time. rootName is the name a root's folders are reported
    // under (the root as given, its trailing separators left out) and the separator that joins
    // the names below it. openTree opens a folder by its path, however long; openTreeChild the
    // folder of that name in an open one, a link not followed; openTreeParent the folder that
    // holds an open one, expected, through the open one where it can. The openings fill in the
    // handle, and the key where one is expected: with expected keyed, the folder opened must be
    // that very one, else the opening fails as stale; the path and separator are the caller's.
    // readTree reads every name of the open folder once: done, or the failure that stopped the
    // reading, with what was read before it; closeTree lets the folder go.
    void (*rootName)(void* context, const char* root, std::string* name, char* separator);
    CallResult (*openTree)(void* context, const char* path, const TreeFolder* expected,
                           TreeFolder* folder);
    CallResult (*openTreeChild)(void* context, const TreeFolder* parent, const char* name,
                                const TreeFolder* expected, TreeFolder* child);
    CallResult (*openTreeParent)(void* context, const TreeFolder* folder,
                                 const TreeFolder* expected, TreeFolder* parent);
    CallResult (*readTree)(void* context, TreeFolder* folder, TreeListing* listing);
    void (*closeTree)(void* context, TreeFolder* folder);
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
