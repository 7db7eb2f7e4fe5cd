// The folder list: names from separated bytes, also read straight into its blocks, sorting, the
// parts of a sharded list, and names read while they are added.
#include "batch/folder_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> namesOf(const batch::FolderList& list) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        names.emplace_back(list.name(i), list.nameLength(i));
        if (list.error(i) != batch::NAME_WITH_NUL) {
            EXPECT_EQ(names.back().size(), std::char_traits<char>::length(list.name(i)));
        }
    }
    return names;
}

TEST(FolderList, SeparatedNamesPassOverEmptyOnes) {
    batch::FolderList lines;
    lines.addSeparated("a\n\nb c\n\r\nlast", '\n');
    EXPECT_EQ(namesOf(lines), (std::vector<std::string>{"a", "b c", "\r", "last"}));
    batch::FolderList nul;
    nul.addSeparated(std::string("new\nline\0\0x\0", 12), '\0');
    EXPECT_EQ(namesOf(nul), (std::vector<std::string>{"new\nline", "x"}));
    EXPECT_EQ(nul.error(0), 0);
    // A NUL inside a line is no name the system could take, whatever it ends with.
    batch::FolderList bad;
    bad.addSeparated(std::string("d\0/nonexistent/evil\nd\n\0\n", 24), '\n');
    EXPECT_EQ(namesOf(bad), (std::vector<std::string>{std::string("d\0/nonexistent/evil", 19), "d",
                                                      std::string(1, '\0')}));
    EXPECT_EQ(bad.error(0), batch::NAME_WITH_NUL);
    EXPECT_EQ(bad.error(1), 0);
    EXPECT_EQ(bad.error(2), batch::NAME_WITH_NUL);
}

// A list read into the list's own blocks, a read of any size at a time, names the bytes as
// they are split whole: names cut by the end of a block (the first holds 64 KB) moved whole,
// one longer than a block, a NUL in a line, empty names, and a last name without a separator.
TEST(FolderList, ReadInPlaceAsSplitWhole) {
    std::string lines;
    for (std::size_t i = 0; i < 6000; ++i) {
        lines += std::string(1 + (i * 37) % 90, static_cast<char>('a' + i % 26)) +
                 std::to_string(i) + (i % 50 == 0 ? "\n\n" : "\n");
    }
    lines += std::string(70000, 'L') + "\n" + std::string("with\0nul", 8) + "\nlast";
    for (char separator : {'\n', '\0'}) {
        std::string bytes = lines;
        if (separator == '\0') std::replace(bytes.begin(), bytes.end(), '\n', '\0');
        batch::FolderList whole;
        whole.addSeparated(bytes, separator);
        for (std::size_t most :
             {std::size_t{1}, std::size_t{7}, std::size_t{4099}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::to_string(most) + " bytes at most a read");
            batch::FolderList read;
            for (std::size_t at = 0; at < bytes.size();) {
                std::size_t room = 0;
                char* into = read.room(&room);
                ASSERT_GT(room, 0u);
                std::size_t got = std::min({room, most, bytes.size() - at});
                std::memcpy(into, bytes.data() + at, got);
                read.read(got, separator);
                at += got;
            }
            read.endOfList(separator);
            ASSERT_EQ(namesOf(read), namesOf(whole));
            for (std::size_t i = 0; i < whole.size(); ++i) {
                ASSERT_EQ(read.error(i), whole.error(i)) << i;
            }
        }
    }
}

// Names read on another thread while they are added: each one counted is there, whole, and
// stays where it is.
TEST(FolderList, NamesReadWhileAdded) {
    constexpr std::size_t NAMES = 200000;
    batch::FolderList list;
    std::atomic<std::size_t> wrong{0};
    std::thread reader([&] {
        std::size_t seen = 0;
        const char* first = nullptr;
        while (seen < NAMES) {
            std::size_t now = list.size();
            for (; seen < now; ++seen) {
                if (list.name(seen) != "n" + std::to_string(seen)) wrong.fetch_add(1);
            }
            if (first == nullptr && seen > 0) first = list.name(0);
        }
        if (first != list.name(0)) wrong.fetch_add(1);
    });
    for (std::size_t i = 0; i < NAMES; ++i) list.add("n" + std::to_string(i));
    list.markWhole();
    reader.join();
    EXPECT_EQ(wrong.load(), 0u);
    EXPECT_TRUE(list.whole());
}

TEST(FolderList, SortsByBytes) {
    batch::FolderList list;
    for (const char* name : {"b", "a/b", "a-c", "\xc3\xa9", "A", "a"}) list.add(name);
    list.add(std::string("a\0z", 3), batch::NAME_WITH_NUL);
    list.add(std::string("a\0", 2), batch::NAME_WITH_NUL);
    list.sort();
    EXPECT_EQ(namesOf(list),
              (std::vector<std::string>{"A", "a", std::string("a\0", 2), std::string("a\0z", 3),
                                        "a-c", "a/b", "b", "\xc3\xa9"}));
}

// For every length and number of parts: the parts follow one another, differ in length by
// one at most, and together hold every name exactly once.
TEST(FolderList, PartsHoldEveryNameOnce) {
    for (std::size_t count = 0; count <= 23; ++count) {
        for (std::size_t parts = 1; parts <= 7; ++parts) {
            SCOPED_TRACE(std::to_string(count) + " names in " + std::to_string(parts) + " parts");
            std::vector<std::string> joined;
            std::size_t shortest = count;
            std::size_t longest = 0;
            for (std::size_t k = 0; k < parts; ++k) {
                batch::FolderList list;
                for (std::size_t i = 0; i < count; ++i) list.add(std::to_string(100 + i));
                list.keepPart(k, parts);
                for (const std::string& name : namesOf(list)) joined.push_back(name);
                shortest = std::min(shortest, list.size());
                longest = std::max(longest, list.size());
            }
            std::vector<std::string> all;
            for (std::size_t i = 0; i < count; ++i) all.push_back(std::to_string(100 + i));
            EXPECT_EQ(joined, all);
            EXPECT_LE(longest - shortest, 1u);
        }
    }
}

// Names of one folder go to the part of its first name, and the folders, not the names, are
// shared out: no folder is in two parts.
TEST(FolderList, PartsOfFoldersNamedTwice) {
    struct Case {
        std::vector<std::size_t> first;
        std::size_t parts;
        std::vector<std::string> expected;  // the names of each part, joined
    };
    const Case cases[] = {
        {{0, 1, 0, 3}, 2, {"0 1 2", "3"}},
        {{0, 0, 0, 3}, 2, {"0 1 2", "3"}},
        {{0, 1, 1, 1, 4, 5}, 3, {"0 1 2 3", "4", "5"}},
        {{0, 1, 2, 0, 1, 2}, 3, {"0 3", "1 4", "2 5"}},
        {{0, 0}, 2, {"0 1", ""}},
    };
    for (const Case& c : cases) {
        for (std::size_t k = 0; k < c.parts; ++k) {
            batch::FolderList list;
            for (std::size_t i = 0; i < c.first.size(); ++i) list.add(std::to_string(i));
            list.keepPart(k, c.parts, c.first);
            std::string joined;
            for (const std::string& name : namesOf(list))
                joined += (joined.empty() ? "" : " ") + name;
            EXPECT_EQ(joined, c.expected[k]) << "part " << k << " of " << c.parts;
        }
    }
}

TEST(FolderList, KeepsTheErrorOfAName) {
    batch::FolderList list;
    list.add(std::string("b"), 13);
    list.add("a");
    list.sort();
    EXPECT_EQ(list.error(0), 0);
    EXPECT_EQ(list.error(1), 13);
}

// In a sorted list a name's copies lie side by side, each told the first of them; a list not
// sorted tells each name itself.
TEST(FolderList, TheFirstOfEachName) {
    batch::FolderList list;
    for (const char* name : {"a/b", "a", "a/b", "a/b/c", "a/b", "a/b/c"}) list.add(name);
    EXPECT_EQ(list.firstOfName(2), 2U);
    list.sort();
    ASSERT_EQ(namesOf(list),
              (std::vector<std::string>{"a", "a/b", "a/b", "a/b", "a/b/c", "a/b/c"}));
    const std::size_t first[] = {0, 1, 1, 1, 4, 4};
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list.firstOfName(i), first[i]) << i;
    // A part keeps the order, and so the copies side by side.
    list.keepPart(1, 2);
    EXPECT_EQ(list.firstOfName(list.size() - 1), list.size() - 2);
    list.add("a/b/c");
    EXPECT_EQ(list.firstOfName(list.size() - 1), list.size() - 1);
}

// The very first name may have copies too; a list kept sorted as it is filled (a walk in the
// list's order) tells them while it grows.
TEST(FolderList, TheFirstOfANameFromTheStart) {
    batch::FolderList list;
    list.keepSorted();
    for (const char* name : {"a", "a", "a", "b", "b"}) list.add(name);
    EXPECT_TRUE(list.sorted());
    const std::size_t first[] = {0, 0, 0, 3, 3};
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list.firstOfName(i), first[i]) << i;
}

}  // namespace
