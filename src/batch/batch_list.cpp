// The folders that the command line names.
#include "batch/batch_list.h"

#include <new>
#include <string>

#include "batch/batch_system.h"
#include "text/shown_bytes.h"

namespace batch {
namespace {

// The bytes that all the lists together may hold: some 30 million names of common length, and
// a bound for a list that never ends (a device, a pipe that is never closed).
constexpr std::size_t LIST_BYTES_LIMIT = std::size_t{1} << 30;

constexpr const char* TOO_LARGE = "the folder list is too large";

FolderList gather(const Options& options) {
    FolderList list;
    for (const std::string& folder : options.folders) list.add(folder);
    std::size_t room = LIST_BYTES_LIMIT;
    for (const std::string& file : options.fromFiles) {
        std::string bytes;
        if (int error = readWholeFile(file.c_str(), bytes, room); error != 0) {
            char buffer[256];
            usageError("cannot read " + text::quoted(file) + ": " +
                       systemReason(error, buffer, sizeof buffer));
        }
        if (bytes.size() > room) usageError(TOO_LARGE);
        room -= bytes.size();
        list.addSeparated(bytes, options.nulSeparated ? '\0' : '\n');
    }
    for (const std::string& root : options.trees) walkTree(root, list);
    if (!options.trees.empty() || options.sharded) list.sort();
    if (options.sharded) list.keepPart(options.shard, options.shards);
    return list;
}

}  // namespace

FolderList folderList(const Options& options) {
    try {
        return gather(options);
    } catch (const std::bad_alloc&) {
        // What was gathered is given back by now, so the message has room.
        usageError(TOO_LARGE);
    }
}

}  // namespace batch
