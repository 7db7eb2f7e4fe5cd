// An open-addressing table of name numbers, filled by compare-and-swap.
#include "batch/folder_claims.h"

namespace batch {
namespace {

std::size_t hashOf(const FileKey& key) {
    std::uint64_t mixed = key.file * 0x9E3779B97F4A7C15ULL ^ (key.device + 0x632BE59BD9B4E019ULL);
    mixed ^= mixed >> 29;
    return static_cast<std::size_t>(mixed * 0xBF58476D1CE4E5B9ULL >> 17);
}

}  // namespace

FolderClaims::FolderClaims(std::size_t count) : keys(count) {
    // At most half full, so that a probe ends soon.
    std::size_t size = 16;
    while (size < count * 2) size *= 2;
    slots = std::make_unique<std::atomic<std::size_t>[]>(size);
    for (std::size_t i = 0; i < size; ++i) slots[i].store(0, std::memory_order_relaxed);
    mask = size - 1;
}

bool FolderClaims::claim(std::size_t index, const FileKey& key, std::size_t& owner) {
    keys[index] = key;
    for (std::size_t at = hashOf(key) & mask;; at = (at + 1) & mask) {
        std::size_t seen = 0;
        if (slots[at].compare_exchange_strong(seen, index + 1, std::memory_order_acq_rel)) {
            return true;
        }
        // The key of a published name was written before it was published.
        if (keys[seen - 1] == key) {
            owner = seen - 1;
            return false;
        }
    }
}

}  // namespace batch
