// The companions' table over POSIX descriptors, its calls made as the run's file services make
// theirs (platform/posix_calls.h), in a folder of its own.
#include "platform/posix_companion_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/companion_files.h"
#include "platform/posix_calls.h"
#include "platform/posix_error_codes.h"
#include "platform/posix_file_services.h"
#include "platform/process_services.h"
#include "platform/program_codes.h"

namespace platform {
namespace {

// One table's record: the run's files over the folder entered (the folder and what the run
// has open), the same with the picture from standard input, and the standard streams the
// caller left closed.
struct PosixCompanion {
    PosixFiles files;
    FileServices runFiles{};
    FileServices inputFiles{};
    FileKey kept[2] = {};
    unsigned closed = 0;
    // The folder the names are taken in, as entering it found it (or, for the current folder,
    // as first asked).
    PosixStatus folderStatus{};
    bool folderKnown = false;
};

PosixCompanion& recordOf(void* context) { return *static_cast<PosixCompanion*>(context); }

int descriptor(Handle handle) { return static_cast<int>(handle); }

FileStatus fileStatus(const PosixStatus& status) {
    FileKind kind = S_ISREG(status.st_mode)   ? FileKind::REGULAR
                    : S_ISDIR(status.st_mode) ? FileKind::FOLDER
                    : S_ISCHR(status.st_mode) ? FileKind::DEVICE
                                              : FileKind::OTHER;
    return {kind,
            {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)},
            true,
            true};
}

void closedAtStart(void* context, unsigned closed) {
    PosixCompanion& record = recordOf(context);
    record.closed = closed;
    record.files.inputClosed = (closed & closedStream(STDIN_FILENO)) != 0;
}

void leave(void* context) {
    PosixCompanion& record = recordOf(context);
    PosixFiles& files = record.files;
    if (files.folder >= 0) ::close(files.folder);
    files.folder = AT_FDCWD;
    record.folderKnown = false;
}

CallResult enter(void* context, const char* name, FileStatus* folder) {
    PosixCompanion& record = recordOf(context);
    leave(context);
    int fd = retried([&] { return openInPieces(AT_FDCWD, name, FOLDER_FLAGS); }, record.files.stop);
    if (fd < 0) return posixFailure(errno);
    PosixStatus status{};
    if (int error = statusOfHandle(fd, &status); error != 0) {
        ::close(fd);
        return posixFailure(error);
    }
    *folder = fileStatus(status);
    record.files.folder = fd;
    record.folderStatus = status;
    record.folderKnown = true;
    return {};
}

CallResult searchable(void* context) {
    // Any name looked up in the folder needs the right to search it.
    int fd = retried([&] { return ::openat(recordOf(context).files.folder, ".", FOLDER_FLAGS); });
    if (fd < 0) return errno == EACCES ? posixFailure(errno) : CallResult{};
    ::close(fd);
    return {};
}

const FileServices* runFiles(void* context) { return &recordOf(context).runFiles; }

const FileServices* inputFiles(void* context) { return &recordOf(context).inputFiles; }

CallResult status(void* context, const char* name, FileStatus* found) {
    PosixStatus status{};
    int error = statusFollowing(recordOf(context).files.folder, name, &status);
    if (error == ENOENT || error == ENOTDIR) {
        *found = FileStatus{};
        return {};
    }
    if (error != 0) return posixFailure(error);
    *found = fileStatus(status);
    return {};
}

CallResult handleStatus(void* /*context*/, Handle handle, FileStatus* found) {
    PosixStatus status{};
    if (int error = statusOfHandle(descriptor(handle), &status); error != 0) {
        return posixFailure(error);
    }
    *found = fileStatus(status);
    return {};
}

CallResult standardHandle(void* context, int stream, Handle* handle) {
    if ((recordOf(context).closed & closedStream(stream)) != 0) return posixFailure(EBADF);
    *handle = stream;
    return {};
}

CallResult openReading(void* context, const char* name, Handle* handle) {
    const PosixFiles& files = recordOf(context).files;
    int fd = -1;
    PosixStatus status{};
    if (int error = openForReading(files.folder, name, files.stop, &fd, &status); error != 0) {
        return posixFailure(error);
    }
    *handle = fd;
    return {};
}

CallResult openWriting(void* context, const char* name, Handle* handle) {
    const PosixFiles& files = recordOf(context).files;
    int fd = -1;
    if (int error = openAt(files.folder, name, O_WRONLY, files.stop, &fd); error != 0) {
        return posixFailure(error);
    }
    *handle = fd;
    return {};
}

CallResult read(void* context, Handle handle, void* into, std::size_t capacity,
                std::size_t* count) {
    int error = readSomeOf(descriptor(handle), into, capacity, recordOf(context).files.stop, count);
    return error == 0 ? CallResult{} : posixFailure(error);
}

CallResult write(void* context, Handle handle, const void* from, std::size_t count,
                 std::size_t* written) {
    int error = writeSomeTo(descriptor(handle), from, count, recordOf(context).files.stop, written);
    if (error == 0 && *written == 0 && count > 0) error = EIO;
    return error == 0 ? CallResult{} : posixFailure(error);
}

CallResult close(void* /*context*/, Handle handle) {
    int error = closeDescriptor(descriptor(handle));
    return error == 0 ? CallResult{} : posixFailure(error);
}

CallResult readStart(void* context, const char* name, FileStart* start) {
    const PosixFiles& files = recordOf(context).files;
    *start = FileStart{};
    PosixStatus status{};
    if (int error = statusFollowing(files.folder, name, &status); error != 0) {
        return error == ENOENT ? CallResult{} : posixFailure(error);
    }
    start->kind = fileStatus(status).kind;
    if (start->kind != FileKind::REGULAR) return {};
    // Should it have become a pipe since, opening it waits for nothing.
    int fd = -1;
    if (int error = openAt(files.folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY, nullptr, &fd);
        error != 0) {
        return posixFailure(error);
    }
    unsigned char block[sizeof start->bytes + 1];
    std::size_t have = 0;
    int error = 0;
    while (have < sizeof block && error == 0) {
        std::size_t got = 0;
        error = readSomeOf(fd, block + have, sizeof block - have, nullptr, &got);
        if (got == 0) break;
        have += got;
    }
    ::close(fd);
    if (error != 0) return posixFailure(error);
    start->longer = have > sizeof start->bytes;
    start->length = static_cast<int>(start->longer ? sizeof start->bytes : have);
    std::memcpy(start->bytes, block, static_cast<std::size_t>(start->length));
    return {};
}

// The file where a name's links lead, followed by hand: the folder the last link's target lies
// in, held open when it is another than the table's, and the target's name there.
struct Place {
    int folder = AT_FDCWD;
    bool own = false;
    std::string name;
    bool throughShared = false;  // a link followed lies in a sticky folder
    bool found = false;          // the name at the end is there (and no link)
    Place() = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place() { release(); }
    void release() {
        if (own) ::close(folder);
        own = false;
    }
};

// The links the system follows in one name at most.
constexpr int MOST_LINKS = 40;

bool isSticky(const PosixStatus& folder) { return (folder.st_mode & S_ISVTX) != 0; }

// Moves the place to the folder of path (from base, or from the root when it begins with a
// slash), opened as the system would reach it: 0, or errno. A name that ends in a slash is a
// folder to the system, which makes no file there.
int moveTo(Place* place, const std::string& path, const std::atomic<bool>* stop) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        place->name = path;
        return 0;
    }
    std::string way = slash == 0 ? std::string("/") : path.substr(0, slash);
    int base = path[0] == '/' ? AT_FDCWD : place->folder;
    int next = retried([&] { return openInPieces(base, way.c_str(), FOLDER_FLAGS); }, stop);
    if (next < 0) return errno;
    place->release();
    place->folder = next;
    place->own = true;
    place->name = path.substr(slash + 1);
    return place->name.empty() ? EISDIR : 0;
}

// Follows the links from name in folder, as an opening would: 0, or errno as it would meet it.
// A folder on the way is opened by the system, which applies its protections itself; only the
// links whose targets are read here escape them, so whether any lies in a sticky folder is kept.
int followLinks(int folder, const char* name, const std::atomic<bool>* stop, Place* place) {
    place->folder = folder;
    if (int error = moveTo(place, name, stop); error != 0) return error;
    for (int hop = 0; hop <= MOST_LINKS; ++hop) {
        PosixStatus status{};
        const char* at = place->name.c_str();
        if (retried([&] { return statusAt(place->folder, at, &status, AT_SYMLINK_NOFOLLOW); }) !=
            0) {
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(status.st_mode)) {
            place->found = true;
            return 0;
        }
        if (hop == MOST_LINKS) return ELOOP;
        PosixStatus holder{};
        if (retried([&] { return statusAt(place->folder, ".", &holder, 0); }) != 0) return errno;
        if (isSticky(holder)) place->throughShared = true;
        char target[4096];
        ssize_t length =
            retried([&] { return ::readlinkat(place->folder, at, target, sizeof target); });
        if (length < 0) return errno;
        if (static_cast<std::size_t>(length) == sizeof target) return ENAMETOOLONG;
        if (int error = moveTo(place, std::string(target, static_cast<std::size_t>(length)), stop);
            error != 0) {
            return error;
        }
    }
    return ELOOP;
}

bool sameFile(const PosixStatus& status, std::uint64_t device, std::uint64_t file) {
    return static_cast<std::uint64_t>(status.st_dev) == device &&
           static_cast<std::uint64_t>(status.st_ino) == file;
}

// The run's own refusal before it opens anything: a name that leads to the picture it holds open
// or to one of the host's kept files is a file in use.
bool inUse(const PosixFiles& files, const PosixStatus& status) {
    if (files.pictureOpen && S_ISREG(status.st_mode) &&
        sameFile(status, files.pictureDevice, files.pictureInode)) {
        return true;
    }
    for (int i = 0; i < files.keptCount; ++i) {
        if (sameFile(status, files.keptFiles[i].device, files.keptFiles[i].file)) return true;
    }
    return false;
}

// An unnamed file in the folder, made as the run's opening would make the file there: 0, or
// errno. One the file system cannot make is told apart.
int unnamedFileIn(int folder, const std::atomic<bool>* stop, int* fd, bool* unsupported) {
    *unsupported = false;
#ifdef O_TMPFILE
    int error = openAt(folder, ".", O_TMPFILE | O_WRONLY, stop, fd);
    // Without unnamed files a system opens the folder itself, or refuses the flag.
    *unsupported = error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
    return error;
#else
    (void)folder;
    (void)stop;
    *fd = -1;
    *unsupported = true;
    return EOPNOTSUPP;
#endif
}

// Where a write of the result line fits without asking: the room left to the user, in bytes,
// is far beyond a line's block. Below it the line is tried on an unnamed file.
constexpr std::uint64_t ROOM_FOR_SURE = std::uint64_t{1} << 20;

bool roomForSure(int fd) {
    struct statvfs room {};
    if (retried([&] { return ::fstatvfs(fd, &room); }) != 0) return false;
    return static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize >= ROOM_FOR_SURE;
}

// A new file, made as an unnamed one in the folder where the opening would make it.
CallResult probeNewFile(const PosixFiles& files, int folder, CreationProbe* probe) {
    int fd = -1;
    bool unsupported = false;
    if (int error = unnamedFileIn(folder, files.stop, &fd, &unsupported); error != 0) {
        if (unsupported) {
            probe->untold = Untold::NO_UNNAMED_FILE;
            return {};
        }
        return posixFailure(error, true);
    }
    probe->spare = true;
    probe->spareHandle = fd;
    return {};
}

// The folder the names are taken in: 0, or errno.
int folderOf(PosixCompanion& record, PosixStatus* status) {
    if (!record.folderKnown) {
        if (retried([&] { return statusAt(record.files.folder, ".", &record.folderStatus, 0); }) !=
            0) {
            return errno;
        }
        record.folderKnown = true;
    }
    *status = record.folderStatus;
    return 0;
}

// An existing regular file, opened for writing without truncating it (never waiting, never a
// terminal of the process's), in place's folder. Writing it needs room only when the file
// system has little.
CallResult probeExistingFile(PosixCompanion& record, const char* name, const Place& place,
                             const PosixStatus& status, CreationProbe* probe) {
    const PosixFiles& files = record.files;
    int fd = -1;
    if (int error = openAt(files.folder, name, O_WRONLY | O_NOCTTY | O_NONBLOCK, files.stop, &fd);
        error != 0) {
        return posixFailure(error, true);
    }
    // Creating over another user's file in a sticky folder the system may refuse, where opening
    // it for writing alone passes.
    PosixStatus holder{};
    int looked =
        place.folder == files.folder
            ? folderOf(record, &holder)
            : (retried([&] { return statusAt(place.folder, ".", &holder, 0); }) == 0 ? 0 : errno);
    if (looked == 0 && isSticky(holder) && status.st_uid != ::geteuid() &&
        status.st_uid != holder.st_uid) {
        probe->untold = Untold::SHARED_FOLDER;
    }
    bool enough = roomForSure(fd);
    ::close(fd);
    if (enough || probe->untold != Untold::NOTHING) return {};
    probe->freesBlocks = status.st_blocks > 0;
    int spare = -1;
    bool unsupported = false;
    PosixStatus made{};
    if (unnamedFileIn(place.folder, files.stop, &spare, &unsupported) != 0 ||
        statusOfHandle(spare, &made) != 0 || made.st_dev != status.st_dev) {
        if (spare >= 0) ::close(spare);
        probe->untold = Untold::FULL;
        return {};
    }
    probe->spare = true;
    probe->spareHandle = spare;
    return {};
}

// The null device's number, looked up once.
bool isNullDevice(const PosixStatus& status) {
    static const dev_t nullDevice = [] {
        PosixStatus null{};
        return statusFollowing(AT_FDCWD, "/dev/null", &null) == 0 && S_ISCHR(null.st_mode)
                   ? null.st_rdev
                   : dev_t{0};
    }();
    return S_ISCHR(status.st_mode) && nullDevice != 0 && status.st_rdev == nullDevice;
}

CallResult probeCreation(void* context, const char* name, CreationProbe* probe) {
    PosixCompanion& record = recordOf(context);
    const PosixFiles& files = record.files;
    *probe = CreationProbe{};
    PosixStatus status{};
    // Most names are no link and name no folder: the one look then tells what the opening
    // would meet, in the table's folder.
    bool inFolder = std::strchr(name, '/') == nullptr;
    Place place;
    place.folder = files.folder;
    place.name = name;
    if (retried([&] { return statusAt(files.folder, name, &status, AT_SYMLINK_NOFOLLOW); }) != 0) {
        if (errno != ENOENT) return posixFailure(errno, true);
        if (!inFolder) {
            if (int followed = followLinks(files.folder, name, files.stop, &place); followed != 0) {
                return posixFailure(followed, true);
            }
        }
        return probeNewFile(files, place.folder, probe);
    }
    if (S_ISLNK(status.st_mode)) {
        int error = statusFollowing(files.folder, name, &status);
        if (error == 0 && inUse(files, status)) return {CODE_FILE_IN_USE, ETXTBSY};
        if (error != 0 && error != ENOENT) return posixFailure(error, true);
        if (int followed = followLinks(files.folder, name, files.stop, &place); followed != 0) {
            return posixFailure(followed, true);
        }
        if (error == ENOENT) {
            // The opening would follow the links and make their target.
            if (place.throughShared) {
                probe->untold = Untold::SHARED_FOLDER;
                return {};
            }
            if (place.found) {
                // Made meanwhile: only the opening tells what it is now.
                probe->untold = Untold::LINK;
                return {};
            }
            return probeNewFile(files, place.folder, probe);
        }
    } else if (inUse(files, status)) {
        return {CODE_FILE_IN_USE, ETXTBSY};
    } else if (!inFolder && S_ISREG(status.st_mode)) {
        if (int followed = followLinks(files.folder, name, files.stop, &place); followed != 0) {
            return posixFailure(followed, true);
        }
    }
    if (S_ISDIR(status.st_mode)) return posixFailure(EISDIR, true);
    probe->kind = fileStatus(status).kind;
    if (S_ISREG(status.st_mode)) return probeExistingFile(record, name, place, status, probe);
    // Opening a FIFO, a socket or a device may do something: the system's access check alone.
    if (::faccessat(files.folder, name, W_OK, AT_EACCESS) != 0) return posixFailure(errno, true);
    probe->nullDevice = isNullDevice(status);
    if (!probe->nullDevice) {
        probe->untold = S_ISFIFO(status.st_mode)   ? Untold::FIFO
                        : S_ISSOCK(status.st_mode) ? Untold::SOCKET
                                                   : Untold::DEVICE;
    }
    return {};
}

CallResult probeWrite(void* context, CreationProbe* probe, const void* from, std::size_t count,
                      std::size_t* written) {
    *written = count;
    if (!probe->spare || probe->untold != Untold::NOTHING) return {};
    int error = writeSomeTo(descriptor(probe->spareHandle), from, count,
                            recordOf(context).files.stop, written);
    if ((error == ENOSPC || error == EDQUOT) && probe->freesBlocks) {
        probe->untold = Untold::FULL;
        *written = count;
        return {};
    }
    return error == 0 ? CallResult{} : posixFailure(error);
}

CallResult probeEnd(void* /*context*/, CreationProbe* probe) {
    if (!probe->spare) return {};
    probe->spare = false;
    int error = closeDescriptor(descriptor(probe->spareHandle));
    return error == 0 ? CallResult{} : posixFailure(error);
}

CallResult identity(void* context, const char* name, FileIdentity* found) {
    PosixCompanion& record = recordOf(context);
    const PosixFiles& files = record.files;
    *found = FileIdentity{};
    PosixStatus status{};
    PosixStatus folder{};
    // Most names are no link and name no folder: the one look then tells, and the place is the
    // folder entered.
    bool there =
        retried([&] { return statusAt(files.folder, name, &status, AT_SYMLINK_NOFOLLOW); }) == 0;
    if (!there && errno != ENOENT) return {};
    bool link = there && S_ISLNK(status.st_mode);
    if (link) there = statusFollowing(files.folder, name, &status) == 0;
    if (there) {
        found->kind = fileStatus(status).kind;
        found->key = fileStatus(status).key;
    }
    if (!link && std::strchr(name, '/') == nullptr) {
        if (folderOf(record, &folder) != 0) return {};
        found->known = true;
        found->folder = fileStatus(folder).key;
        found->name = nameHash(name);
        return {};
    }
    Place place;
    if (followLinks(files.folder, name, files.stop, &place) != 0 ||
        retried([&] { return statusAt(place.folder, ".", &folder, 0); }) != 0) {
        return {};
    }
    found->known = true;
    found->folder = fileStatus(folder).key;
    found->name = nameHash(place.name.c_str());
    return {};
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

const char* errorWords(void* /*context*/, int error, char* buffer, std::size_t size) {
    return wordsOf(::strerror_r(error, buffer, size), error, buffer, size);
}

// The picture from standard input; one that the caller left closed stays closed to the run,
// though the null device now holds its number.
int openStandardInput(void* context, const char* /*name*/, Handle* handle, bool* permanent) {
    if (static_cast<PosixFiles*>(context)->inputClosed) return posixErrorCode(EBADF);
    PosixStatus status{};
    if (int error = statusOfHandle(STDIN_FILENO, &status); error != 0) {
        return posixErrorCode(error);
    }
    if (S_ISDIR(status.st_mode)) return CODE_ACCESS_DENIED;
    *handle = STDIN_FILENO;
    *permanent = true;
    return 0;
}

}  // namespace

// A path no longer than this is opened in one call; PATH_MAX is the system's bound.
constexpr std::size_t PATH_PIECE = 2048;

int openInPieces(int at, const char* path, int flags) {
    std::size_t length = std::strlen(path);
    if (length < PATH_PIECE) return ::openat(at, path, flags);
    std::string piece;
    int folder = at;
    std::size_t start = 0;
    while (length - start >= PATH_PIECE) {
        // The last slash within the piece's bound ends it; a name longer than that is left to
        // the system to refuse.
        std::size_t end = start + PATH_PIECE - 1;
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

CallResult openCompanionFiles(const CompanionStart& start, CompanionFiles* files,
                              bool* keptByFiles) {
    auto* record = new (std::nothrow) PosixCompanion;
    if (record == nullptr) return posixFailure(ENOMEM);
    record->files.stop = start.stop;
    // The run's own look-up of the result's name before creating it tells these apart too, so
    // that guarding them costs no further call.
    int count = start.keptCount < 2 ? start.keptCount : 2;
    for (int i = 0; i < count; ++i) record->kept[i] = start.kept[i];
    record->files.keptFiles = record->kept;
    record->files.keptCount = count;
    record->runFiles = posixFileServices(record->files);
    record->inputFiles = record->runFiles;
    record->inputFiles.openExisting = openStandardInput;
    *files = {record,     closedAtStart, enter,        leave,          searchable,    runFiles,
              inputFiles, status,        handleStatus, standardHandle, openReading,   openWriting,
              read,       write,         close,        readStart,      probeCreation, probeWrite,
              probeEnd,   identity,      errorWords};
    if (keptByFiles != nullptr) *keptByFiles = count == start.keptCount;
    return {};
}

void closeCompanionFiles(CompanionFiles* files) {
    if (files->context == nullptr) return;
    leave(files->context);
    delete static_cast<PosixCompanion*>(files->context);
    files->context = nullptr;
}

}  // namespace platform
