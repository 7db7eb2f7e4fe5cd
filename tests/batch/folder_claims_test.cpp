// Claims of folders from many threads: each folder runs under exactly one name.
#include "batch/folder_claims.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(FolderClaims, FirstNameOfAFolderRunsIt) {
    batch::FolderClaims claims;
    std::size_t owner = 99;
    EXPECT_TRUE(claims.claim(2, {1, 7}, owner));
    EXPECT_TRUE(claims.claim(0, {2, 7}, owner));  // the same inode on another device
    EXPECT_FALSE(claims.claim(3, {1, 7}, owner));
    EXPECT_EQ(owner, 2u);
    EXPECT_TRUE(claims.claim(1, {1, 8}, owner));
    // One inode number on many devices: their probes cross, and each is a folder of its own.
    batch::FolderClaims devices;
    for (std::size_t device = 0; device < 64; ++device) {
        EXPECT_TRUE(devices.claim(device, {device, 7}, owner)) << "device " << device;
    }
}

// 20,000 names of 1,000 folders, claimed by eight threads at once: one winner per folder, and
// every other name is told a name of its own folder.
TEST(FolderClaims, ManyThreadsOneWinnerEach) {
    constexpr std::size_t NAMES = 20000;
    constexpr std::size_t FOLDERS = 1000;
    batch::FolderClaims claims;
    auto keyOf = [](std::size_t name) {
        return batch::FileKey{name % 3, (name % FOLDERS) * 0x10000 + 5};
    };
    std::vector<std::atomic<int>> winners(FOLDERS);
    std::atomic<std::size_t> next{0};
    std::atomic<int> wrongOwners{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (std::size_t name; (name = next.fetch_add(1)) < NAMES;) {
                std::size_t owner = 0;
                if (claims.claim(name, keyOf(name), owner)) {
                    winners[name % FOLDERS].fetch_add(1);
                } else if (!(keyOf(owner) == keyOf(name)) || owner == name) {
                    wrongOwners.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrongOwners.load(), 0);
    // Names that differ in name % 3 but share name % FOLDERS are other folders: 3 keys each.
    int total = 0;
    for (auto& count : winners) total += count.load();
    EXPECT_EQ(total, 3000);
}

}  // namespace
