// The folder list.
#include "batch/folder_list.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace batch {

void FolderList::add(const char* name, std::size_t length, int error) {
    entries.push_back({names.size(), static_cast<std::uint32_t>(length), error});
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
}

void FolderList::keepPart(std::size_t k, std::size_t n) {
    std::size_t count = entries.size();
    std::size_t first = count / n * k + std::min(k, count % n);
    std::size_t last = first + count / n + (k < count % n ? 1 : 0);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(last), entries.end());
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(first));
}

}  // namespace batch
