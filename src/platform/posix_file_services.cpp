// File services over POSIX descriptors.
#include "platform/posix_file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_services.h"
#include "platform/posix_error_codes.h"
#include "platform/posix_retry.h"
#include "platform/program_codes.h"
#include "platform/system_services.h"

namespace platform {
namespace {

int descriptor(Handle handle) { return static_cast<int>(handle); }

// The process's standard input, output and error. The program never opens them by name, but a
// descriptor among them is never released.
bool isStandard(int fd) { return fd <= STDERR_FILENO; }

PosixFiles& filesOf(void* context) { return *static_cast<PosixFiles*>(context); }

int openDescriptor(const PosixFiles& files, const char* name, int flags, Handle* handle,
                   bool* permanent) {
    int fd =
        retried([&] { return ::openat(files.folder, name, flags | O_CLOEXEC, 0666); }, files.stop);
    if (fd < 0) return posixErrorCode(errno, (flags & O_CREAT) != 0);
    *handle = fd;
    *permanent = isStandard(fd);
    return 0;
}

int openExisting(void* context, const char* name, Handle* handle, bool* permanent) {
    PosixFiles& files = filesOf(context);
    files.pictureOpen = false;
    Handle opened = 0;
    bool standard = false;
    if (int code = openDescriptor(files, name, O_RDONLY, &opened, &standard); code != 0) {
        return code;
    }
    // A directory opens read-only on POSIX, but it is no picture file.
    struct stat status {};
    if (::fstat(descriptor(opened), &status) != 0 || S_ISDIR(status.st_mode)) {
        int code = S_ISDIR(status.st_mode) ? CODE_ACCESS_DENIED : posixErrorCode(errno);
        if (!standard) ::close(descriptor(opened));
        return code;
    }
    if (S_ISREG(status.st_mode)) {
        files.pictureOpen = true;
        files.pictureHandle = opened;
        files.pictureDevice = status.st_dev;
        files.pictureInode = status.st_ino;
    }
    *handle = opened;
    *permanent = standard;
    return 0;
}

int createOrTruncate(void* context, const char* name, Handle* handle, bool* permanent) {
    PosixFiles& files = filesOf(context);
    files.resultKnown = false;
    // A name that leads to the open picture itself (a link, or the same name twice) would
    // truncate it before it is read. Devices are shared freely; a name that cannot be looked up
    // is left to the opening, which tells why.
    bool lookedUp = false;
    bool device = false;
    if (files.pictureOpen || files.keptCount > 0) {
        struct stat status {};
        if (::fstatat(files.folder, name, &status, 0) == 0) {
            if (files.pictureOpen && S_ISREG(status.st_mode) &&
                status.st_dev == files.pictureDevice && status.st_ino == files.pictureInode) {
                return CODE_FILE_IN_USE;
            }
            for (int i = 0; i < files.keptCount; ++i) {
                if (status.st_dev == files.keptFiles[i].device &&
                    status.st_ino == files.keptFiles[i].inode) {
                    return CODE_FILE_IN_USE;
                }
            }
            lookedUp = true;
            device = S_ISCHR(status.st_mode);
        } else {
            // Nothing there yet: the opening creates an ordinary file.
            lookedUp = errno == ENOENT;
        }
    }
    if (int code = openDescriptor(files, name, O_WRONLY | O_CREAT | O_TRUNC, handle, permanent);
        code != 0) {
        return code;
    }
    files.resultKnown = lookedUp;
    files.resultHandle = *handle;
    files.resultIsDevice = device;
    return 0;
}

int readSome(void* context, Handle handle, unsigned char* into, int capacity, int* count) {
    ssize_t got =
        retried([&] { return ::read(descriptor(handle), into, static_cast<size_t>(capacity)); },
                filesOf(context).stop);
    if (got < 0) return posixErrorCode(errno);
    *count = static_cast<int>(got);
    return 0;
}

int writeOnce(void* context, Handle handle, const unsigned char* from, int count, int* written) {
    // An interrupted write that stored nothing is simply made again; one that stored part comes
    // back as a short count.
    ssize_t put =
        retried([&] { return ::write(descriptor(handle), from, static_cast<size_t>(count)); },
                filesOf(context).stop);
    if (put < 0) return posixErrorCode(errno);
    *written = static_cast<int>(put);
    return 0;
}

int release(void* context, Handle handle) {
    PosixFiles& files = filesOf(context);
    if (files.pictureOpen && files.pictureHandle == handle) files.pictureOpen = false;
    if (files.resultKnown && files.resultHandle == handle) files.resultKnown = false;
    // On Linux the descriptor is gone even when close reports EINTR, so that is no failure.
    if (::close(descriptor(handle)) != 0 && errno != EINTR) return posixErrorCode(errno);
    return 0;
}

int isDevice(void* context, Handle handle, bool* answer) {
    PosixFiles& files = filesOf(context);
    if (files.resultKnown && files.resultHandle == handle) {
        *answer = files.resultIsDevice;
        return 0;
    }
    struct stat status {};
    if (::fstat(descriptor(handle), &status) != 0) return posixErrorCode(errno);
    *answer = S_ISCHR(status.st_mode);
    return 0;
}

int bytesLeft(void* /*context*/, Handle handle, std::int64_t* left) {
    struct stat status {};
    if (::fstat(descriptor(handle), &status) != 0) return posixErrorCode(errno);
    *left = -1;
    if (!S_ISREG(status.st_mode)) return 0;
    off_t position = ::lseek(descriptor(handle), 0, SEEK_CUR);
    if (position < 0) return posixErrorCode(errno);
    *left = status.st_size > position ? static_cast<std::int64_t>(status.st_size - position) : 0;
    return 0;
}

constexpr FileServices tableOver(PosixFiles& files) {
    return {&files,    openExisting, createOrTruncate, readSome,
            writeOnce, release,      isDevice,         bytesLeft};
}

PosixFiles currentFolderFiles;
constinit const FileServices SYSTEM_FILE_SERVICES = tableOver(currentFolderFiles);

}  // namespace

FileServices posixFileServices(PosixFiles& files) { return tableOver(files); }

const FileServices& systemFileServices() { return SYSTEM_FILE_SERVICES; }

}  // namespace platform
