// The folder list.
#include "batch/folder_list.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace batch {

void FolderList::add(const char* name, std::size_t length, int error) {
    entries.push_back({names.size(), static_cast<std::uint32_t>(length), error});
    isSorted = false;
    names.insert(names.end(), name, name + length);
    names.push_back('\0');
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

void FolderList::sort() {
    const char* base = names.data();
    // By length as well: a bad name may hold a NUL.
    std::sort(entries.begin(), entries.end(), [base](const Entry& a, const Entry& b) {
        return std::string_view(base + a.offset, a.length) <
               std::string_view(base + b.offset, b.length);
    });
    isSorted = true;
}

std::size_t FolderList::firstOfName(std::size_t index) const {
    if (!isSorted) return index;
    auto nameAt = [this](std::size_t at) {
        return std::string_view(names.data() + entries[at].offset, entries[at].length);
    };
    std::size_t first = index;
    while (first > 0 && nameAt(first - 1) == nameAt(index)) --first;
    return first;
}

void FolderList::keepPart(std::uint64_t k, std::uint64_t n) {
    std::vector<std::size_t> first(entries.size());
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = i;
    keepPart(k, n, first);
}

void FolderList::keepPart(std::uint64_t k, std::uint64_t n, const std::vector<std::size_t>& first) {
    // Each folder's number among the folders, at its first name.
    std::vector<std::size_t> folder(entries.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        folder[i] = first[i] == i ? count++ : folder[first[i]];
    }
    // In 64 bits: a part beyond a 32-bit system's sizes is still a part, empty or of one folder.
    std::uint64_t folders = count;
    std::uint64_t begin = folders / n * k + std::min(k, folders % n);
    std::uint64_t end = begin + folders / n + (k < folders % n ? 1 : 0);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (folder[i] >= begin && folder[i] < end) entries[kept++] = entries[i];
    }
    entries.resize(kept);
}

}  // namespace batch
