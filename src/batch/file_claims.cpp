// An open-addressing table of the folders' files, filled by compare-and-swap, and the names
// claimed so far.
#include "batch/file_claims.h"

#include <chrono>
#include <thread>

namespace batch {
namespace {

std::uint64_t mixed(std::uint64_t device, std::uint64_t file, std::uint64_t name) {
    std::uint64_t value = file * 0x9E3779B97F4A7C15ULL ^ (device + 0x632BE59BD9B4E019ULL) ^
                          name * 0xD6E8FEB86659FD93ULL;
    value ^= value >> 29;
    return value * 0xBF58476D1CE4E5B9ULL;
}

// A claim of the file: by its own key (place false) or by its place. Never 0, whatever the key.
std::uint64_t claimOf(const platform::FileIdentity& file, bool place) {
    std::uint64_t value = place ? mixed(file.folder.device, file.folder.file, file.name)
                                : mixed(file.key.device, file.key.file, 0);
    return ((value | 1) << 1) | (file.kind == platform::FileKind::REGULAR ? 1 : 0);
}

bool sameKey(std::uint64_t one, std::uint64_t other) { return one >> 1 == other >> 1; }

// Two runs of one file must not overlap unless both only read a file on a disk (reading a pipe
// or a device takes what it delivers).
bool conflict(std::uint64_t one, bool writes, std::uint64_t other, bool otherWrites) {
    return writes || otherWrites || (one & other & 1) == 0;
}

}  // namespace

FileClaims::FileClaims(std::size_t names, bool keepLeft)
    : count(names),
      entries(names * PER_NAME, 0),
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

std::size_t FileClaims::slotOf(std::uint64_t key) const {
    return static_cast<std::size_t>(key >> 18) & mask;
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
    for (std::size_t k = 0; k < PER_NAME; ++k) {
        const platform::FileIdentity& file = *files[k / 2];
        bool place = k % 2 == 1;
        if (!file.known || (!place && file.kind == platform::FileKind::NONE)) continue;
        entries[index * PER_NAME + k] = claimOf(file, place);
        insert(index * PER_NAME + k);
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
    for (std::size_t k = 0; k < PER_NAME; ++k) {
        std::uint64_t own = entries[index * PER_NAME + k];
        if (own == 0) continue;
        for (std::size_t at = slotOf(own);; at = (at + 1) & mask) {
            std::uint32_t seen = slots[at].load(std::memory_order_acquire);
            if (seen == 0) break;
            std::size_t entry = seen - 1;
            std::size_t other = entry / PER_NAME;
            if (other < index && sameKey(entries[entry], own) &&
                conflict(own, k >= 2, entries[entry], entry % PER_NAME >= 2) &&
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
    for (bool place : {false, true}) {
        if (!place && file.kind == platform::FileKind::NONE) continue;
        std::uint64_t key = claimOf(file, place);
        for (std::size_t at = slotOf(key);; at = (at + 1) & mask) {
            std::uint32_t seen = slots[at].load(std::memory_order_acquire);
            if (seen == 0) break;
            // Only results are written.
            std::size_t entry = seen - 1;
            std::size_t other = entry / PER_NAME;
            const LeftInFile& there = left[other];
            if (entry % PER_NAME >= 2 && other < index && sameKey(entries[entry], key) &&
                (there.created || there.untold) && (latest == nullptr || other > latestFolder)) {
                latest = &there;
                latestFolder = other;
            }
        }
    }
    return latest;
}

}  // namespace batch
