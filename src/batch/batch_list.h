// The folders that the command line names: given, read from lists, found in trees, sorted and
// cut into parts as asked.
#pragma once

#include <string>

#include "batch/batch_options.h"
#include "batch/batch_system.h"
#include "batch/folder_list.h"

namespace batch {

// The batch's folders: true, or false with the status of a usage error already told (a list
// that cannot be read). listDigest, when given, gets the digest of the whole list before it
// is cut into parts (namesDigest).
bool folderList(const BatchSystem& system, const Options& options, FolderList& list, int& status,
                std::string* listDigest = nullptr);

}  // namespace batch
