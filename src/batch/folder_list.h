// The folders of a batch: their names, in blocks that never move, in the order given or sorted.
// One thread adds names while others read those added before: a name, once counted by size(),
// stays where it is, so that the workers can run the first folders of a tree still being walked.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace batch {

// The error of a name that no system call can take: a line of a list with a NUL byte in it.
constexpr int NAME_WITH_NUL = -1;

class FolderList {
public:
    FolderList() = default;
    FolderList(const FolderList&) = delete;
    FolderList& operator=(const FolderList&) = delete;

    // Adds a name; with an error, the folder is known already not to be enterable (a folder of
    // a tree that could not be read), and the error is its reason. Readers on other threads see
    // it from now on.
    void add(const char* name, std::size_t length, int error = 0);
    void add(const std::string& name, int error = 0) { add(name.data(), name.size(), error); }

    // Adds every name of the bytes, separated by the separator (a line feed or NUL); empty names
    // are passed over, and a line that holds a NUL is added with the error NAME_WITH_NUL.
    void addSeparated(const std::string& bytes, char separator);

    // A list read straight into the names' own blocks, so that no byte of it is copied: room()
    // is where the next bytes go (at least one byte, at most *space), read() names the got
    // bytes read there, and endOfList() the last name when no separator follows it. A name cut
    // by the end of a block is moved to the next one whole.
    char* room(std::size_t* space);
    void read(std::size_t got, char separator);
    void endOfList(char separator);

    // Sorts the names byte by byte.
    void sort();
    // Whether the names are sorted, and so one name's copies lie side by side.
    [[nodiscard]] bool sorted() const { return isSorted; }
    // For a list filled in byte order from empty (a walk in the list's order): sorted while
    // the names are added, which readers on other threads may ask meanwhile.
    void keepSorted() { isSorted = inOrder = true; }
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

    // Every name and block let go.
    void clear();

    // The names added so far; once whole, all of them.
    [[nodiscard]] std::size_t size() const { return count.load(std::memory_order_acquire); }
    // Whether no name will be added any more; set by the one adding them.
    [[nodiscard]] bool whole() const { return complete.load(std::memory_order_acquire); }
    void markWhole() { complete.store(true, std::memory_order_release); }

    [[nodiscard]] const char* name(std::size_t index) const { return entry(index).name; }
    [[nodiscard]] std::size_t nameLength(std::size_t index) const { return entry(index).length; }
    [[nodiscard]] int error(std::size_t index) const { return entry(index).error; }

private:
    struct Entry {
        const char* name;
        std::uint32_t length;
        int error;
    };
    // Block k of the entries holds FIRST_ENTRIES << k of them, so that an index finds its entry
    // with a few instructions and a block, once made, is never moved.
    static constexpr std::size_t FIRST_ENTRIES = 1024;
    static constexpr std::size_t ENTRY_BLOCKS = sizeof(std::size_t) == 8 ? 40 : 22;

    [[nodiscard]] const Entry& entry(std::size_t index) const;
    Entry& slot(std::size_t index);
    void append(const char* name, std::size_t length, int error);
    // Room for length more bytes in the current block of names.
    char* namesRoom(std::size_t length);
    void nameRead(std::size_t end, char separator);
    void setEntries(const std::vector<Entry>& all);

    std::array<std::unique_ptr<Entry[]>, ENTRY_BLOCKS> entries;
    // The names, each ended by a NUL; a list's bytes are read into the last block, whose
    // bytes from pending on hold a name not yet ended.
    std::vector<std::unique_ptr<char[]>> blocks;
    char* block = nullptr;
    std::size_t used = 0;
    std::size_t capacity = 0;
    std::size_t pending = 0;
    std::atomic<std::size_t> count{0};
    std::atomic<bool> complete{false};
    bool isSorted = false;
    bool inOrder = false;  // every name added comes after the last (keepSorted)
};

}  // namespace batch
