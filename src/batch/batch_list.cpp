// The folders that the command line names.
#include "batch/batch_list.h"

#include <string>

#include "batch/batch_system.h"
#include "text/shown_bytes.h"

namespace batch {

FolderList folderList(const Options& options) {
    FolderList list;
    for (const std::string& folder : options.folders) list.add(folder);
    for (const std::string& file : options.fromFiles) {
        std::string bytes;
        if (int error = readWholeFile(file.c_str(), bytes); error != 0) {
            char buffer[256];
            usageError("cannot read " + text::quoted(file) + ": " +
                       systemReason(error, buffer, sizeof buffer));
        }
        list.addSeparated(bytes, options.nulSeparated ? '\0' : '\n');
    }
    for (const std::string& root : options.trees) walkTree(root, list);
    if (!options.trees.empty() || options.sharded) list.sort();
    if (options.sharded) list.keepPart(options.shard, options.shards);
    return list;
}

}  // namespace batch
