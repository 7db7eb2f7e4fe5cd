// The folder list.
#include "batch/folder_list.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

namespace batch {
namespace {

// The first block of names, and the largest a block grows to (a longer name gets one its size).
constexpr std::size_t FIRST_BLOCK = 65536;
constexpr std::size_t LARGEST_BLOCK = std::size_t{1} << 24;

}  // namespace

const FolderList::Entry& FolderList::entry(std::size_t index) const {
    std::size_t part = static_cast<std::size_t>(std::bit_width(index / FIRST_ENTRIES + 1)) - 1;
    return entries[part][index - FIRST_ENTRIES * ((std::size_t{1} << part) - 1)];
}

FolderList::Entry& FolderList::slot(std::size_t index) {
    std::size_t part = static_cast<std::size_t>(std::bit_width(index / FIRST_ENTRIES + 1)) - 1;
    if (entries[part] == nullptr) {
        entries[part] = std::make_unique_for_overwrite<Entry[]>(FIRST_ENTRIES << part);
    }
    return entries[part][index - FIRST_ENTRIES * ((std::size_t{1} << part) - 1)];
}

void FolderList::append(const char* name, std::size_t length, int error) {
    std::size_t at = count.load(std::memory_order_relaxed);
    slot(at) = {name, static_cast<std::uint32_t>(length), error};
    if (!inOrder) isSorted = false;
    // The entry and its bytes are written before any reader counts them.
    count.store(at + 1, std::memory_order_release);
}

char* FolderList::namesRoom(std::size_t length) {
    if (capacity - used >= length) return block + used;
    // The name not yet ended moves with it, and the block it leaves stays where it is.
    std::size_t carried = used - pending;
    std::size_t size = std::max(std::min(capacity * 2, LARGEST_BLOCK), FIRST_BLOCK);
    size = std::max(size, carried + length);
    // Not cleared: a block's pages are touched only as names fill it.
    blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
    char* made = blocks.back().get();
    if (carried > 0) std::memcpy(made, block + pending, carried);
    block = made;
    capacity = size;
    used = carried;
    pending = 0;
    return block + used;
}

void FolderList::add(const char* name, std::size_t length, int error) {
    char* at = namesRoom(length + 1);
    std::memcpy(at, name, length);
    at[length] = '\0';
    used += length + 1;
    pending = used;
    append(at, length, error);
}

void FolderList::addSeparated(const std::string& bytes, char separator) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find(separator, start);
        if (end == std::string::npos) end = bytes.size();
        if (end > start) {
            const char* name = bytes.data() + start;
            bool nul = separator != '\0' && std::memchr(name, '\0', end - start) != nullptr;
            add(name, end - start, nul ? NAME_WITH_NUL : 0);
        }
        start = end + 1;
    }
}

char* FolderList::room(std::size_t* space) {
    // One byte stays free after the bytes read, for the NUL of a last name without a separator.
    char* at = namesRoom(2);
    *space = capacity - used - 1;
    return at;
}

void FolderList::nameRead(std::size_t end, char separator) {
    if (end > pending) {
        const char* name = block + pending;
        std::size_t length = end - pending;
        bool nul = separator != '\0' && std::memchr(name, '\0', length) != nullptr;
        block[end] = '\0';
        append(name, length, nul ? NAME_WITH_NUL : 0);
    }
    pending = end + 1;
}

void FolderList::read(std::size_t got, char separator) {
    std::size_t end = used + got;
    for (std::size_t at = used; at < end;) {
        const void* found = std::memchr(block + at, separator, end - at);
        if (found == nullptr) break;
        at = static_cast<std::size_t>(static_cast<const char*>(found) - block);
        nameRead(at, separator);
        ++at;
    }
    used = end;
}

void FolderList::endOfList(char separator) {
    if (used > pending) nameRead(used, separator);
    used = pending;
}

void FolderList::setEntries(const std::vector<Entry>& all) {
    for (std::size_t i = 0; i < all.size(); ++i) slot(i) = all[i];
    count.store(all.size(), std::memory_order_release);
}

void FolderList::sort() {
    std::vector<Entry> all(size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = entry(i);
    // By length as well: a bad name may hold a NUL.
    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
        return std::string_view(a.name, a.length) < std::string_view(b.name, b.length);
    });
    setEntries(all);
    isSorted = true;
}

std::size_t FolderList::firstOfName(std::size_t index) const {
    if (!isSorted) return index;
    auto nameAt = [this](std::size_t at) {
        return std::string_view(entry(at).name, entry(at).length);
    };
    std::size_t first = index;
    while (first > 0 && nameAt(first - 1) == nameAt(index)) --first;
    return first;
}

void FolderList::keepPart(std::uint64_t k, std::uint64_t n) {
    std::vector<std::size_t> first(size());
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = i;
    keepPart(k, n, first);
}

void FolderList::keepPart(std::uint64_t k, std::uint64_t n, const std::vector<std::size_t>& first) {
    std::size_t names = size();
    // Each folder's number among the folders, at its first name.
    std::vector<std::size_t> folder(names);
    std::size_t folders = 0;
    for (std::size_t i = 0; i < names; ++i) {
        folder[i] = first[i] == i ? folders++ : folder[first[i]];
    }
    // In 64 bits: a part beyond a 32-bit system's sizes is still a part, empty or of one folder.
    std::uint64_t all = folders;
    std::uint64_t begin = all / n * k + std::min(k, all % n);
    std::uint64_t end = begin + all / n + (k < all % n ? 1 : 0);
    std::vector<Entry> kept;
    for (std::size_t i = 0; i < names; ++i) {
        if (folder[i] >= begin && folder[i] < end) kept.push_back(entry(i));
    }
    setEntries(kept);
}

void FolderList::clear() {
    for (auto& made : entries) made.reset();
    blocks.clear();
    block = nullptr;
    used = capacity = pending = 0;
    count.store(0, std::memory_order_release);
    complete.store(false, std::memory_order_release);
    isSorted = inOrder = false;
}

}  // namespace batch
