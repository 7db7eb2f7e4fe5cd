// figures-batch's system services over POSIX: each worker's companions' files with a folder
// descriptor of their own, the run's files opened relative to it with the program's own POSIX
// file services; the walk of a tree, the interrupt key and the threads.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>
#include <vector>

#include "batch/batch_system.h"
#include "batch/batch_threads.h"
#include "platform/break_slot.h"
#include "platform/companion_files.h"
#include "platform/posix_calls.h"
#include "platform/posix_companion_files.h"
#include "platform/posix_error_codes.h"
#include "run/program_run.h"

namespace batch {
namespace {

using platform::retried;

// A 32-bit system's plain calls fail with EOVERFLOW on a file system whose folder offsets need
// 64 bits; glibc has calls with 64-bit fields on every system.
#ifdef __GLIBC__
using Entry = struct dirent64;
const Entry* nextEntry(DIR* folder) { return ::readdir64(folder); }
#else
using Entry = struct dirent;
const Entry* nextEntry(DIR* folder) { return ::readdir(folder); }
#endif

bool isDirectory(int folder, const Entry* entry) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_UNKNOWN) return false;
    platform::PosixStatus status{};
    return platform::statusAt(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(status.st_mode);
}

// Reads the folder open as fd, which stays open: whether it holds test.dat, and the names of
// the folders in it. 0, or the error that stopped the reading (some names may be read).
int readFolder(int fd, bool& holdsPicture, std::vector<std::string>& below) {
    holdsPicture = false;
    below.clear();
    int reading = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (reading < 0) return errno;
    DIR* folder = ::fdopendir(reading);
    if (folder == nullptr) {
        int error = errno;
        ::close(reading);
        return error;
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const Entry* entry = nextEntry(folder);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (std::strcmp(name, program::PICTURE_NAME) == 0) holdsPicture = true;
        if (isDirectory(fd, entry)) below.emplace_back(name);
    }
    ::closedir(folder);
    return error;
}

bool keyOf(int fd, FileKey& key) {
    platform::PosixStatus status{};
    if (platform::statusOf(fd, &status) != 0) return false;
    key = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    return true;
}

// One folder of the way down from the root: its key, its folders not yet walked and where its
// name ends in the path.
struct Level {
    FileKey key;
    std::vector<std::string> below;
    std::size_t next;
    std::size_t length;
};

constexpr int WALK_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The tree walked with the folder in hand and, for a moment, one folder in it open: a folder
// is opened by its name in its parent, and the way back up is its "..", checked to be the
// parent met on the way down (else the parent is opened again by its path, in pieces). The
// names still to walk are kept on the heap, so no call nests and no descriptor is held per
// level. Every folder that could not be searched is added with its error.
void walkFrom(int rootFd, std::string& path, FolderList& list) {
    std::vector<Level> levels;
    bool holdsPicture = false;
    std::vector<std::string> below;
    // The folder open as fd, called path, read and added; true when it has folders to walk.
    auto visit = [&](int fd) {
        int error = readFolder(fd, holdsPicture, below);
        if (error != 0) {
            // A folder read only in part is reported, not taken for one without pictures.
            list.add(path, error);
        } else if (holdsPicture) {
            list.add(path);
        }
        return !below.empty();
    };
    int current = rootFd;
    if (!visit(current)) {
        ::close(current);
        return;
    }
    FileKey rootKey{};
    if (!keyOf(current, rootKey)) {
        list.add(path, errno);
        ::close(current);
        return;
    }
    levels.push_back({rootKey, std::exchange(below, {}), 0, path.size()});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next < level.below.size()) {
            const std::string& name = level.below[level.next++];
            path.resize(level.length);
            if (path.empty() || path.back() != '/') path += '/';
            path += name;
            int child = ::openat(current, name.c_str(), WALK_FLAGS | O_NOFOLLOW);
            if (child < 0) {
                list.add(path, errno);
                continue;
            }
            // A folder without folders is read and closed, its parent still in hand.
            FileKey key{};
            if (!visit(child)) {
                ::close(child);
                continue;
            }
            if (!keyOf(child, key)) {
                list.add(path, errno);
                ::close(child);
                continue;
            }
            ::close(current);
            current = child;
            levels.push_back({key, std::exchange(below, {}), 0, path.size()});
            continue;
        }
        levels.pop_back();
        if (levels.empty()) break;
        // Back up to the parent, the very one met on the way down.
        Level& parent = levels.back();
        path.resize(parent.length);
        int up = current >= 0 ? ::openat(current, "..", WALK_FLAGS) : -1;
        FileKey key{};
        if (up >= 0 && (!keyOf(up, key) || !(key == parent.key))) {
            ::close(up);
            up = -1;
        }
        if (up < 0) up = platform::openInPieces(AT_FDCWD, path.c_str(), WALK_FLAGS);
        if (up >= 0 && (!keyOf(up, key) || !(key == parent.key))) {
            ::close(up);
            up = -1;
            errno = ESTALE;
        }
        if (current >= 0) ::close(current);
        current = up;
        if (current < 0) {
            // The parent cannot be reached again: the folders left in it are not searched.
            int error = errno;
            std::size_t length = path.size();
            for (; parent.next < parent.below.size(); ++parent.next) {
                path.resize(length);
                if (path.empty() || path.back() != '/') path += '/';
                path += parent.below[parent.next];
                list.add(path, error);
            }
            path.resize(length);
        }
    }
    if (current >= 0) ::close(current);
}

void onSignal(int /*signal*/) {
    int saved = errno;
    platform::breakSlot().run();
    errno = saved;
}

// The signal that wakes one worker from a call that waits, and does nothing else: a run is
// also stopped for its time alone, while the batch goes on.
constexpr int WAKE_SIGNAL = SIGURG;
void onWake(int /*signal*/) {}

CallResult openAccess(void* /*context*/, const std::atomic<bool>* stop, const FileKey* kept,
                      int keptCount, platform::CompanionFiles* access, bool* keptByFiles) {
    return platform::openCompanionFiles({stop, kept, keptCount}, access, keptByFiles);
}

void closeAccess(void* /*context*/, platform::CompanionFiles* access) {
    platform::closeCompanionFiles(access);
}

void walkTree(void* /*context*/, const char* root, FolderList* list) {
    // The root's names are those of "root" and "root/" alike.
    std::string path = root;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    int fd = platform::openInPieces(AT_FDCWD, root, WALK_FLAGS);
    if (fd < 0) {
        list->add(path, errno);
        return;
    }
    walkFrom(fd, path, *list);
}

bool isTerminal(void* /*context*/, int stream) { return ::isatty(stream) == 1; }

unsigned usableCores(void* /*context*/) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    long all = ::sysconf(_SC_NPROCESSORS_ONLN);
    return all > 0 ? static_cast<unsigned>(all) : 1;
}

std::size_t descriptorsLeft(void* /*context*/) {
    struct rlimit limit {};
    // A limit this high leaves room for every worker that may be asked for.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= 65536) return 0;
    // The descriptors open now: the standard three and whatever the caller left open. One poll
    // asks after a thousand numbers at once (a closed one comes back POLLNVAL), where asking
    // one number at a time cost a short batch a sixth of its time under a high limit.
    constexpr rlim_t AT_ONCE = 1024;
    pollfd asked[AT_ONCE];
    std::size_t open = 0;
    for (rlim_t first = 0; first < limit.rlim_cur; first += AT_ONCE) {
        rlim_t count = limit.rlim_cur - first < AT_ONCE ? limit.rlim_cur - first : AT_ONCE;
        for (rlim_t at = 0; at < count; ++at) asked[at] = {static_cast<int>(first + at), 0, 0};
        int answered = retried([&] { return ::poll(asked, static_cast<nfds_t>(count), 0); });
        for (rlim_t at = 0; at < count; ++at) {
            bool isOpen = answered >= 0 ? (asked[at].revents & POLLNVAL) == 0
                                        : ::fcntl(asked[at].fd, F_GETFD) >= 0;
            if (isOpen) ++open;
        }
    }
    return limit.rlim_cur > open ? static_cast<std::size_t>(limit.rlim_cur - open) : 1;
}

// ThreadSanitizer takes the descriptors of all threads for one table, and would report a
// number reused in two tables as a race: under it the workers share the table.
#if defined(__SANITIZE_THREAD__)
#define FIGURES_SHARED_DESCRIPTORS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FIGURES_SHARED_DESCRIPTORS 1
#endif
#endif

bool ownDescriptors(void* /*context*/) {
#if defined(__linux__) && !defined(FIGURES_SHARED_DESCRIPTORS)
    // Refused where the system forbids it (a seccomp filter, an old kernel): the thread then
    // shares the process's table, as it would have.
    return ::unshare(CLONE_FILES) == 0;
#else
    return false;
#endif
}

void catchBreak(void* /*context*/, void (*onBreak)(void*), void* breakContext) {
    platform::breakSlot().set(onBreak, breakContext);
    // Let go, the key goes on running the handler, which now runs nothing.
    if (onBreak == nullptr) return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    // No SA_RESTART: a run blocked on a pipe is to return from the call and reach its check.
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = onWake;
    ::sigaction(WAKE_SIGNAL, &action, nullptr);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, WAKE_SIGNAL);
    ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

CallResult startThread(void* /*context*/, void (*body)(void*), void* argument, void** thread) {
    int error = startThreadOf(body, argument, thread, ENOMEM);
    return error == 0 ? CallResult{} : platform::posixFailure(error);
}

void joinThread(void* /*context*/, void* thread) { joinThreadOf(thread); }

void wakeThread(void* /*context*/, void* thread) {
    ::pthread_kill(*static_cast<pthread_t*>(thread), WAKE_SIGNAL);
}

// A name is bytes, as main has them.
void arguments(void* /*context*/, int argc, char** argv, std::vector<std::string>* words) {
    words->assign(argv, argv + argc);
}

const BatchSystem POSIX_BATCH = {
    nullptr,        openAccess, closeAccess, walkTree,   isTerminal, usableCores, descriptorsLeft,
    ownDescriptors, catchBreak, startThread, joinThread, wakeThread, arguments};

}  // namespace

const BatchSystem& systemBatch() { return POSIX_BATCH; }

}  // namespace batch
