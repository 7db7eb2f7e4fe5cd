// An open-addressing table of the folders' files, filled by compare-and-swap, and the names
// claimed so far.
#include "batch/file_claims.h"

#include <chrono>
#include <thread>

namespace batch {
namespace {

std::size_t hashOf(const platform::FileIdentity& file) {
    std::uint64_t mixed = file.key.file * 0x9E3779B97F4A7C15ULL ^
                          (file.key.device + 0x632BE59BD9B4E019ULL) ^
                          file.name * 0xD6E8FEB86659FD93ULL;
    mixed ^= mixed >> 29;
    return static_cast<std::size_t>(mixed * 0xBF58476D1CE4E5B9ULL >> 17);
}

// Two runs of one file must not overlap unless both only read a file on a disk (reading a pipe
// or a device takes what it delivers).
bool conflict(const platform::FileIdentity& file, bool writes, bool otherWrites) {
    return writes || otherWrites || file.kind != platform::FileKind::REGULAR;
}

}  // namespace

FileClaims::FileClaims(std::size_t names, bool keepLeft)
    : count(names),
      entries(names * 2),
      claimed(std::make_unique<std::atomic<bool>[]>(names)),
      finished(std::make_unique<std::atomic<bool>[]>(names)) {
    // At most half full, so that a probe ends soon.
    std::size_t size = 16;
    while (size < entries.size() * 2) size *= 2;
    slots = std::make_unique<std::atomic<std::uint32_t>[]>(size);
    for (std::size_t i = 0; i < size; ++i) slots[i].store(0, std::memory_order_relaxed);
    mask = size - 1;
    for (std::size_t i = 0; i < names; ++i) {
        claimed[i].store(false, std::memory_order_relaxed);
        finished[i].store(false, std::memory_order_relaxed);
    }
    if (keepLeft) left.resize(names);
}

std::size_t FileClaims::slotOf(const platform::FileIdentity& file) const {
    return hashOf(file) & mask;
}

void FileClaims::insert(std::size_t entry) {
    auto published = static_cast<std::uint32_t>(entry + 1);
    for (std::size_t at = slotOf(entries[entry]);; at = (at + 1) & mask) {
        std::uint32_t seen = 0;
        if (slots[at].compare_exchange_strong(seen, published, std::memory_order_acq_rel)) return;
    }
}

void FileClaims::claim(std::size_t index, const platform::FileIdentity& picture,
                       const platform::FileIdentity& result) {
    const platform::FileIdentity* files[] = {&picture, &result};
    for (std::size_t k = 0; k < 2; ++k) {
        if (!files[k]->known) continue;
        entries[index * 2 + k] = *files[k];
        insert(index * 2 + k);
    }
    claimed[index].store(true, std::memory_order_release);
    // The first names claimed one after the other: whoever claims the next moves the frontier.
    std::size_t at = frontier.load(std::memory_order_acquire);
    while (at < count && claimed[at].load(std::memory_order_acquire)) {
        if (frontier.compare_exchange_weak(at, at + 1, std::memory_order_acq_rel)) ++at;
    }
}

bool FileClaims::turnCome(std::size_t index) const {
    if (frontier.load(std::memory_order_acquire) < index) return false;
    for (std::size_t k = 0; k < 2; ++k) {
        const platform::FileIdentity& own = entries[index * 2 + k];
        if (!own.known) continue;
        for (std::size_t at = slotOf(own);; at = (at + 1) & mask) {
            std::uint32_t seen = slots[at].load(std::memory_order_acquire);
            if (seen == 0) break;
            std::size_t other = (seen - 1) / 2;
            if (other < index && entries[seen - 1] == own &&
                conflict(own, k == 1, (seen - 1) % 2 == 1) &&
                !finished[other].load(std::memory_order_acquire)) {
                return false;
            }
        }
    }
    return true;
}

void FileClaims::pause(int looks) {
    // Seldom waited for: looked at now and then rather than woken, so that finishing a folder
    // costs no call to the system.
    if (looks < 64) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void FileClaims::finish(std::size_t index, const LeftInFile* leftThere) {
    if (leftThere != nullptr && !left.empty()) left[index] = *leftThere;
    finished[index].store(true, std::memory_order_release);
}

const LeftInFile* FileClaims::leftBefore(std::size_t index,
                                         const platform::FileIdentity& file) const {
    if (left.empty() || !file.known) return nullptr;
    const LeftInFile* latest = nullptr;
    std::size_t latestFolder = 0;
    for (std::size_t at = slotOf(file);; at = (at + 1) & mask) {
        std::uint32_t seen = slots[at].load(std::memory_order_acquire);
        if (seen == 0) break;
        // Only results are written.
        std::size_t other = (seen - 1) / 2;
        const LeftInFile& there = left[other];
        if ((seen - 1) % 2 == 1 && other < index && entries[seen - 1] == file &&
            (there.created || there.untold) && (latest == nullptr || other > latestFolder)) {
            latest = &there;
            latestFolder = other;
        }
    }
    return latest;
}

}  // namespace batch
