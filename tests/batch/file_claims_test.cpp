// Claims of the folders' files: who waits for whom, what a dry run finds left, and the order the
// runs of shared files end in when many threads take the names.
#include "batch/file_claims.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using platform::FileIdentity;
using platform::FileKind;

// A file there, of its own number, at a place of its own unless given one.
FileIdentity fileOf(std::uint64_t number, FileKind kind = FileKind::REGULAR,
                    std::uint64_t folder = 0, std::uint64_t name = 0) {
    FileIdentity file;
    file.known = true;
    file.kind = kind;
    file.key = {3, number};
    file.folder = {3, folder != 0 ? folder : 1000 + number};
    file.name = name != 0 ? name : number;
    return file;
}

// A file not there yet: the folder it would be made in, and its name.
FileIdentity newFile(std::uint64_t folder, std::uint64_t name) {
    FileIdentity file = fileOf(0, FileKind::NONE, folder, name);
    file.key = {};
    return file;
}

// Whether the name's turn has come, asked once.
bool turnNow(const batch::FileClaims& claims, std::size_t index) {
    return claims.waitForTurn(index, [] { return true; });
}

// Each row: two folders' pictures and results, and whether the second waits for the first.
TEST(FileClaims, WhoWaitsForWhom) {
    struct Case {
        const char* name;
        FileIdentity firstPicture, firstResult, secondPicture, secondResult;
        bool waits;
    };
    const Case cases[] = {
        {"files of their own", fileOf(1), fileOf(2), fileOf(3), fileOf(4), false},
        {"one result, two names", fileOf(1), fileOf(2), fileOf(3), fileOf(2), true},
        {"the result is the next picture", fileOf(1), fileOf(2), fileOf(2), fileOf(4), true},
        {"the picture is the last result", fileOf(1), fileOf(2), fileOf(3), fileOf(1), true},
        {"one picture read twice", fileOf(1), fileOf(2), fileOf(1), fileOf(4), false},
        {"one pipe read twice", fileOf(1, FileKind::OTHER), fileOf(2), fileOf(1, FileKind::OTHER),
         fileOf(4), true},
        {"one new result, two links", fileOf(1), newFile(9, 5), fileOf(3), newFile(9, 5), true},
        {"two new names of one folder", fileOf(1), newFile(9, 5), fileOf(3), newFile(9, 6), false},
        // A file made meanwhile is known by its key, and still by its place.
        {"a new result, made when read", fileOf(1), newFile(9, 5),
         fileOf(7, FileKind::REGULAR, 9, 5), fileOf(4), true},
        {"one file, two places", fileOf(1), fileOf(2, FileKind::REGULAR, 8, 1), fileOf(3),
         fileOf(2, FileKind::REGULAR, 9, 1), true},
        {"one device, two results", fileOf(1), fileOf(2, FileKind::DEVICE), fileOf(3),
         fileOf(2, FileKind::DEVICE), true},
        {"a file not told apart", fileOf(1), {}, fileOf(3), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        batch::FileClaims claims(2, false);
        claims.claim(1, c.secondPicture, c.secondResult);
        // Nothing runs before every earlier name has claimed its files.
        EXPECT_FALSE(turnNow(claims, 1));
        claims.claim(0, c.firstPicture, c.firstResult);
        EXPECT_TRUE(turnNow(claims, 0));
        EXPECT_EQ(turnNow(claims, 1), !c.waits);
        claims.finish(0, nullptr);
        EXPECT_TRUE(turnNow(claims, 1));
    }
}

batch::LeftInFile leftOf(const char* bytes, bool created = true, bool untold = false) {
    batch::LeftInFile left;
    left.created = created;
    left.untold = untold;
    for (; bytes[left.length] != '\0'; ++left.length) {
        left.bytes[left.length] = static_cast<unsigned char>(bytes[left.length]);
    }
    return left;
}

// A dry run finds what the latest earlier folder that made or truncated the file left there;
// one that never made it leaves nothing, and one that cannot be told is told on.
TEST(FileClaims, WhatEarlierFoldersLeft) {
    batch::FileClaims claims(5, true);
    FileIdentity shared = fileOf(7);
    claims.claim(0, fileOf(1), shared);
    claims.claim(1, fileOf(2), shared);
    claims.claim(2, shared, fileOf(3));  // reads it only
    claims.claim(3, fileOf(4), shared);
    claims.claim(4, shared, fileOf(5));
    batch::LeftInFile first = leftOf("1 1\r\n");
    batch::LeftInFile none = leftOf("", false);
    claims.finish(0, &first);
    claims.finish(1, &none);
    EXPECT_EQ(claims.leftBefore(0, shared), nullptr);
    ASSERT_NE(claims.leftBefore(2, shared), nullptr);
    EXPECT_EQ(claims.leftBefore(2, shared)->length, 5);
    EXPECT_EQ(claims.leftBefore(2, shared)->bytes[2], '1');
    batch::LeftInFile read = leftOf("9 9\r\n");
    claims.finish(2, &read);
    batch::LeftInFile untold = leftOf("2 2\r\n", true, true);
    claims.finish(3, &untold);
    ASSERT_NE(claims.leftBefore(4, shared), nullptr);
    EXPECT_TRUE(claims.leftBefore(4, shared)->untold);
    EXPECT_EQ(claims.leftBefore(4, fileOf(5)), nullptr);
    // A plain batch keeps nothing.
    batch::FileClaims plain(2, false);
    plain.claim(0, fileOf(1), shared);
    plain.claim(1, shared, fileOf(2));
    plain.finish(0, &first);
    EXPECT_EQ(plain.leftBefore(1, shared), nullptr);
}

// 4,000 names taken by eight threads, each folder's result shared with the folder eight names
// on (and every tenth picture is the result before it): the runs of each shared file end in the
// list's order, and every name runs.
TEST(FileClaims, SharedFilesRunInTheListsOrder) {
    constexpr std::size_t NAMES = 4000;
    batch::FileClaims claims(NAMES, false);
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::vector<std::vector<std::size_t>> ended(NAMES);  // by file: the names in ending order
    auto resultOf = [](std::size_t name) { return name % 8 + 1000; };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (std::size_t name; (name = next.fetch_add(1)) < NAMES;) {
                std::uint64_t picture = name % 10 == 0 && name > 0 ? resultOf(name - 1) : name;
                claims.claim(name, fileOf(picture), fileOf(resultOf(name)));
                ASSERT_TRUE(claims.waitForTurn(name, [] { return false; }));
                {
                    std::lock_guard<std::mutex> hold(lock);
                    ended[resultOf(name) - 1000].push_back(name);
                }
                claims.finish(name, nullptr);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::size_t runs = 0;
    for (const std::vector<std::size_t>& order : ended) {
        for (std::size_t at = 1; at < order.size(); ++at) EXPECT_LT(order[at - 1], order[at]);
        runs += order.size();
    }
    EXPECT_EQ(runs, NAMES);
}

}  // namespace
