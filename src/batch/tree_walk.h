// The folders of the batch's trees, found beside the runs. The walk adds each folder to the
// list as soon as everything before it in the sorted list is known, so that the workers run the
// first folders while the rest are still being found; the list stays in its order (whole names
// byte by byte: "a", "a b", "a-b", "a.x", "a/c"), since the walk takes the folders of each folder
// sorted and goes down into one when its names' turn comes. Workers waiting for a folder help
// it: they read folders of a wide folder, each in a slot, and the walk takes the slots in
// order. The walk holds two folders open at most, and so does each helper.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_system.h"
#include "batch/folder_list.h"

namespace batch {

// A root of a walk: its name as the report gives it, the folders' separator, and the root as
// given, which is opened.
struct TreeRoot {
    std::string name;
    char separator;
    std::string given;
};

// The roots, named as the system names them and sorted, in two: those walked beside the runs,
// none of whose folders can come between another one's in the sorted list (no name starts with
// another's), and the rest, walked whole before the batch starts.
void planRoots(const BatchSystem& system, const std::vector<std::string>& given,
               std::vector<TreeRoot>& streamed, std::vector<TreeRoot>& whole);

// What a helping thread holds: the wide folder whose folders it reads, open in its own name.
struct TreeHelper {
    TreeFolder folder;
    std::uint64_t offer = 0;  // which one; 0: none
    bool open = false;
};

class TreeWalk {
public:
    // Adds the folders under the roots to the list of folders, and, with names (sorted), those
    // in their places among them; helpedBy: waiting threads may read folders for it.
    TreeWalk(const BatchSystem& batchSystem, FolderList& folders, const FolderList* names,
             std::vector<TreeRoot> walked, bool helpedBy);
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;
    ~TreeWalk();

    // Called on the walk's thread after each name added.
    void onFound(void (*call)(void* context), void* context);

    // The walk, on one thread: every root in turn, then the given names left.
    void run();
    // Breaks the walk off at its next folder; the given names are still added. Safe from any
    // thread.
    void stop() { stopped.store(true, std::memory_order_relaxed); }

    // On a waiting thread: reads one folder for the walk, if there is one to read; true when
    // it did. release lets the helper's folder go, before its thread runs a folder of its own.
    bool help(TreeHelper& helper);
    void release(TreeHelper& helper) const;

    struct Slot;
    struct Offer;
    struct Level;

private:
    void walkRoot(const TreeRoot& root);
    void walkLevels();
    void emit(const std::string& path, int error);
    void addGivenBefore(const std::string* path);
    void readChild(const TreeFolder& parent, std::string_view name, Slot& slot) const;
    Slot& resultOf(Level& level, std::size_t child);
    void takeNext(Level& level);
    void goDown(Level& level);
    void goUp();
    void offer(Level& level);
    void withdraw(Level& level);
    void leaveAll();

    const BatchSystem& system;
    FolderList& list;
    const FolderList* given;
    std::size_t givenNext = 0;
    std::vector<TreeRoot> roots;
    bool helped;
    std::vector<std::unique_ptr<Level>> levels;
    void (*found)(void*) = nullptr;
    void* foundContext = nullptr;
    std::atomic<bool> stopped{false};
    // The levels open to helpers, innermost first, and the helpers looking at them now: an
    // offer is let go only once none is inside.
    std::atomic<Offer*> offers{nullptr};
    std::atomic<int> inside{0};
    std::uint64_t offersMade = 0;
};

// The folders under the root, added to the list in sorted order by the calling thread alone.
void walkWhole(const BatchSystem& system, const TreeRoot& root, FolderList& list);

// A short wait for another thread of the batch, the looks-th in a row: a yield at first, then
// a sleep, longer once it has waited long.
void waitAMoment(int looks);

}  // namespace batch
