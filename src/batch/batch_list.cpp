// The folders that the command line names.
#include "batch/batch_list.h"

#include <string>

namespace batch {

bool folderList(const BatchSystem& system, const Options& options, FolderList& list, int& status) {
    for (const std::string& folder : options.folders) list.add(folder);
    for (const std::string& file : options.fromFiles) {
        std::string bytes;
        if (int error = system.readWholeFile(system.context, file.c_str(), &bytes); error != 0) {
            char buffer[256];
            status = usageError(
                system, "cannot read '" + file +
                            "': " + system.reason(system.context, error, buffer, sizeof buffer));
            return false;
        }
        list.addSeparated(bytes, options.nulSeparated ? '\0' : '\n');
    }
    for (const std::string& root : options.trees) {
        system.walkTree(system.context, root.c_str(), &list);
    }
    if (!options.trees.empty() || options.sharded) list.sort();
    if (options.sharded) list.keepPart(options.shard, options.shards);
    return true;
}

}  // namespace batch
