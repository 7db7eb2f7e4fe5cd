// Open-addressing tables of the folders' files, one per part of the keys, each part taken
// under a flag of its own, and the names claimed so far.
#include "batch/file_claims.h"

#include <bit>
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

// A claim's part is told by the hash's highest bits, its slot in the part's table by lower ones.
std::size_t slotOf(std::uint64_t claim, std::size_t mask) {
    return static_cast<std::size_t>(claim >> 8) & mask;
}

// The block of name number index, and its place there, for blocks of first << k names.
std::size_t blockOf(std::size_t index, std::size_t first) {
    return static_cast<std::size_t>(std::bit_width(index / first + 1)) - 1;
}

std::size_t placeIn(std::size_t index, std::size_t block, std::size_t first) {
    return index - first * ((std::size_t{1} << block) - 1);
}

}  // namespace

template <typename Record>
Record& FileClaims::Blocks<Record>::at(std::size_t index) {
    std::size_t k = blockOf(index, FIRST_NAMES);
    Record* block = blocks[k].load(std::memory_order_acquire);
    if (block == nullptr) {
        // Two threads may make it at once: the first to store its own keeps it.
        auto made = std::make_unique<Record[]>(FIRST_NAMES << k);
        if (blocks[k].compare_exchange_strong(block, made.get(), std::memory_order_acq_rel)) {
            block = made.release();
        }
    }
    return block[placeIn(index, k, FIRST_NAMES)];
}

template <typename Record>
Record* FileClaims::Blocks<Record>::find(std::size_t index) const {
    std::size_t k = blockOf(index, FIRST_NAMES);
    Record* block = blocks[k].load(std::memory_order_acquire);
    return block == nullptr ? nullptr : block + placeIn(index, k, FIRST_NAMES);
}

FileClaims::Holding::Holding(Part& held) : part(held) {
    // Held for a few dozen instructions; a holder the system put aside is waited for.
    for (int looks = 0; part.taken.exchange(true, std::memory_order_acquire); ++looks) {
        if (looks >= 64) std::this_thread::yield();
    }
}

FileClaims::Holding::~Holding() { part.taken.store(false, std::memory_order_release); }

FileClaims::FileClaims(bool keepLeftBytes)
    : keepLeft(keepLeftBytes), parts(std::make_unique<Part[]>(PARTS)) {}

FileClaims::~FileClaims() = default;

FileClaims::Part& FileClaims::partOf(std::uint64_t claim) const {
    return parts[static_cast<std::size_t>(claim >> 58) % PARTS];
}

std::uint64_t FileClaims::entryAt(std::uint32_t slot) const {
    std::size_t entry = slot - 1;
    return names.find(entry / PER_NAME)->entries[entry % PER_NAME];
}

void FileClaims::insert(Part& part, std::size_t entry, std::uint64_t claim) {
    if (part.slots.empty()) part.slots.resize(16);
    if ((part.used + 1) * 2 > part.slots.size()) {
        std::vector<std::uint32_t> larger(part.slots.size() * 2);
        for (std::uint32_t held : part.slots) {
            if (held == 0) continue;
            std::size_t at = slotOf(entryAt(held), larger.size() - 1);
            while (larger[at] != 0) at = (at + 1) & (larger.size() - 1);
            larger[at] = held;
        }
        part.slots.swap(larger);
    }
    std::size_t mask = part.slots.size() - 1;
    std::size_t at = slotOf(claim, mask);
    while (part.slots[at] != 0) at = (at + 1) & mask;
    part.slots[at] = static_cast<std::uint32_t>(entry + 1);
    ++part.used;
}

template <typename Look>
void FileClaims::eachWithKey(std::uint64_t claim, Look look) const {
    Part& part = partOf(claim);
    Holding hold(part);
    if (part.slots.empty()) return;
    std::size_t mask = part.slots.size() - 1;
    for (std::size_t at = slotOf(claim, mask); part.slots[at] != 0; at = (at + 1) & mask) {
        std::uint64_t held = entryAt(part.slots[at]);
        if (sameKey(claim, held)) look(std::size_t{part.slots[at]} - 1, held);
    }
}

void FileClaims::claim(std::size_t index, const platform::FileIdentity& picture,
                       const platform::FileIdentity& result) {
    Name& name = names.at(index);
    const platform::FileIdentity* files[] = {&picture, &result};
    for (std::size_t k = 0; k < PER_NAME; ++k) {
        const platform::FileIdentity& file = *files[k / 2];
        bool place = k % 2 == 1;
        if (!file.known || (!place && file.kind == platform::FileKind::NONE)) continue;
        std::uint64_t claim = claimOf(file, place);
        name.entries[k] = claim;
        Part& part = partOf(claim);
        Holding hold(part);
        insert(part, index * PER_NAME + k, claim);
    }
    name.claimed.store(true, std::memory_order_release);
    // The first names claimed one after the other: whoever claims the next moves the frontier.
    std::size_t at = frontier.load(std::memory_order_acquire);
    for (const Name* next = names.find(at);
         next != nullptr && next->claimed.load(std::memory_order_acquire); next = names.find(at)) {
        if (frontier.compare_exchange_weak(at, at + 1, std::memory_order_acq_rel)) ++at;
    }
}

bool FileClaims::turnCome(std::size_t index) const {
    if (frontier.load(std::memory_order_acquire) < index) return false;
    const Name* name = names.find(index);
    if (name == nullptr) return true;
    for (std::size_t k = 0; k < PER_NAME; ++k) {
        std::uint64_t own = name->entries[k];
        if (own == 0) continue;
        bool waits = false;
        eachWithKey(own, [&](std::size_t entry, std::uint64_t other) {
            std::size_t folder = entry / PER_NAME;
            if (folder < index && conflict(own, k >= 2, other, entry % PER_NAME >= 2) &&
                !names.find(folder)->finished.load(std::memory_order_acquire)) {
                waits = true;
            }
        });
        if (waits) return false;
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
    if (leftThere != nullptr && keepLeft) left.at(index) = *leftThere;
    names.at(index).finished.store(true, std::memory_order_release);
}

const LeftInFile* FileClaims::leftBefore(std::size_t index,
                                         const platform::FileIdentity& file) const {
    if (!keepLeft || !file.known) return nullptr;
    const LeftInFile* latest = nullptr;
    std::size_t latestFolder = 0;
    for (bool place : {false, true}) {
        if (!place && file.kind == platform::FileKind::NONE) continue;
        eachWithKey(claimOf(file, place), [&](std::size_t entry, std::uint64_t /*other*/) {
            // Only results are written.
            std::size_t folder = entry / PER_NAME;
            const LeftInFile* there = left.find(folder);
            if (entry % PER_NAME >= 2 && folder < index && there != nullptr &&
                (there->created || there->untold) && (latest == nullptr || folder > latestFolder)) {
                latest = there;
                latestFolder = folder;
            }
        });
    }
    return latest;
}

}  // namespace batch
