// The walk of a tree over the fake system: its folders in the list's order whatever their names
// (byte by byte: "a", "a b", "a-b", "a.x", "a/c"), the names given among them, with and without
// helpers reading for it; the folders that cannot be opened or read, each in its place; a walk
// broken off; and which roots are walked beside the runs.
#include "batch/tree_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/program_codes.h"
#include "support/fake_system.h"

namespace {

using batch::TreeFolder;
using platform::CallResult;

// The names of the list, each with ": error N" when it has one.
std::vector<std::string> namesOf(const batch::FolderList& list) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        names.emplace_back(list.name(i), list.nameLength(i));
        if (list.error(i) != 0) names.back() += ": error " + std::to_string(list.error(i));
    }
    return names;
}

// Folders of the fake: a folder is a path that holds a file, test.dat or another.
void folder(support::FakeSystem& fake, const std::string& path, bool picture = true) {
    fake.files[path + (picture ? "/test.dat" : "/other")].bytes = "1 1 \r\n#";
}

// Threads that help the walk until it ends, as waiting workers do.
class Helpers {
public:
    Helpers(batch::TreeWalk& walk, int count) {
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([this, &walk] {
                batch::TreeHelper helper;
                while (!ended.load()) {
                    if (!walk.help(helper)) std::this_thread::yield();
                }
                walk.release(helper);
            });
        }
    }
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;
    ~Helpers() {
        ended.store(true);
        for (std::thread& thread : threads) thread.join();
    }

private:
    std::atomic<bool> ended{false};
    std::vector<std::thread> threads;
};

// The roots walked as the batch walks them: those that cannot mix with the others beside the
// runs (here with helpers), the rest whole first among the given names.
std::vector<std::string> walked(support::FakeSystem& fake, const batch::BatchSystem& system,
                                const std::vector<std::string>& roots,
                                const std::vector<std::string>& given = {}, int helpers = 0) {
    batch::FolderList names;
    for (const std::string& name : given) names.add(name);
    std::vector<batch::TreeRoot> beside;
    std::vector<batch::TreeRoot> whole;
    batch::planRoots(system, roots, beside, whole);
    for (const batch::TreeRoot& root : whole) batch::walkWhole(system, root, names);
    names.sort();
    batch::FolderList list;
    {
        batch::TreeWalk walk(system, list, &names, beside, helpers > 0);
        Helpers helping(walk, helpers);
        walk.run();
    }
    EXPECT_FALSE(fake.handlesOpen()) << "a folder is left open";
    return namesOf(list);
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(TreeWalk, FoldersInTheListsOrder) {
    struct Case {
        std::vector<std::string> folders;  // each with a picture
        std::vector<std::string> empty;    // folders without one
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"t/a", "t/a b", "t/a-b", "t/a.x", "t/a/c", "t/a0"},
         {},
         {"t/a", "t/a b", "t/a-b", "t/a.x", "t/a/c", "t/a0"}},
        // A folder's own folders come after those of the names that it begins, up to "/".
        {{"t/a/c", "t/a!/c", "t/a\x01", "t/a\xc3\xa9/c", "t/a/c/d", "t/a/c d"},
         {"t/a"},
         {"t/a\x01", "t/a!/c", "t/a/c", "t/a/c d", "t/a/c/d", "t/a\xc3\xa9/c"}},
        // A later name that does not begin with the folder's, longer, with a byte below "/"
        // where the folder's name ends: the folder's own folders still come first.
        {{"t/a/c", "t/b!"}, {"t/a"}, {"t/a/c", "t/b!"}},
        {{"t", "t/x"}, {}, {"t", "t/x"}},
        {{"t/a/b/c"}, {}, {"t/a/b/c"}},
        {{}, {"t/a", "t/b/c"}, {}},
    };
    for (const Case& c : cases) {
        for (int helpers : {0, 3}) {
            SCOPED_TRACE(c.expected.empty() ? std::string("no pictures") : c.expected[0]);
            support::FakeSystem fake;
            for (const std::string& path : c.folders) folder(fake, path);
            for (const std::string& path : c.empty) folder(fake, path, false);
            EXPECT_EQ(walked(fake, fake.batchSystem(), {"t"}, {}, helpers), c.expected);
        }
    }
}

// Trees of odd names, some folders wide enough for helpers and one far wider than the folders
// read ahead: the list is every folder with a picture, sorted byte by byte.
TEST(TreeWalk, RandomTreesSortedByBytes) {
    const std::vector<std::string> parts = {"a", "b", " ", "-", ".", "0", "\x01", "\xc3\xa9", "ab"};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        support::FakeSystem fake;
        std::vector<std::string> pictures;
        // The root's folders, then each folder's: 30 at times, or a few.
        std::size_t wide = seed == 1 ? 1100 : 40;
        auto make = [&](auto& self, const std::string& path, int depth) -> void {
            bool picture = random() % 3 != 0;
            folder(fake, path, picture);
            if (picture) pictures.push_back(path);
            if (depth == 0) return;
            std::size_t count = depth == 2 ? wide : random() % 5 == 0 ? 30 : random() % 3;
            for (std::size_t i = 0; i < count; ++i) {
                std::string name = parts[random() % parts.size()] + parts[random() % parts.size()] +
                                   std::to_string(i % 7);
                self(self, path + "/" + name, depth - 1);
            }
        };
        make(make, "t", 2);
        // Names made twice are one folder.
        pictures = sorted(pictures);
        pictures.erase(std::unique(pictures.begin(), pictures.end()), pictures.end());
        EXPECT_EQ(walked(fake, fake.batchSystem(), {"t"}, {}, 4), pictures);
    }
}

TEST(TreeWalk, GivenNamesAmongTheFolders) {
    support::FakeSystem fake;
    for (const char* path : {"t/a", "t/a b", "t/b", "t/b/c"}) folder(fake, path);
    std::vector<std::string> given = {"u", "t/a x", "a", "t/a", "t/b/a", "t", "t/zz"};
    std::vector<std::string> expected = {"a",   "t",     "t/a",   "t/a",  "t/a b", "t/a x",
                                         "t/b", "t/b/a", "t/b/c", "t/zz", "u"};
    for (int helpers : {0, 2}) {
        EXPECT_EQ(walked(fake, fake.batchSystem(), {"t"}, given, helpers), expected);
    }
}

// Roots whose folders could come among another root's are walked whole first; the list is the
// same either way.
TEST(TreeRoots, RootsThatCanMixAreWalkedWholeFirst) {
    struct Case {
        std::vector<std::string> roots;
        std::vector<std::string> beside;
        std::vector<std::string> whole;
    };
    const Case cases[] = {
        {{"b", "a"}, {"a", "b"}, {}},
        {{"a", "a b"}, {"a"}, {"a b"}},
        {{"a/x", "a"}, {"a"}, {"a/x"}},
        {{"tree1", "tree10", "tree2"}, {"tree1", "tree10", "tree2"}, {}},
        {{"a//", "a"}, {"a"}, {"a"}},
        {{"/", "/x"}, {"/"}, {"/x"}},
        {{"a", "a b", "a0"}, {"a", "a0"}, {"a b"}},
    };
    support::FakeSystem fake;
    for (const char* path : {"a", "a b", "a/x", "a/x/y", "a0", "b", "tree1", "tree10", "tree2"}) {
        folder(fake, path);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roots[0] + " and " + c.roots[1]);
        std::vector<batch::TreeRoot> beside;
        std::vector<batch::TreeRoot> whole;
        batch::planRoots(fake.batchSystem(), c.roots, beside, whole);
        std::vector<std::string> named;
        for (const batch::TreeRoot& root : beside) named.push_back(root.name);
        EXPECT_EQ(named, c.beside);
        named.clear();
        for (const batch::TreeRoot& root : whole) named.push_back(root.name);
        EXPECT_EQ(named, c.whole);
        if (c.roots[0] == "/") continue;
        // Every root's folders, sorted, the same folder once for each root it lies under.
        std::vector<std::string> expected;
        for (const std::string& root : c.roots) {
            std::string name = root.substr(0, root.find_last_not_of('/') + 1);
            for (const auto& [path, file] : fake.files) {
                std::string at = path.substr(0, path.size() - std::string("/test.dat").size());
                if (at == name || at.rfind(name + "/", 0) == 0) expected.push_back(at);
            }
        }
        EXPECT_EQ(walked(fake, fake.batchSystem(), c.roots), sorted(expected));
    }
}

// The fake's tree calls, with one of them failing (EIO): the n-th of its kind on the path.
struct Failing {
    enum Kind : std::uint8_t { OPEN, CHILD, PARENT, READ };
    const batch::BatchSystem* fake;
    Kind kind;
    std::string path;
    int occurrence;
    std::atomic<int> seen{0};

    bool fails(Kind call, const std::string& at) {
        return call == kind && at == path && seen.fetch_add(1) + 1 == occurrence;
    }
    static Failing& of(void* context) { return *static_cast<Failing*>(context); }
};

constexpr CallResult FAILURE = {platform::CODE_GENERAL_FAILURE, EIO};

batch::BatchSystem failingTable(Failing& plan) {
    batch::BatchSystem table = *plan.fake;
    table.context = &plan;
    table.rootName = [](void* context, const char* root, std::string* name, char* separator) {
        const batch::BatchSystem& fake = *Failing::of(context).fake;
        fake.rootName(fake.context, root, name, separator);
    };
    table.openTree = [](void* context, const char* path, const TreeFolder* expected,
                        TreeFolder* folder) {
        Failing& failing = Failing::of(context);
        if (failing.fails(Failing::OPEN, path)) return FAILURE;
        return failing.fake->openTree(failing.fake->context, path, expected, folder);
    };
    table.openTreeChild = [](void* context, const TreeFolder* parent, const char* name,
                             const TreeFolder* expected, TreeFolder* child) {
        Failing& failing = Failing::of(context);
        if (failing.fails(Failing::CHILD, child->path)) return FAILURE;
        return failing.fake->openTreeChild(failing.fake->context, parent, name, expected, child);
    };
    table.openTreeParent = [](void* context, const TreeFolder* folder, const TreeFolder* expected,
                              TreeFolder* parent) {
        Failing& failing = Failing::of(context);
        if (failing.fails(Failing::PARENT, expected->path)) return FAILURE;
        return failing.fake->openTreeParent(failing.fake->context, folder, expected, parent);
    };
    table.readTree = [](void* context, TreeFolder* folder, batch::TreeListing* listing) {
        Failing& failing = Failing::of(context);
        if (failing.fails(Failing::READ, folder->path)) return FAILURE;
        return failing.fake->readTree(failing.fake->context, folder, listing);
    };
    table.closeTree = [](void* context, TreeFolder* folder) {
        const batch::BatchSystem& fake = *Failing::of(context).fake;
        fake.closeTree(fake.context, folder);
    };
    return table;
}

// A folder that cannot be opened or read is reported in its place, and what lies below it is
// not walked; one that cannot be gone into again, or come back up to, has its folders left
// reported in theirs.
TEST(TreeWalk, FoldersThatCannotBeReadInTheirPlaces) {
    struct Case {
        Failing::Kind kind;
        const char* path;
        int occurrence;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {Failing::OPEN, "t", 1, {"t: error 5"}},
        {Failing::READ, "t", 1, {"t: error 5"}},
        {Failing::CHILD, "t/b", 1, {"t/a", "t/a/x", "t/a/y", "t/b: error 5", "t/c"}},
        {Failing::READ, "t/b", 1, {"t/a", "t/a/x", "t/a/y", "t/b: error 5", "t/c"}},
        // Gone into a second time, after it was read.
        {Failing::CHILD,
         "t/a",
         2,
         {"t/a", "t/a/x: error 5", "t/a/y: error 5", "t/b", "t/b/z", "t/c"}},
        {Failing::PARENT, "t", 1, {"t/a", "t/a/x", "t/a/y", "t/b: error 5", "t/c: error 5"}},
        {Failing::PARENT, "t", 2, {"t/a", "t/a/x", "t/a/y", "t/b", "t/b/z", "t/c: error 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " call " + std::to_string(c.kind) + ", " +
                     std::to_string(c.occurrence));
        support::FakeSystem fake;
        for (const char* path : {"t/a", "t/a/x", "t/a/y", "t/b", "t/b/z", "t/c"})
            folder(fake, path);
        Failing failing{&fake.batchSystem(), c.kind, c.path, c.occurrence};
        EXPECT_EQ(walked(fake, failingTable(failing), {"t"}), c.expected);
    }
}

// Helpers that cannot open the wide folder by its path, or a folder of it, leave the walk
// whole: the folder that fails is reported in its place, as without them.
TEST(TreeWalk, HelpersThatFail) {
    support::FakeSystem fake;
    std::vector<std::string> all;
    for (int i = 0; i < 300; ++i) {
        all.push_back("t/" + std::to_string(1000 + i));
        folder(fake, all.back());
    }
    // The root is opened by the walk itself first, then by each helper.
    Failing opening{&fake.batchSystem(), Failing::OPEN, "t", 2};
    EXPECT_EQ(walked(fake, failingTable(opening), {"t"}, {}, 3), all);
    Failing child{&fake.batchSystem(), Failing::CHILD, "t/1150", 1};
    all[150] += ": error 5";
    EXPECT_EQ(walked(fake, failingTable(child), {"t"}, {}, 3), all);
}

// Broken off, the walk adds no folder more, of this root or a later one, but every given name,
// and leaves nothing open.
TEST(TreeWalk, BrokenOffWithTheGivenNamesAdded) {
    support::FakeSystem fake;
    for (int i = 0; i < 100; ++i) folder(fake, "t/" + std::to_string(1000 + i));
    folder(fake, "v");
    batch::FolderList given;
    for (const char* name : {"a", "t/1050", "u"}) given.add(name);
    batch::FolderList list;
    batch::TreeWalk walk(fake.batchSystem(), list, &given, {{"t", '/', "t"}, {"v", '/', "v"}},
                         true);
    struct Stopping {
        batch::TreeWalk* walk;
        batch::FolderList* list;
    } stopping{&walk, &list};
    walk.onFound(
        [](void* context) {
            auto& at = *static_cast<Stopping*>(context);
            if (at.list->size() == 4) at.walk->stop();
        },
        &stopping);
    {
        Helpers helping(walk, 2);
        walk.run();
    }
    EXPECT_EQ(namesOf(list),
              (std::vector<std::string>{"a", "t/1000", "t/1001", "t/1002", "t/1050", "u"}));
    EXPECT_FALSE(fake.handlesOpen());
}

}  // namespace
