// The folders that the command line names: given, read from lists, found in trees, sorted and
// cut into parts as asked.
#pragma once

#include "batch/batch_options.h"
#include "batch/folder_list.h"

namespace batch {

// The batch's folders; a list that cannot be read is a usage error.
FolderList folderList(const Options& options);

}  // namespace batch
