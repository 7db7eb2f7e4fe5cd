// Which folder runs under which name: the first name to claim a folder (by its key) runs it,
// every other name of it is told that name. Safe to claim from many threads at once. The
// table starts empty and grows with the claims, so that it costs a batch's start nothing, and
// it needs no count of the names: a tree's may still be growing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "batch/batch_system.h"

namespace batch {

class FolderClaims {
public:
    FolderClaims();

    // Claims the folder for name number index. True when it is the first claim; otherwise
    // false, with the number of the name that claimed it first.
    bool claim(std::size_t index, const FileKey& key, std::size_t& owner);

private:
    struct Claim {
        FileKey key;
        std::size_t index;  // the name number + 1, or 0 for free
    };
    // The keys whose hash falls in a part, each part taken by one claim at a time; on lines of
    // their own, so that claims in two parts do not slow each other.
    struct alignas(64) Part {
        std::atomic<bool> taken{false};
        std::vector<Claim> claims;  // open addressing, at most half full
        std::size_t used = 0;
    };
    static constexpr std::size_t PARTS = 64;

    // The slot of the key in a table (its size a power of two), or the first free one.
    static std::size_t slotOf(const std::vector<Claim>& table, const FileKey& key,
                              std::uint64_t hash);

    std::unique_ptr<Part[]> parts;
};

}  // namespace batch
