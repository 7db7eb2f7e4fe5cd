// The folders that the command line names.
#include "batch/batch_list.h"

#include <csignal>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "batch/batch_system.h"
#include "text/shown_bytes.h"

namespace batch {
namespace {

// The bytes that all the lists together may hold: some 30 million names of common length, and
// a bound for a list that never ends (a device, a pipe that is never closed).
constexpr std::size_t LIST_BYTES_LIMIT = std::size_t{1} << 30;

constexpr const char* TOO_LARGE = "the folder list is too large";

struct KeyHash {
    std::size_t operator()(const FolderKey& key) const {
        return static_cast<std::size_t>(key.inode * 0x9E3779B97F4A7C15ULL ^ key.device);
    }
};

// For each name, the first name of the same folder (by its key), so that every name of one
// folder (another path to it, a link) goes to one part. A name that cannot be entered now is a
// folder of its own; the run reports it.
std::vector<std::size_t> firstNames(const FolderList& list) {
    static const volatile std::sig_atomic_t never = 0;
    std::unique_ptr<FolderAccess> access = newFolderAccess(&never);
    std::unordered_map<FolderKey, std::size_t, KeyHash> seen;
    std::vector<std::size_t> first(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        first[i] = i;
        FolderKey key{};
        if (list.error(i) != 0 || access->enter(list.name(i), key) != 0) continue;
        access->leave();
        first[i] = seen.emplace(key, i).first->second;
    }
    return first;
}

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
    if (options.sharded) list.keepPart(options.shard, options.shards, firstNames(list));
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
