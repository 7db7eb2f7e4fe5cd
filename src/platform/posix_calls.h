// The POSIX calls that the run's file services and the companions' table both make, written
// once: each makes its call again after a signal (platform::retried) and gives back errno, 0
// when done.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#include "platform/posix_retry.h"

namespace platform {

// A 32-bit system's plain calls fail with EOVERFLOW on a file system whose inode numbers need
// 64 bits; glibc has calls with 64-bit fields on every system.
#ifdef __GLIBC__
using PosixStatus = struct stat64;
inline int statusOf(int fd, PosixStatus* status) { return ::fstat64(fd, status); }
inline int statusAt(int folder, const char* name, PosixStatus* status, int flags) {
    return ::fstatat64(folder, name, status, flags);
}
#else
using PosixStatus = struct stat;
inline int statusOf(int fd, PosixStatus* status) { return ::fstat(fd, status); }
inline int statusAt(int folder, const char* name, PosixStatus* status, int flags) {
    return ::fstatat(folder, name, status, flags);
}
#endif

// The descriptor of the name in the folder (a descriptor, or AT_FDCWD): 0, or errno.
inline int openAt(int folder, const char* name, int flags, const std::atomic<bool>* stop, int* fd) {
    *fd = retried([&] { return ::openat(folder, name, flags | O_CLOEXEC, 0666); }, stop);
    return *fd < 0 ? errno : 0;
}

inline int statusOfHandle(int fd, PosixStatus* status) {
    return retried([&] { return statusOf(fd, status); }) == 0 ? 0 : errno;
}

// Opens an existing file in the folder for reading, with its status. A folder opens read-only on
// POSIX, but holds no bytes to read: it is refused with EISDIR. 0, or errno with nothing open
// (but a standard descriptor, which is never closed).
inline int openForReading(int folder, const char* name, const std::atomic<bool>* stop, int* fd,
                          PosixStatus* status) {
    if (int error = openAt(folder, name, O_RDONLY, stop, fd); error != 0) return error;
    int error = statusOfHandle(*fd, status);
    if (error == 0 && S_ISDIR(status->st_mode)) error = EISDIR;
    if (error != 0 && *fd > STDERR_FILENO) ::close(*fd);
    return error;
}

// What the name in the folder leads to, links followed: 0, or errno.
inline int statusFollowing(int folder, const char* name, PosixStatus* status) {
    return retried([&] { return statusAt(folder, name, status, 0); }) == 0 ? 0 : errno;
}

inline int readSomeOf(int fd, void* into, std::size_t capacity, const std::atomic<bool>* stop,
                      std::size_t* count) {
    ssize_t got = retried([&] { return ::read(fd, into, capacity); }, stop);
    if (got < 0) return errno;
    *count = static_cast<std::size_t>(got);
    return 0;
}

// An interrupted write that stored nothing is simply made again; one that stored part comes
// back as a short count.
inline int writeSomeTo(int fd, const void* from, std::size_t count, const std::atomic<bool>* stop,
                       std::size_t* written) {
    ssize_t put = retried([&] { return ::write(fd, from, count); }, stop);
    if (put < 0) return errno;
    *written = static_cast<std::size_t>(put);
    return 0;
}

// On Linux the descriptor is gone even when close reports EINTR, so that is no failure.
inline int closeDescriptor(int fd) { return ::close(fd) != 0 && errno != EINTR ? errno : 0; }

}  // namespace platform
