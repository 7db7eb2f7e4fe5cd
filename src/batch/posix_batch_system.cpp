// figures-batch's system services over POSIX: folders entered as descriptors, the run's files
// opened relative to them with the program's own POSIX file services.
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
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "batch/batch_system.h"
#include "batch/batch_threads.h"
#include "platform/posix_error_codes.h"
#include "platform/posix_file_services.h"
#include "platform/program_codes.h"

namespace batch {
namespace {

// A folder is opened only to name files in it: search permission is what entering it takes,
// as for a process that changes into it.
#ifdef O_PATH
constexpr int FOLDER_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// A 32-bit system's plain calls fail with EOVERFLOW on a file system whose inode numbers or
// folder offsets need 64 bits; glibc has calls with 64-bit fields on every system.
#ifdef __GLIBC__
using Entry = struct dirent64;
using Status = struct stat64;
const Entry* nextEntry(DIR* folder) { return ::readdir64(folder); }
int statusOf(int fd, Status* status) { return ::fstat64(fd, status); }
int statusAt(int folder, const char* name, Status* status) {
    return ::fstatat64(folder, name, status, AT_SYMLINK_NOFOLLOW);
}
int statusFollowing(int folder, const char* name, Status* status) {
    return ::fstatat64(folder, name, status, 0);
}
#else
using Entry = struct dirent;
using Status = struct stat;
const Entry* nextEntry(DIR* folder) { return ::readdir(folder); }
int statusOf(int fd, Status* status) { return ::fstat(fd, status); }
int statusAt(int folder, const char* name, Status* status) {
    return ::fstatat(folder, name, status, AT_SYMLINK_NOFOLLOW);
}
int statusFollowing(int folder, const char* name, Status* status) {
    return ::fstatat(folder, name, status, 0);
}
#endif

// One worker's folder access: the folder entered, as a descriptor that the run's file services
// name their files relative to.
struct PosixAccess {
    platform::PosixFiles state;
    platform::FileServices services{};
    platform::PosixFileIdentity kept[2] = {};
};

// A path no longer than this is opened in one call; PATH_MAX is the system's bound.
constexpr std::size_t PIECE = 2048;

// Opens the path relative to the folder at, however long: a path longer than a call takes is
// opened a piece (whole names, up to PIECE bytes) at a time, each piece in the folder the one
// before it led to, with no more than two descriptors open at once.
int openInPieces(int at, const char* path, int flags) {
    std::size_t length = std::strlen(path);
    if (length < PIECE) return ::openat(at, path, flags);
    std::string piece;
    int folder = at;
    std::size_t start = 0;
    while (length - start >= PIECE) {
        // The last slash within the piece's bound ends it; a name longer than that is left to
        // the system to refuse.
        std::size_t end = start + PIECE - 1;
        while (end > start && path[end] != '/') --end;
        if (end == start) break;
        piece.assign(path + start, end - start);
        if (piece.empty()) piece = "/";
        int next = ::openat(folder, piece.c_str(), FOLDER_FLAGS);
        int error = errno;
        if (folder != at) ::close(folder);
        if (next < 0) {
            errno = error;
            return -1;
        }
        folder = next;
        start = end + 1;
    }
    int fd = ::openat(folder, path + start, flags);
    int error = errno;
    if (folder != at) ::close(folder);
    errno = error;
    return fd;
}

PosixAccess& accessOf(void* context) { return *static_cast<PosixAccess*>(context); }

void closeFolder(PosixAccess& access) {
    if (access.state.folder >= 0) ::close(access.state.folder);
    access.state.folder = -1;
}

int enter(void* context, const char* name, FolderKey* key) {
    PosixAccess& access = accessOf(context);
    closeFolder(access);
    int fd;
    do {
        fd = openInPieces(AT_FDCWD, name, FOLDER_FLAGS);
    } while (fd < 0 && errno == EINTR && !access.state.stop->load());
    if (fd < 0) return errno;
    Status status{};
    if (statusOf(fd, &status) != 0) {
        int error = errno;
        ::close(fd);
        return error;
    }
    *key = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    access.state.folder = fd;
    return 0;
}

const platform::FileServices* filesIn(void* context) { return &accessOf(context).services; }

int statusIn(void* context, const char* name, FolderKey* key) {
    Status status{};
    int failed = statusFollowing(accessOf(context).state.folder, name, &status);
    if (failed != 0) return errno;
    *key = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    return 0;
}

bool isFolderIn(void* context, const char* name) {
    Status status{};
    int failed = statusFollowing(accessOf(context).state.folder, name, &status);
    return failed == 0 && S_ISDIR(status.st_mode);
}

bool searchable(void* context) {
    // Any name looked up in the folder needs the right to search it.
    int fd = ::openat(accessOf(context).state.folder, ".", FOLDER_FLAGS);
    if (fd < 0) return errno != EACCES;
    ::close(fd);
    return true;
}

void leave(void* context) { closeFolder(accessOf(context)); }

void unreadable(ExistingFile& file, int error) {
    file.kind = ExistingFile::Kind::UNREADABLE;
    file.error = error;
}

// The run's creation follows links, refuses the open picture (32), a folder, a file it may not
// write and a new name in a folder it may not write to, in that order.
int creationCode(void* context, const char* name, bool* device) {
    const platform::PosixFiles& state = accessOf(context).state;
    *device = false;
    Status status{};
    if (statusFollowing(state.folder, name, &status) != 0) {
        if (errno != ENOENT) return platform::posixErrorCode(errno, true);
        if (::faccessat(state.folder, ".", W_OK | X_OK, AT_EACCESS) != 0) {
            return platform::posixErrorCode(errno, true);
        }
        return 0;
    }
    if (S_ISDIR(status.st_mode)) return platform::posixErrorCode(EISDIR, true);
    if (state.pictureOpen && S_ISREG(status.st_mode) && status.st_dev == state.pictureDevice &&
        status.st_ino == state.pictureInode) {
        return platform::CODE_FILE_IN_USE;
    }
    if (::faccessat(state.folder, name, W_OK, AT_EACCESS) != 0) {
        return platform::posixErrorCode(errno, true);
    }
    *device = S_ISCHR(status.st_mode);
    return 0;
}

void readExisting(void* context, const char* name, ExistingFile* into) {
    const platform::PosixFiles& state = accessOf(context).state;
    ExistingFile& file = *into;
    file.kind = ExistingFile::Kind::NONE;
    file.length = 0;
    file.longer = false;
    // Only a regular file is opened: opening a device or a pipe may do something.
    Status status{};
    if (statusFollowing(state.folder, name, &status) != 0) {
        if (errno != ENOENT) unreadable(file, errno);
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        file.kind = ExistingFile::Kind::OTHER;
        return;
    }
    int fd;
    do {
        fd = ::openat(state.folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        unreadable(file, errno);
        return;
    }
    file.kind = ExistingFile::Kind::REGULAR;
    unsigned char block[sizeof file.bytes + 1];
    std::size_t have = 0;
    while (have < sizeof block) {
        ssize_t got = ::read(fd, block + have, sizeof block - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            unreadable(file, errno);
            break;
        }
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (file.kind != ExistingFile::Kind::REGULAR) return;
    file.longer = have > sizeof file.bytes;
    file.length = static_cast<int>(file.longer ? sizeof file.bytes : have);
    std::memcpy(file.bytes, block, static_cast<std::size_t>(file.length));
}

EntryKind entryKind(void* context, const char* name) {
    Status status{};
    if (statusFollowing(accessOf(context).state.folder, name, &status) != 0) {
        return EntryKind::NONE;
    }
    if (S_ISREG(status.st_mode)) return EntryKind::REGULAR;
    return S_ISDIR(status.st_mode) ? EntryKind::FOLDER : EntryKind::OTHER;
}

bool isDirectory(int folder, const Entry* entry) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_UNKNOWN) return false;
    Status status{};
    return statusAt(folder, entry->d_name, &status) == 0 && S_ISDIR(status.st_mode);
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
        if (std::strcmp(name, "test.dat") == 0) holdsPicture = true;
        if (isDirectory(fd, entry)) below.emplace_back(name);
    }
    ::closedir(folder);
    return error;
}

bool keyOf(int fd, FolderKey& key) {
    Status status{};
    if (statusOf(fd, &status) != 0) return false;
    key = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    return true;
}

// One folder of the way down from the root: its key, its folders not yet walked and where its
// name ends in the path.
struct Level {
    FolderKey key;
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
    FolderKey rootKey{};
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
            FolderKey key{};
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
        FolderKey key{};
        if (up >= 0 && (!keyOf(up, key) || !(key == parent.key))) {
            ::close(up);
            up = -1;
        }
        if (up < 0) up = openInPieces(AT_FDCWD, path.c_str(), WALK_FLAGS);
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

// The GNU strerror_r gives its words back, the other one writes them into the buffer; only
// one of these is called.
[[maybe_unused]] const char* wordsOf(const char* words, int /*error*/, char* /*buffer*/,
                                     std::size_t /*size*/) {
    return words;
}
[[maybe_unused]] const char* wordsOf(int failed, int error, char* buffer, std::size_t size) {
    if (failed != 0) (void)std::snprintf(buffer, size, "error %d", error);
    return buffer;
}

// Set once, before the handler is in place.
std::atomic<void (*)()> breakHandler{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free);

void onSignal(int /*signal*/) {
    int saved = errno;
    void (*handler)() = breakHandler.load();
    if (handler != nullptr) handler();
    errno = saved;
}

// The signal that wakes one worker from a call that waits, and does nothing else: a run is
// also stopped for its time alone, while the batch goes on.
constexpr int WAKE_SIGNAL = SIGURG;
void onWake(int /*signal*/) {}

int openAccess(void* /*context*/, const std::atomic<bool>* stop, const FolderKey* kept,
               int keptCount, FolderAccess* access) {
    auto* made = new (std::nothrow) PosixAccess;
    if (made == nullptr) return ENOMEM;
    made->state.folder = -1;
    made->state.stop = stop;
    // The run's own look-up of the result's name before creating it tells these apart too, so
    // that guarding them costs no further call.
    int count = keptCount < 2 ? keptCount : 2;
    for (int i = 0; i < count; ++i) {
        made->kept[i] = {static_cast<dev_t>(kept[i].device), static_cast<ino_t>(kept[i].inode)};
    }
    made->state.keptFiles = made->kept;
    made->state.keptCount = count;
    made->services = platform::posixFileServices(made->state);
    *access = {
        made,       enter,        filesIn,      statusIn, searchable, leave, count == keptCount,
        isFolderIn, creationCode, readExisting, entryKind};
    return 0;
}

void closeAccess(void* /*context*/, FolderAccess* access) {
    auto* made = static_cast<PosixAccess*>(access->context);
    if (made == nullptr) return;
    closeFolder(*made);
    delete made;
    access->context = nullptr;
}

const char* reason(void* /*context*/, int error, char* buffer, std::size_t size) {
    return wordsOf(::strerror_r(error, buffer, size), error, buffer, size);
}

int readWholeFile(void* /*context*/, const char* name, std::string* into, std::size_t limit) {
    bool standard = std::strcmp(name, "-") == 0;
    int fd = standard ? STDIN_FILENO : ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    char block[65536];
    for (;;) {
        ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        into->append(block, static_cast<std::size_t>(got));
        if (into->size() > limit) break;
    }
    if (!standard) ::close(fd);
    return error;
}

void walkTree(void* /*context*/, const char* root, FolderList* list) {
    // The root's names are those of "root" and "root/" alike.
    std::string path = root;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    int fd = openInPieces(AT_FDCWD, root, WALK_FLAGS);
    if (fd < 0) {
        list->add(path, errno);
        return;
    }
    walkFrom(fd, path, *list);
}

int writeSome(void* /*context*/, int stream, const char* bytes, std::size_t count,
              std::size_t* written) {
    ssize_t put = ::write(stream, bytes, count);
    if (put < 0) return errno;
    if (put == 0) return EIO;
    *written = static_cast<std::size_t>(put);
    return 0;
}

bool isTerminal(void* /*context*/, int stream) { return ::isatty(stream) == 1; }

int streamKey(void* /*context*/, int stream, FolderKey* key) {
    Status status{};
    if (statusOf(stream, &status) != 0) return errno;
    // A device that keeps nothing written to it (the null device) is no report to protect.
    if (S_ISCHR(status.st_mode) && ::isatty(stream) != 1) return ENODEV;
    *key = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    return 0;
}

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
        int answered;
        do {
            answered = ::poll(asked, static_cast<nfds_t>(count), 0);
        } while (answered < 0 && errno == EINTR);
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

void catchBreak(void* /*context*/, void (*onBreak)()) {
    breakHandler.store(onBreak);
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

int startThread(void* /*context*/, void (*body)(void*), void* argument, void** thread) {
    return startThreadOf(body, argument, thread, ENOMEM);
}

void joinThread(void* /*context*/, void* thread) { joinThreadOf(thread); }

void wakeThread(void* /*context*/, void* thread) {
    ::pthread_kill(*static_cast<pthread_t*>(thread), WAKE_SIGNAL);
}

// A name is bytes, as main has them.
void arguments(void* /*context*/, int argc, char** argv, std::vector<std::string>* words) {
    words->assign(argv, argv + argc);
}

const BatchSystem POSIX_BATCH = {nullptr,     openAccess,      closeAccess,    readWholeFile,
                                 walkTree,    writeSome,       isTerminal,     streamKey,
                                 reason,      EACCES,          EINTR,          EBADF,
                                 usableCores, descriptorsLeft, ownDescriptors, catchBreak,
                                 startThread, joinThread,      wakeThread,     arguments};

}  // namespace

const BatchSystem& systemBatch() { return POSIX_BATCH; }

}  // namespace batch
