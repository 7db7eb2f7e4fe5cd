// Open-addressing tables of name numbers, one per part of the keys, each part claimed under
// a flag of its own.
#include "batch/folder_claims.h"

#include <thread>

namespace batch {
namespace {

std::uint64_t hashOf(const FileKey& key) {
    std::uint64_t mixed = key.file * 0x9E3779B97F4A7C15ULL ^ (key.device + 0x632BE59BD9B4E019ULL);
    mixed ^= mixed >> 29;
    mixed *= 0xBF58476D1CE4E5B9ULL;
    return mixed ^ (mixed >> 32);
}

}  // namespace

std::size_t FolderClaims::slotOf(const std::vector<Claim>& table, const FileKey& key,
                                 std::uint64_t hash) {
    std::size_t mask = table.size() - 1;
    std::size_t at = static_cast<std::size_t>(hash >> 6) & mask;
    while (table[at].index != 0 && !(table[at].key == key)) at = (at + 1) & mask;
    return at;
}

FolderClaims::FolderClaims() : parts(std::make_unique<Part[]>(PARTS)) {}

bool FolderClaims::claim(std::size_t index, const FileKey& key, std::size_t& owner) {
    std::uint64_t hash = hashOf(key);
    Part& part = parts[hash % PARTS];
    // Held for a few dozen instructions; a holder the system put aside is waited for.
    for (int looks = 0; part.taken.exchange(true, std::memory_order_acquire); ++looks) {
        if (looks >= 64) std::this_thread::yield();
    }
    bool first = true;
    if (part.claims.empty()) part.claims.resize(16);
    std::size_t at = slotOf(part.claims, key, hash);
    if (part.claims[at].index != 0) {
        owner = part.claims[at].index - 1;
        first = false;
    } else {
        part.claims[at] = {key, index + 1};
        if (++part.used * 2 > part.claims.size()) {
            std::vector<Claim> larger(part.claims.size() * 2);
            for (const Claim& held : part.claims) {
                if (held.index != 0) larger[slotOf(larger, held.key, hashOf(held.key))] = held;
            }
            part.claims.swap(larger);
        }
    }
    part.taken.store(false, std::memory_order_release);
    return first;
}

}  // namespace batch
