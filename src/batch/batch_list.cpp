// The folders that the command line names.
#include "batch/batch_list.h"

#include <atomic>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "batch/shard_summary.h"
#include "batch/tree_walk.h"
#include "text/shown_bytes.h"

namespace batch {
namespace {

// The bytes that all the lists together may hold: some 30 million names of common length, and
// a bound for a list that never ends (a device, a pipe that is never closed).
constexpr std::size_t LIST_BYTES_LIMIT = std::size_t{1} << 30;

constexpr const char* TOO_LARGE = "the folder list is too large";

struct KeyHash {
    std::size_t operator()(const FileKey& key) const {
        return static_cast<std::size_t>(key.file * 0x9E3779B97F4A7C15ULL ^ key.device);
    }
};

// For each name, the first name of the same folder (by its key), so that every name of one
// folder (another path to it, a link) goes to one part. A name that cannot be entered now is a
// folder of its own; the run reports it.
bool firstNames(const BatchSystem& system, const platform::CompanionFiles& files,
                const FolderList& list, std::vector<std::size_t>& first, int& status) {
    static const std::atomic<bool> never{false};
    platform::CompanionFiles access{};
    if (CallResult opened = system.openAccess(system.context, &never, nullptr, 0, &access, nullptr);
        opened.failed()) {
        status = usageError(files, "cannot look at the folders to share them out: " +
                                       reasonOf(files, opened.error));
        return false;
    }
    std::unordered_map<FileKey, std::size_t, KeyHash> seen;
    first.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // One name twice (two roots of a tree that overlap) is one folder, entered or not.
        first[i] = list.firstOfName(i);
        if (first[i] != i) continue;
        platform::FileStatus folder;
        if (list.error(i) != 0 || access.enter(access.context, list.name(i), &folder).failed()) {
            continue;
        }
        access.leave(access.context);
        first[i] = seen.emplace(folder.key, i).first->second;
    }
    system.closeAccess(system.context, &access);
    return true;
}

// Reads the whole list ("-": standard input) straight into the folder list, its names
// separated by the separator, or stops once it has read more than limit bytes (a file that
// never ends): done, or the failure. A standard input that the caller left closed holds no
// names.
CallResult readList(const platform::CompanionFiles& files, const std::string& name, char separator,
                    FolderList& list, std::size_t limit, std::size_t& read) {
    bool standard = name == "-";
    platform::Handle handle = 0;
    CallResult result = standard ? files.standardHandle(files.context, 0, &handle)
                                 : files.openReading(files.context, name.c_str(), &handle);
    if (result.failed()) return standard ? CallResult{} : result;
    read = 0;
    for (;;) {
        std::size_t room = 0;
        char* into = list.room(&room);
        std::size_t got = 0;
        result = files.read(files.context, handle, into, room, &got);
        if (result.failed() || got == 0) break;
        list.read(got, separator);
        read += got;
        if (read > limit) break;
    }
    list.endOfList(separator);
    if (!standard) (void)files.close(files.context, handle);
    return result;
}

bool gather(const BatchSystem& system, const platform::CompanionFiles& files,
            const Options& options, FolderList& list, std::vector<TreeRoot>& streamed, int& status,
            std::string* listDigest) {
    for (const std::string& folder : options.folders) list.add(folder);
    std::size_t room = LIST_BYTES_LIMIT;
    for (const std::string& file : options.fromFiles) {
        std::size_t bytes = 0;
        if (CallResult read =
                readList(files, file, options.nulSeparated ? '\0' : '\n', list, room, bytes);
            read.failed()) {
            status = usageError(
                files, "cannot read " + text::quoted(file) + ": " + reasonOf(files, read.error));
            return false;
        }
        if (bytes > room) {
            status = usageError(files, TOO_LARGE);
            return false;
        }
        room -= bytes;
    }
    std::vector<TreeRoot> whole;
    planRoots(system, options.trees, streamed, whole);
    // A part is cut from the whole sorted list; without parts, the trees whose folders cannot
    // come among another's are walked beside the runs.
    if (options.sharded) {
        for (TreeRoot& root : streamed) whole.push_back(std::move(root));
        streamed.clear();
    }
    for (const TreeRoot& root : whole) walkWhole(system, root, list);
    if (!options.trees.empty() || options.sharded) list.sort();
    if (options.sharded) {
        if (listDigest != nullptr) *listDigest = namesDigest(list);
        std::vector<std::size_t> first;
        if (!firstNames(system, files, list, first, status)) return false;
        list.keepPart(options.shard, options.shards, first);
    }
    return true;
}

}  // namespace

// Reads the whole file ("-": standard input) into the bytes, or stops once they hold more than
// limit bytes (a file that never ends): done, or the failure. A standard input that the caller
// left closed holds no names.
CallResult readWholeFile(const platform::CompanionFiles& files, const std::string& name,
                         std::string& into, std::size_t limit) {
    bool standard = name == "-";
    platform::Handle handle = 0;
    CallResult result = standard ? files.standardHandle(files.context, 0, &handle)
                                 : files.openReading(files.context, name.c_str(), &handle);
    if (result.failed()) return standard ? CallResult{} : result;
    std::string block(65536, '\0');
    for (;;) {
        std::size_t got = 0;
        result = files.read(files.context, handle, block.data(), block.size(), &got);
        if (result.failed() || got == 0) break;
        into.append(block.data(), got);
        if (into.size() > limit) break;
    }
    if (!standard) (void)files.close(files.context, handle);
    return result;
}

bool folderList(const BatchSystem& system, const platform::CompanionFiles& files,
                const Options& options, FolderList& list, std::vector<TreeRoot>& streamed,
                int& status, std::string* listDigest) {
    try {
        return gather(system, files, options, list, streamed, status, listDigest);
    } catch (const std::bad_alloc&) {
        // What was gathered is given back first, so that the message has room.
        list.clear();
        streamed.clear();
        status = usageError(files, TOO_LARGE);
        return false;
    }
}

}  // namespace batch
