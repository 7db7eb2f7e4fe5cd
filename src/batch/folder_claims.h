// Which folder runs under which name: the first name to claim a folder (by its key) runs it,
// every other name of it is told that name. Safe to claim from many threads at once; all the
// memory is taken when the table is made.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "batch/batch_system.h"

namespace batch {

class FolderClaims {
public:
    // For names numbered 0 to count - 1.
    explicit FolderClaims(std::size_t count);

    // Claims the folder for name number index. True when it is the first claim; otherwise
    // false, with the number of the name that claimed it first.
    bool claim(std::size_t index, const FileKey& key, std::size_t& owner);

private:
    std::vector<FileKey> keys;  // by name number, written before the name is published
    std::unique_ptr<std::atomic<std::size_t>[]> slots;  // name number + 1, or 0 for free
    std::size_t mask;
};

}  // namespace batch
