// figures-batch's system services over POSIX: each worker's companions' files with a folder
// descriptor of their own, the run's files opened relative to it with the program's own POSIX
// file services; the folders of a tree, the interrupt key and the threads.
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

constexpr int WALK_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool isDirectory(int folder, const char* name, unsigned char type) {
    if (type == DT_DIR) return true;
    if (type != DT_UNKNOWN) return false;
    platform::PosixStatus status{};
    return platform::statusAt(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(status.st_mode);
}

// One name of a folder read: whether it is the picture, or a folder to walk.
void listed(int folder, const char* name, unsigned char type, TreeListing& listing) {
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
    if (std::strcmp(name, program::PICTURE_NAME) == 0) listing.holdsPicture = true;
    if (isDirectory(folder, name, type)) listing.folders.emplace_back(name);
}

#ifdef __GLIBC__
// The names straight from the system, a buffer at a time: no second descriptor, no reader of
// the C library's. 0, or the error that stopped the reading.
int readNames(int folder, TreeListing& listing) {
    alignas(struct dirent64) char buffer[32768];
    for (;;) {
        ssize_t got = retried([&] { return ::getdents64(folder, buffer, sizeof buffer); });
        if (got < 0) return errno;
        if (got == 0) return 0;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            listed(folder, entry->d_name, entry->d_type, listing);
        }
    }
}
#else
// The C library's reader, over a second descriptor: it closes the one it is given.
int readNames(int folder, TreeListing& listing) {
    int reading = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (reading < 0) return errno;
    DIR* names = ::fdopendir(reading);
    if (names == nullptr) {
        int error = errno;
        ::close(reading);
        return error;
    }
    int error = 0;
    for (;;) {
        errno = 0;
        const struct dirent* entry = ::readdir(names);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        listed(folder, entry->d_name, entry->d_type, listing);
    }
    ::closedir(names);
    return error;
}
#endif

int keyOf(int fd, FileKey& key) {
    platform::PosixStatus status{};
    if (platform::statusOf(fd, &status) != 0) return errno;
    key = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    return 0;
}

// The folder just opened as fd, checked to be the one expected where a key is expected.
CallResult opened(int fd, const TreeFolder* expected, TreeFolder* folder) {
    if (fd < 0) return platform::posixFailure(errno);
    if (expected != nullptr && expected->keyed) {
        FileKey key{};
        int error = keyOf(fd, key);
        if (error == 0 && !(key == expected->key)) error = ESTALE;
        if (error != 0) {
            ::close(fd);
            return platform::posixFailure(error);
        }
        folder->key = key;
        folder->keyed = true;
    }
    folder->handle = fd;
    return {};
}

void rootName(void* /*context*/, const char* root, std::string* name, char* separator) {
    // The root's names are those of "root" and "root/" alike.
    *name = root;
    while (name->size() > 1 && name->back() == '/') name->pop_back();
    *separator = '/';
}

CallResult openTree(void* /*context*/, const char* path, const TreeFolder* expected,
                    TreeFolder* folder) {
    return opened(retried([&] { return platform::openInPieces(AT_FDCWD, path, WALK_FLAGS); }),
                  expected, folder);
}

CallResult openTreeChild(void* /*context*/, const TreeFolder* parent, const char* name,
                         const TreeFolder* expected, TreeFolder* child) {
    int fd = static_cast<int>(parent->handle);
    return opened(retried([&] { return ::openat(fd, name, WALK_FLAGS | O_NOFOLLOW); }), expected,
                  child);
}

// Back up through "..", checked to be the folder met on the way down, else by its path, in
// pieces; so no descriptor is held per level, however deep the tree.
CallResult openTreeParent(void* /*context*/, const TreeFolder* folder, const TreeFolder* expected,
                          TreeFolder* parent) {
    if (folder->handle >= 0) {
        int fd = static_cast<int>(folder->handle);
        if (!opened(retried([&] { return ::openat(fd, "..", WALK_FLAGS); }), expected, parent)
                 .failed()) {
            return {};
        }
    }
    return openTree(nullptr, expected->path.c_str(), expected, parent);
}

CallResult readTree(void* /*context*/, TreeFolder* folder, TreeListing* listing) {
    int fd = static_cast<int>(folder->handle);
    int error = readNames(fd, *listing);
    // A folder with folders in it is known by its key, to come back to it.
    if (error == 0 && !listing->folders.empty()) {
        error = keyOf(fd, folder->key);
        folder->keyed = error == 0;
        if (error != 0) listing->folders.clear();
    }
    return error == 0 ? CallResult{} : platform::posixFailure(error);
}

void closeTree(void* /*context*/, TreeFolder* folder) {
    if (folder->handle >= 0) ::close(static_cast<int>(folder->handle));
    folder->handle = -1;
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

#ifdef __GLIBC__
// The descriptors open now as the system lists them, the one reading the list left out; false
// where it cannot (no /proc, as in a small chroot).
bool listedDescriptors(std::size_t& open) {
    int fd = retried([] { return ::openat(AT_FDCWD, "/proc/self/fd", WALK_FLAGS); });
    if (fd < 0) return false;
    std::size_t names = 0;
    alignas(struct dirent64) char buffer[4096];
    for (;;) {
        ssize_t got = retried([&] { return ::getdents64(fd, buffer, sizeof buffer); });
        if (got <= 0) {
            ::close(fd);
            if (got < 0) return false;
            break;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            names += entry->d_name[0] != '.';
        }
    }
    open = names > 0 ? names - 1 : 0;
    return true;
}
#else
bool listedDescriptors(std::size_t& /*open*/) { return false; }
#endif

// The descriptors open now, the standard three and whatever the caller left open: one poll
// asks after a thousand numbers at once (a closed one comes back POLLNVAL), where asking one
// number at a time cost a short batch a sixth of its time under a high limit.
std::size_t polledDescriptors(rlim_t limit) {
    constexpr rlim_t AT_ONCE = 1024;
    pollfd asked[AT_ONCE];
    std::size_t open = 0;
    for (rlim_t first = 0; first < limit; first += AT_ONCE) {
        rlim_t count = limit - first < AT_ONCE ? limit - first : AT_ONCE;
        for (rlim_t at = 0; at < count; ++at) asked[at] = {static_cast<int>(first + at), 0, 0};
        int answered = retried([&] { return ::poll(asked, static_cast<nfds_t>(count), 0); });
        for (rlim_t at = 0; at < count; ++at) {
            bool isOpen = answered >= 0 ? (asked[at].revents & POLLNVAL) == 0
                                        : ::fcntl(asked[at].fd, F_GETFD) >= 0;
            if (isOpen) ++open;
        }
    }
    return open;
}

std::size_t descriptorsLeft(void* /*context*/) {
    struct rlimit limit {};
    // A limit this high leaves room for every worker that may be asked for.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= 65536) return 0;
    // The system's list of them costs a few calls at any limit, where polling every number
    // took a quarter of a millisecond under a limit of 20,000.
    std::size_t open = 0;
    if (!listedDescriptors(open)) open = polledDescriptors(limit.rlim_cur);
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
    nullptr,        openAccess, closeAccess, rootName,   openTree,    openTreeChild,
    openTreeParent, readTree,   closeTree,   isTerminal, usableCores, descriptorsLeft,
    ownDescriptors, catchBreak, startThread, joinThread, wakeThread,  arguments};

}  // namespace

const BatchSystem& systemBatch() { return POSIX_BATCH; }

}  // namespace batch
