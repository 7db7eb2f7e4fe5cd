// The folders that the command line names: given, read from lists, found in trees, sorted and
// cut into parts as asked.
#pragma once

#include "batch/batch_options.h"
#include "batch/batch_system.h"
#include "batch/folder_list.h"

namespace batch {

// The batch's folders, the lists read through the companions' files of the current folder: true,
// or false with the status of a usage error already told (a list that cannot be read).
bool folderList(const BatchSystem& system, const platform::CompanionFiles& files,
                const Options& options, FolderList& list, int& status);

}  // namespace batch
