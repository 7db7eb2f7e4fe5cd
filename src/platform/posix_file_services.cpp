// File services over POSIX descriptors.
#include "platform/posix_file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_services.h"
#include "platform/posix_calls.h"
#include "platform/posix_error_codes.h"
#include "platform/program_codes.h"
#include "platform/system_services.h"

namespace platform {
namespace {

// Fills a table of plain functions that open, read, write and close files as POSIX descriptors,
// with a PosixFiles passed along as their context. Opening the input records its device and inode
// there, and creating the output compares its target with that record and the kept files before
// anything is truncated. The input must therefore be opened first for the comparison to cover it.
// Releasing a handle drops what was remembered about it. Results are 0 or a program code.
int descriptor(Handle handle) { return static_cast<int>(handle); }

// The process's standard input, output and error. The program never opens them by name, but a
// descriptor among them is never released.
bool isStandard(int fd) { return fd <= STDERR_FILENO; }

PosixFiles& filesOf(void* context) { return *static_cast<PosixFiles*>(context); }

int openExisting(void* context, const char* name, Handle* handle, bool* permanent) {
    PosixFiles& files = filesOf(context);
    // Cleared before the attempt, so that a failed opening leaves no earlier picture on record.
    files.pictureOpen = false;
    int fd = -1;
    PosixStatus status{};
    // A directory is no picture file: refused as access denied.
    if (int error = openForReading(files.folder, name, files.stop, &fd, &status); error != 0) {
        return posixErrorCode(error);
    }
    // Truncation destroys only a regular file's contents, so a pipe or terminal is not recorded
    // and may also be the output.
    if (S_ISREG(status.st_mode)) {
        files.pictureOpen = true;
        files.pictureHandle = fd;
        files.pictureDevice = static_cast<std::uint64_t>(status.st_dev);
        files.pictureInode = static_cast<std::uint64_t>(status.st_ino);
    }
    *handle = fd;
    *permanent = isStandard(fd);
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
    // With nothing to compare against, the look-up is skipped; resultKnown then stays false and
    // isDevice asks the system.
    if (files.pictureOpen || files.keptCount > 0) {
        PosixStatus status{};
        int error = statusFollowing(files.folder, name, &status);
        if (error == 0) {
            // Inode numbers repeat across file systems: inode 12 on device 1 is not inode 12 on
            // device 2, so both must match.
            if (files.pictureOpen && S_ISREG(status.st_mode) &&
                static_cast<std::uint64_t>(status.st_dev) == files.pictureDevice &&
                static_cast<std::uint64_t>(status.st_ino) == files.pictureInode) {
                return CODE_FILE_IN_USE;
            }
            for (int i = 0; i < files.keptCount; ++i) {
                if (static_cast<std::uint64_t>(status.st_dev) == files.keptFiles[i].device &&
                    static_cast<std::uint64_t>(status.st_ino) == files.keptFiles[i].file) {
                    return CODE_FILE_IN_USE;
                }
            }
            lookedUp = true;
            device = S_ISCHR(status.st_mode);
        } else {
            // Nothing there yet: the opening creates an ordinary file.
            lookedUp = error == ENOENT;
        }
    }
    int fd = -1;
    // O_TRUNC empties the file during this call, so the comparisons above have to come first.
    if (int error = openAt(files.folder, name, O_WRONLY | O_CREAT | O_TRUNC, files.stop, &fd);
        error != 0) {
        return posixErrorCode(error, true);
    }
    *handle = fd;
    *permanent = isStandard(fd);
    // After a look-up that failed with, say, EACCES, device is false only by default, so it must
    // not be remembered as an answer.
    files.resultKnown = lookedUp;
    files.resultHandle = *handle;
    files.resultIsDevice = device;
    return 0;
}

// A negative capacity would become a huge size_t in the cast. The count is set only on success.
int readSome(void* context, Handle handle, unsigned char* into, int capacity, int* count) {
    std::size_t got = 0;
    if (int error = readSomeOf(descriptor(handle), into, static_cast<std::size_t>(capacity),
                               filesOf(context).stop, &got);
        error != 0) {
        return posixErrorCode(error);
    }
    *count = static_cast<int>(got);
    return 0;
}

// Success may cover only part of the bytes: of 100 offered, written may say 60, and the caller
// goes on from there.
int writeOnce(void* context, Handle handle, const unsigned char* from, int count, int* written) {
    std::size_t put = 0;
    if (int error = writeSomeTo(descriptor(handle), from, static_cast<std::size_t>(count),
                                filesOf(context).stop, &put);
        error != 0) {
        return posixErrorCode(error);
    }
    *written = static_cast<int>(put);
    return 0;
}

int release(void* context, Handle handle) {
    PosixFiles& files = filesOf(context);
    // Forgotten even if closing fails: the system hands descriptor numbers out again, and a stale
    // record would describe another file.
    if (files.pictureOpen && files.pictureHandle == handle) files.pictureOpen = false;
    if (files.resultKnown && files.resultHandle == handle) files.resultKnown = false;
    int error = closeDescriptor(descriptor(handle));
    return error == 0 ? 0 : posixErrorCode(error);
}

int isDevice(void* context, Handle handle, bool* answer) {
    PosixFiles& files = filesOf(context);
    if (files.resultKnown && files.resultHandle == handle) {
        *answer = files.resultIsDevice;
        return 0;
    }
    PosixStatus status{};
    if (int error = statusOfHandle(descriptor(handle), &status); error != 0) {
        return posixErrorCode(error);
    }
    *answer = S_ISCHR(status.st_mode);
    return 0;
}

int bytesLeft(void* /*context*/, Handle handle, std::int64_t* left) {
    PosixStatus status{};
    if (int error = statusOfHandle(descriptor(handle), &status); error != 0) {
        return posixErrorCode(error);
    }
    *left = -1;
    if (!S_ISREG(status.st_mode)) return 0;
    // Moving by 0 only reports the offset. Size 1000 at offset 300 leaves 700; an offset of 1200
    // gives 0, not a negative count.
    off_t position = ::lseek(descriptor(handle), 0, SEEK_CUR);
    if (position < 0) return posixErrorCode(errno);
    *left = status.st_size > position ? static_cast<std::int64_t>(status.st_size - position) : 0;
    return 0;
}

// The entries are positional and must keep the order of the FileServices fields. The table holds
// the address of files, which must outlive it.
constexpr FileServices tableOver(PosixFiles& files) {
    return {&files,    openExisting, createOrTruncate, readSome,
            writeOnce, release,      isDevice,         bytesLeft};
}

}  // namespace

FileServices posixFileServices(PosixFiles& files) { return tableOver(files); }

FileServices systemFileServices(PosixFiles& files) { return tableOver(files); }

}  // namespace platform
