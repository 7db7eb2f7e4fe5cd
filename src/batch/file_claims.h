// Which files each folder's run reads and writes, so that folders that share a file run one
// after the other in the list's order, as figures run folder by folder would leave them (a
// test.res that is another folder's test.res or test.dat, through a link or a second name):
// every name taken from the list claims its files before any later name may run, and a folder
// that shares a file with an earlier one, one of them writing it, waits for that one to finish.
// For a dry run, what each folder's run left in its test.res is kept for the later ones to read.
// Safe from many threads; all the memory is taken when the table is made.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/companion_files.h"

namespace batch {

// What a dry run left in its test.res: the bytes of a file it created or truncated, or that
// this cannot be told.
struct LeftInFile {
    bool created = false;
    bool untold = false;
    unsigned char bytes[32] = {};
    int length = 0;
};

class FileClaims {
public:
    // For names numbered 0 to count - 1; keepLeft: a dry run, whose files' contents are kept.
    FileClaims(std::size_t names, bool keepLeft);

    // The files of the folder of name number index: its picture, read, and its result, written
    // (either not known: no claim), each by its own key when it is there and by its place. Once
    // for every number taken, in any order; a folder not run claims none.
    void claim(std::size_t index, const platform::FileIdentity& picture,
               const platform::FileIdentity& result);
    // Waits until every earlier name has claimed its files and every earlier folder that shares
    // one with this one has finished; false when stop() says to give up first.
    template <typename Stop>
    [[nodiscard]] bool waitForTurn(std::size_t index, Stop stop) const {
        for (int looks = 0; !turnCome(index); ++looks) {
            if (stop()) return false;
            pause(looks);
        }
        return true;
    }
    // The folder's run is over, having left this in its test.res (dry runs only; else null).
    void finish(std::size_t index, const LeftInFile* left);
    // After waitForTurn: what the latest earlier folder that wrote the file left there, or null
    // when none did.
    [[nodiscard]] const LeftInFile* leftBefore(std::size_t index,
                                               const platform::FileIdentity& file) const;

private:
    // Where a name's claims lie in entries: the picture's own key and place, then the result's.
    static constexpr std::size_t PER_NAME = 4;

    [[nodiscard]] bool turnCome(std::size_t index) const;
    static void pause(int looks);
    [[nodiscard]] std::size_t slotOf(std::uint64_t key) const;
    void insert(std::size_t entry);

    std::size_t count;
    // Each claim a hash of a key, its lowest bit set for a regular file (which two may read at
    // once), 0 for none; written before it is published.
    std::vector<std::uint64_t> entries;
    std::unique_ptr<std::atomic<std::uint32_t>[]> slots;  // entry + 1, or 0 for free
    std::size_t mask;
    std::unique_ptr<std::atomic<bool>[]> claimed;
    std::unique_ptr<std::atomic<bool>[]> finished;
    std::atomic<std::size_t> frontier{0};  // every name before it has claimed its files
    std::vector<LeftInFile> left;          // by name, for a dry run
};

}  // namespace batch
