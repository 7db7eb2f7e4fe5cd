// The walk of the batch's trees in the list's order, helped by the waiting workers.
#include "batch/tree_walk.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <thread>
#include <utility>

namespace batch {
namespace {

// A folder with fewer folders than this in it is read by the walk alone: a helper must open
// the folder by its path first.
constexpr std::size_t OFFERED_FROM = 16;
// The folders of an offered folder read ahead of the walk at most.
constexpr std::size_t READ_AHEAD = 1024;
constexpr std::size_t NONE = static_cast<std::size_t>(-1);

bool endsWithSeparator(const std::string& path, char separator) {
    return !path.empty() && (path.back() == '/' || path.back() == separator);
}

std::string joined(const TreeFolder& folder, std::string_view name) {
    std::string path = folder.path;
    if (!endsWithSeparator(path, folder.separator)) path += folder.separator;
    path += name;
    return path;
}

// Whether the names under the folder named left in some folder (left, the separator, more) come
// before the name right that follows left in the same folder, byte by byte: "a b" and "a-b"
// come before "a/c", "a0" after it.
bool belowComesFirst(std::string_view left, char separator, std::string_view right) {
    if (right.size() <= left.size() || right.substr(0, left.size()) != left) return left < right;
    return static_cast<unsigned char>(separator) < static_cast<unsigned char>(right[left.size()]);
}

// The folders as read, sorted byte by byte: views of the names, which are sorted at half the
// cost of the strings themselves.
std::vector<std::string_view> sortedNames(const std::vector<std::string>& names) {
    std::vector<std::string_view> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

}  // namespace

void waitAMoment(int looks) {
    if (looks < 64) {
        std::this_thread::yield();
    } else {
        // A thread that has waited long (some 50 ms) looks less often.
        std::this_thread::sleep_for(std::chrono::microseconds(looks < 1024 ? 50 : 500));
    }
}

// One folder of a level as read: the opening's or the reading's error, whether it holds a
// picture, and the folders in it with its key, to go down into it when their turn comes.
struct TreeWalk::Slot {
    std::atomic<bool> done{false};
    int error = 0;
    bool holdsPicture = false;
    std::vector<std::string> folders;
    FileKey key{};
    bool keyed = false;

    void clear() {
        done.store(false, std::memory_order_relaxed);
        error = 0;
        holdsPicture = false;
        folders.clear();
        keyed = false;
    }
};

// A level whose folders helpers may read: each helper opens the level's folder by its path
// (the very one: its key is checked) and takes the next folder not taken, within READ_AHEAD
// of the walk; the walk takes the slots in turn and lets each go for the folder READ_AHEAD on.
struct TreeWalk::Offer {
    std::uint64_t number = 0;
    TreeFolder folder;  // no handle: its path and key
    const std::string_view* names = nullptr;
    std::size_t count = 0;
    std::size_t ring = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> limit{0};
    std::unique_ptr<Slot[]> slots;
    Offer* outer = nullptr;

    // The next folder not yet taken, or NONE.
    std::size_t take() {
        std::size_t at = next.load(std::memory_order_relaxed);
        for (;;) {
            if (at >= std::min(count, limit.load(std::memory_order_acquire))) return NONE;
            if (next.compare_exchange_weak(at, at + 1, std::memory_order_acq_rel)) return at;
        }
    }
};

// A folder down from a root, gone into: its folders sorted, the next to take in turn, and those
// read with folders in them whose names' turn has not come yet, the next on top.
struct TreeWalk::Level {
    struct Below {
        std::size_t child;
        std::vector<std::string> folders;
        FileKey key;
        bool keyed;
    };
    TreeFolder folder;  // its handle open while the walk is in it
    std::vector<std::string> owned;
    std::vector<std::string_view> names;  // of the owned names, sorted
    std::size_t next = 0;
    std::vector<Below> below;
    Slot alone;  // the folder read now, where no helper reads
    std::unique_ptr<Offer> offered;
    // Why the folder could not be opened again, coming back up: what is left of it is
    // reported with this.
    CallResult lost;
};

void planRoots(const BatchSystem& system, const std::vector<std::string>& given,
               std::vector<TreeRoot>& streamed, std::vector<TreeRoot>& whole) {
    std::vector<TreeRoot> roots;
    for (const std::string& root : given) {
        TreeRoot named{"", '/', root};
        system.rootName(system.context, root.c_str(), &named.name, &named.separator);
        roots.push_back(std::move(named));
    }
    std::stable_sort(roots.begin(), roots.end(),
                     [](const TreeRoot& a, const TreeRoot& b) { return a.name < b.name; });
    for (TreeRoot& root : roots) {
        // A root whose folders could come among those of the last root walked beside the runs:
        // that root's own name, one of its folders, or a name between its folders ("a b" among
        // "a/..."); any later root comes after all of them.
        bool among = false;
        if (!streamed.empty()) {
            const TreeRoot& last = streamed.back();
            std::string_view name(root.name);
            among =
                name.substr(0, last.name.size()) == last.name &&
                (name.size() == last.name.size() || endsWithSeparator(last.name, last.separator) ||
                 static_cast<unsigned char>(name[last.name.size()]) <=
                     static_cast<unsigned char>(last.separator));
        }
        (among ? whole : streamed).push_back(std::move(root));
    }
}

TreeWalk::TreeWalk(const BatchSystem& batchSystem, FolderList& folders, const FolderList* names,
                   std::vector<TreeRoot> walked, bool helpedBy)
    : system(batchSystem),
      list(folders),
      given(names),
      roots(std::move(walked)),
      helped(helpedBy) {}

TreeWalk::~TreeWalk() { leaveAll(); }

void TreeWalk::onFound(void (*call)(void*), void* context) {
    found = call;
    foundContext = context;
}

void TreeWalk::run() {
    for (const TreeRoot& root : roots) {
        if (stopped.load(std::memory_order_relaxed)) break;
        // Every folder of the root comes after its name.
        addGivenBefore(&root.name);
        walkRoot(root);
    }
    addGivenBefore(nullptr);
}

void TreeWalk::addGivenBefore(const std::string* path) {
    if (given == nullptr) return;
    for (; givenNext < given->size(); ++givenNext) {
        std::string_view name(given->name(givenNext), given->nameLength(givenNext));
        if (path != nullptr && name > std::string_view(*path)) return;
        list.add(name.data(), name.size(), given->error(givenNext));
        if (found != nullptr) found(foundContext);
    }
}

void TreeWalk::emit(const std::string& path, int error) {
    addGivenBefore(&path);
    list.add(path, error);
    if (found != nullptr) found(foundContext);
}

void TreeWalk::walkRoot(const TreeRoot& root) {
    auto level = std::make_unique<Level>();
    level->folder.path = root.name;
    level->folder.separator = root.separator;
    if (CallResult opened =
            system.openTree(system.context, root.given.c_str(), nullptr, &level->folder);
        opened.failed()) {
        emit(root.name, opened.error);
        return;
    }
    TreeListing listing;
    CallResult read = system.readTree(system.context, &level->folder, &listing);
    // A folder read only in part is reported, not taken for one without pictures.
    if (read.failed() || listing.holdsPicture) emit(root.name, read.error);
    if (listing.folders.empty()) {
        system.closeTree(system.context, &level->folder);
        return;
    }
    level->owned = std::move(listing.folders);
    level->names = sortedNames(level->owned);
    levels.push_back(std::move(level));
    offer(*levels.back());
    walkLevels();
}

void TreeWalk::walkLevels() {
    while (!levels.empty()) {
        if (stopped.load(std::memory_order_relaxed)) {
            leaveAll();
            return;
        }
        Level& level = *levels.back();
        bool allTaken = level.next == level.names.size();
        if (!level.below.empty() &&
            (allTaken || belowComesFirst(level.names[level.below.back().child],
                                         level.folder.separator, level.names[level.next]))) {
            goDown(level);
        } else if (!allTaken) {
            takeNext(level);
        } else {
            goUp();
        }
    }
}

void TreeWalk::readChild(const TreeFolder& parent, std::string_view name, Slot& slot) const {
    TreeFolder child;
    child.path = joined(parent, name);
    child.separator = parent.separator;
    if (CallResult opened =
            system.openTreeChild(system.context, &parent, name.data(), nullptr, &child);
        opened.failed()) {
        slot.error = opened.error;
        return;
    }
    TreeListing listing;
    CallResult read = system.readTree(system.context, &child, &listing);
    slot.error = read.failed() ? read.error : 0;
    slot.holdsPicture = listing.holdsPicture;
    slot.folders = std::move(listing.folders);
    slot.key = child.key;
    slot.keyed = child.keyed;
    system.closeTree(system.context, &child);
}

TreeWalk::Slot& TreeWalk::resultOf(Level& level, std::size_t child) {
    auto fill = [&](std::size_t index, Slot& slot) {
        if (level.lost.failed()) {
            slot.error = level.lost.error;
        } else {
            readChild(level.folder, level.names[index], slot);
        }
    };
    if (level.offered == nullptr) {
        level.alone.clear();
        fill(child, level.alone);
        return level.alone;
    }
    // The folder wanted is taken by now or is the next to take: until it is read, the walk
    // reads the next ones too.
    Offer& offered = *level.offered;
    Slot& wanted = offered.slots[child % offered.ring];
    for (int looks = 0; !wanted.done.load(std::memory_order_acquire);) {
        std::size_t taken = offered.take();
        if (taken == NONE) {
            waitAMoment(looks++);
            continue;
        }
        Slot& slot = offered.slots[taken % offered.ring];
        fill(taken, slot);
        slot.done.store(true, std::memory_order_release);
    }
    return wanted;
}

void TreeWalk::takeNext(Level& level) {
    std::size_t child = level.next++;
    Slot& slot = resultOf(level, child);
    // A folder read only in part is reported, and the folders read in it are still walked.
    if (slot.error != 0 || slot.holdsPicture) {
        emit(joined(level.folder, level.names[child]), slot.error);
    }
    if (!slot.folders.empty()) {
        level.below.push_back({child, std::move(slot.folders), slot.key, slot.keyed});
    }
    if (level.offered != nullptr) {
        slot.clear();
        // The slot is free for the folder READ_AHEAD on, from now on.
        level.offered->limit.store(child + 1 + level.offered->ring, std::memory_order_release);
    }
}

void TreeWalk::goDown(Level& level) {
    Level::Below down = std::move(level.below.back());
    level.below.pop_back();
    std::string_view name = level.names[down.child];
    auto inner = std::make_unique<Level>();
    inner->folder.path = joined(level.folder, name);
    inner->folder.separator = level.folder.separator;
    TreeFolder expected;
    expected.key = down.key;
    expected.keyed = down.keyed;
    CallResult opened = level.lost;
    if (!opened.failed()) {
        opened = system.openTreeChild(system.context, &level.folder, name.data(), &expected,
                                      &inner->folder);
    }
    inner->owned = std::move(down.folders);
    inner->names = sortedNames(inner->owned);
    if (opened.failed()) {
        // Its folders cannot be searched.
        for (std::string_view folder : inner->names)
            emit(joined(inner->folder, folder), opened.error);
        return;
    }
    // The walk holds the folder it is in and, for a moment, one folder in it.
    system.closeTree(system.context, &level.folder);
    levels.push_back(std::move(inner));
    offer(*levels.back());
}

void TreeWalk::goUp() {
    std::unique_ptr<Level> done = std::move(levels.back());
    levels.pop_back();
    withdraw(*done);
    if (!levels.empty()) {
        Level& outer = *levels.back();
        TreeFolder up;
        up.path = outer.folder.path;
        up.separator = outer.folder.separator;
        CallResult opened =
            system.openTreeParent(system.context, &done->folder, &outer.folder, &up);
        if (opened.failed()) {
            outer.lost = opened;
        } else {
            outer.folder = std::move(up);
        }
    }
    system.closeTree(system.context, &done->folder);
}

void TreeWalk::offer(Level& level) {
    if (!helped || level.names.size() < OFFERED_FROM) return;
    auto made = std::make_unique<Offer>();
    made->number = ++offersMade;
    made->folder.path = level.folder.path;
    made->folder.separator = level.folder.separator;
    made->folder.key = level.folder.key;
    made->folder.keyed = level.folder.keyed;
    made->names = level.names.data();
    made->count = level.names.size();
    made->ring = std::min(made->count, READ_AHEAD);
    made->limit.store(made->ring, std::memory_order_relaxed);
    made->slots = std::make_unique<Slot[]>(made->ring);
    made->outer = offers.load(std::memory_order_relaxed);
    level.offered = std::move(made);
    offers.store(level.offered.get(), std::memory_order_seq_cst);
}

void TreeWalk::withdraw(Level& level) {
    if (level.offered == nullptr) return;
    offers.store(level.offered->outer, std::memory_order_seq_cst);
    // A helper inside may still read one of its folders; none comes in any more.
    for (int looks = 0; inside.load(std::memory_order_seq_cst) != 0; ++looks) waitAMoment(looks);
    level.offered.reset();
}

void TreeWalk::leaveAll() {
    while (!levels.empty()) {
        withdraw(*levels.back());
        system.closeTree(system.context, &levels.back()->folder);
        levels.pop_back();
    }
}

bool TreeWalk::help(TreeHelper& helper) {
    // Counted inside before looking at the offers: an offer withdrawn from now on waits for this
    // helper to come out, and one withdrawn before is not seen.
    inside.fetch_add(1, std::memory_order_seq_cst);
    bool did = false;
    for (Offer* at = offers.load(std::memory_order_seq_cst); at != nullptr && !did;
         at = at->outer) {
        if (at->next.load(std::memory_order_relaxed) >=
            std::min(at->count, at->limit.load(std::memory_order_acquire))) {
            continue;
        }
        if (helper.offer != at->number) {
            release(helper);
            helper.offer = at->number;
            helper.folder = TreeFolder{};
            helper.folder.path = at->folder.path;
            helper.folder.separator = at->folder.separator;
            helper.open = !system
                               .openTree(system.context, helper.folder.path.c_str(), &at->folder,
                                         &helper.folder)
                               .failed();
        }
        if (!helper.open) continue;
        std::size_t child = at->take();
        if (child == NONE) continue;
        Slot& slot = at->slots[child % at->ring];
        readChild(helper.folder, at->names[child], slot);
        slot.done.store(true, std::memory_order_release);
        did = true;
    }
    inside.fetch_sub(1, std::memory_order_seq_cst);
    return did;
}

void TreeWalk::release(TreeHelper& helper) const {
    if (helper.open) system.closeTree(system.context, &helper.folder);
    helper.open = false;
    helper.offer = 0;
}

void walkWhole(const BatchSystem& system, const TreeRoot& root, FolderList& list) {
    TreeWalk walk(system, list, nullptr, {root}, false);
    walk.run();
}

}  // namespace batch
