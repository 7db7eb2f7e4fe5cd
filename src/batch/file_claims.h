// Which files each folder's run reads and writes, so that folders that share a file run one
// after the other in the list's order, as figures run folder by folder would leave them (a
// test.res that is another folder's test.res or test.dat, through a link or a second name):
// every name taken from the list claims its files before any later name may run, and a folder
// that shares a file with an earlier one, one of them writing it, waits for that one to finish.
// For a dry run, what each folder's run left in its test.res is kept for the later ones to read.
// Safe from many threads. It needs no count of the names (a tree's may still be growing): the
// names' records are made in blocks that never move as claims reach them, and the table of the
// files grows with the claims.
#pragma once

#include <array>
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
    // keepLeft: a dry run, whose files' contents are kept.
    explicit FileClaims(bool keepLeft);
    ~FileClaims();
    FileClaims(const FileClaims&) = delete;
    FileClaims& operator=(const FileClaims&) = delete;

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
    // Where a name's claims lie among the entries: the picture's own key and place, then the
    // result's.
    static constexpr std::size_t PER_NAME = 4;

    // A name's record; its claims are written by the claiming thread before they are published.
    struct Name {
        // Each claim a hash of a key, its lowest bit set for a regular file (which two may read
        // at once), 0 for none.
        std::uint64_t entries[PER_NAME] = {};
        std::atomic<bool> claimed{false};
        std::atomic<bool> finished{false};
    };

    // Records by name number: block k holds FIRST_NAMES << k of them, made by the first thread
    // that needs it, so that a record, once made, never moves.
    template <typename Record>
    class Blocks {
    public:
        Blocks() = default;
        Blocks(const Blocks&) = delete;
        Blocks& operator=(const Blocks&) = delete;
        ~Blocks() {
            for (std::atomic<Record*>& block : blocks) delete[] block.load();
        }
        // The record, its block made if need be.
        Record& at(std::size_t index);
        // The record, or null while no thread has made its block.
        [[nodiscard]] Record* find(std::size_t index) const;

    private:
        static constexpr std::size_t FIRST_NAMES = 1024;
        static constexpr std::size_t COUNT = sizeof(std::size_t) == 8 ? 40 : 22;
        std::array<std::atomic<Record*>, COUNT> blocks{};
    };

    // The claims whose keys' hashes fall in a part, each part taken by one thread at a time: an
    // open-addressing table of entries (name number * PER_NAME + k, plus 1; 0 for free), at
    // most half full, on lines of its own so that two parts do not slow each other.
    struct alignas(64) Part {
        std::atomic<bool> taken{false};
        std::vector<std::uint32_t> slots;
        std::size_t used = 0;
    };
    static constexpr std::size_t PARTS = 64;

    // Holds a part for the lifetime of the value.
    class Holding {
    public:
        explicit Holding(Part& held);
        ~Holding();
        Holding(const Holding&) = delete;
        Holding& operator=(const Holding&) = delete;

    private:
        Part& part;
    };

    [[nodiscard]] bool turnCome(std::size_t index) const;
    static void pause(int looks);
    [[nodiscard]] Part& partOf(std::uint64_t claim) const;
    [[nodiscard]] std::uint64_t entryAt(std::uint32_t slot) const;
    void insert(Part& part, std::size_t entry, std::uint64_t claim);
    // Calls look(entry, claim) for every claim in the part's table with the key of this one.
    template <typename Look>
    void eachWithKey(std::uint64_t claim, Look look) const;

    bool keepLeft;
    Blocks<Name> names;
    Blocks<LeftInFile> left;  // by name, for a dry run
    std::unique_ptr<Part[]> parts;
    std::atomic<std::size_t> frontier{0};  // every name before it has claimed its files
};

}  // namespace batch
