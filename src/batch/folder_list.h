// The folders of a batch: their names, one buffer for all of them, in the order given or sorted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace batch {

// The error of a name that no system call can take: a line of a list with a NUL byte in it.
constexpr int NAME_WITH_NUL = -1;

class FolderList {
public:
    // Adds a name; with an error, the folder is known already not to be enterable (a folder of
    // a tree that could not be read), and the error is its reason.
    void add(const char* name, std::size_t length, int error = 0);
    void add(const std::string& name, int error = 0) { add(name.data(), name.size(), error); }

    // Adds every name of the bytes, separated by the separator (a line feed or NUL); empty names
    // are passed over, and a line that holds a NUL is added with the error NAME_WITH_NUL.
    void addSeparated(const std::string& bytes, char separator);

    // Sorts the names byte by byte.
    void sort();
    // Whether the names are sorted, and so one name's copies lie side by side.
    [[nodiscard]] bool sorted() const { return isSorted; }
    // In a sorted list, the first of the names equal to name index (two roots of a tree that
    // overlap reach the folders below the inner one twice); else index itself.
    [[nodiscard]] std::size_t firstOfName(std::size_t index) const;

    // Keeps only part k of n (from 0) of the list as it stands: the k-th of n runs of about
    // equal length, so that the parts of one sorted list hold every folder exactly once. k and n
    // are any counts of 64 bits, on every system.
    void keepPart(std::uint64_t k, std::uint64_t n);
    // The same over the folders rather than the names: first[i] (at most i) is the first name
    // of the folder that name i names, and every name goes to the part of its folder's first.
    void keepPart(std::uint64_t k, std::uint64_t n, const std::vector<std::size_t>& first);

    [[nodiscard]] std::size_t size() const { return entries.size(); }
    [[nodiscard]] const char* name(std::size_t index) const {
        return names.data() + entries[index].offset;
    }
    [[nodiscard]] std::size_t nameLength(std::size_t index) const { return entries[index].length; }
    [[nodiscard]] int error(std::size_t index) const { return entries[index].error; }

private:
    struct Entry {
        std::size_t offset;
        std::uint32_t length;
        int error;
    };
    std::vector<char> names;  // every name, each ended by a NUL
    std::vector<Entry> entries;
    bool isSorted = false;
};

}  // namespace batch
