// The folders that the command line names: given, read from lists, found in trees, sorted and
// cut into parts as asked.
#pragma once

#include <string>

#include "batch/batch_options.h"
#include "batch/batch_system.h"
#include "batch/folder_list.h"
#include "batch/tree_walk.h"

namespace batch {

// The batch's folders, the lists read through the companions' files of the current folder: true,
// or false with the status of a usage error already told (a list that cannot be read). The
// trees whose folders are to be found beside the runs are left in streamed, and the list then
// holds the other names, sorted, to go among them.
// With --shard, listDigest, when given, gets the digest of the whole list before it is cut into
// parts (namesDigest); without, the list is whole only once its trees are walked.
bool folderList(const BatchSystem& system, const platform::CompanionFiles& files,
                const Options& options, FolderList& list, std::vector<TreeRoot>& streamed,
                int& status, std::string* listDigest = nullptr);

// Reads the whole file ("-": standard input) into the bytes, or stops once they hold more than
// limit bytes (a file that never ends): done, or the failure. A standard input that the caller
// left closed holds no names.
CallResult readWholeFile(const platform::CompanionFiles& files, const std::string& name,
                         std::string& into, std::size_t limit);

}  // namespace batch
