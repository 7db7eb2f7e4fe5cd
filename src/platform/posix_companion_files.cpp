// The companions' table over POSIX descriptors, its calls made as the run's file services make
// theirs (platform/posix_calls.h), in a folder of its own.
#include "platform/posix_companion_files.h"

#include <fcntl.h>
#include <sys/stat.h>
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
    PosixFiles& files = recordOf(context).files;
    if (files.folder >= 0) ::close(files.folder);
    files.folder = AT_FDCWD;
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

// The run's creation follows links, refuses the open picture (32), a folder, a file it may not
// write and a new name in a folder it may not write to, in that order.
CallResult creation(void* context, const char* name, bool* device) {
    const PosixFiles& files = recordOf(context).files;
    *device = false;
    PosixStatus status{};
    if (int error = statusFollowing(files.folder, name, &status); error != 0) {
        if (error != ENOENT) return posixFailure(error, true);
        if (::faccessat(files.folder, ".", W_OK | X_OK, AT_EACCESS) != 0) {
            return posixFailure(errno, true);
        }
        return {};
    }
    if (S_ISDIR(status.st_mode)) return posixFailure(EISDIR, true);
    if (files.pictureOpen && S_ISREG(status.st_mode) &&
        static_cast<std::uint64_t>(status.st_dev) == files.pictureDevice &&
        static_cast<std::uint64_t>(status.st_ino) == files.pictureInode) {
        return {CODE_FILE_IN_USE, ETXTBSY};
    }
    if (::faccessat(files.folder, name, W_OK, AT_EACCESS) != 0) return posixFailure(errno, true);
    *device = S_ISCHR(status.st_mode);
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
    *files = {record,     closedAtStart, enter,        leave,          searchable,  runFiles,
              inputFiles, status,        handleStatus, standardHandle, openReading, openWriting,
              read,       write,         close,        readStart,      creation,    errorWords};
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
