// figures-explain's system calls on POSIX: each function of the table makes one call, or the
// few that one question needs, and gives back its result; the command above it does the rest.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "explain/explain_system.h"
#include "platform/posix_error_codes.h"
#include "platform/posix_retry.h"

namespace explain {
namespace {

using platform::retried;

CallResult failure() { return platform::posixFailure(errno); }

bool terminalTakesColours(void* /*context*/) { return ::isatty(STDOUT_FILENO) == 1; }

// Whether a file of the program's may be given the group: its own, or one it belongs to.
bool mayTakeGroup(gid_t group) {
    if (group == ::getegid()) return true;
    gid_t groups[256];
    int count = ::getgroups(256, groups);
    return std::find(groups, groups + std::max(count, 0), group) != groups + std::max(count, 0);
}

CallResult findTarget(void* /*context*/, const char* name, DrawingTarget* target) {
    // Through a link the file it leads to is replaced, and the link stays.
    char resolved[PATH_MAX];
    target->path = ::realpath(name, resolved) != nullptr ? resolved : name;
    struct stat status {};
    if (retried([&] { return ::stat(target->path.c_str(), &status); }) != 0) {
        if (errno != ENOENT) return failure();
        mode_t mask = ::umask(0);
        ::umask(mask);
        target->exists = false;
        target->replaceable = true;
        target->mode = 0666 & ~mask;
        return {};
    }
    target->exists = true;
    target->ordinary = S_ISREG(status.st_mode);
    target->mode = status.st_mode & 07777;
    if (target->ordinary && retried([&] { return ::access(target->path.c_str(), W_OK); }) != 0) {
        return failure();
    }
    // A new file is the program's: root gives it the old one's owner and group, another user
    // can give it only a group of its own. A file it cannot hand on so, or one with other names
    // (which would go on naming the old file), is written in place.
    bool root = ::geteuid() == 0;
    bool handedOn = root || (status.st_uid == ::geteuid() && mayTakeGroup(status.st_gid));
    target->replaceable = target->ordinary && status.st_nlink == 1 && handedOn;
    target->keepOwner = target->replaceable;
    target->owner = status.st_uid;
    target->group = status.st_gid;
    return {};
}

CallResult createBeside(void* /*context*/, const char* path, platform::Handle* handle,
                        std::string* temporary) {
    std::string target = path;
    std::size_t slash = target.rfind('/');
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    // A failed try may have changed the template: each try starts from it again.
    int fd = retried([&] {
        *temporary = target.substr(0, base) + "." + target.substr(base) + ".XXXXXX";
        return ::mkstemp(temporary->data());
    });
    if (fd < 0) return failure();
    *handle = fd;
    return {};
}

CallResult settle(void* /*context*/, platform::Handle handle, const DrawingTarget& target) {
    int fd = static_cast<int>(handle);
    if (retried([&] { return ::fchmod(fd, static_cast<mode_t>(target.mode)); }) != 0) {
        return failure();
    }
    if (target.keepOwner && retried([&] {
                                return ::fchown(fd, static_cast<uid_t>(target.owner),
                                                static_cast<gid_t>(target.group));
                            }) != 0) {
        return failure();
    }
    // The permissions again: a change of owner may clear the set-user and set-group bits.
    if (target.keepOwner &&
        retried([&] { return ::fchmod(fd, static_cast<mode_t>(target.mode)); }) != 0) {
        return failure();
    }
    if (retried([&] { return ::fsync(fd); }) != 0) return failure();
    return {};
}

CallResult replace(void* /*context*/, const char* temporary, const char* path) {
    return retried([&] { return ::rename(temporary, path); }) == 0 ? CallResult{} : failure();
}

CallResult removeFile(void* /*context*/, const char* path) {
    return retried([&] { return ::unlink(path); }) == 0 ? CallResult{} : failure();
}

CallResult cut(void* /*context*/, platform::Handle handle, std::uint64_t length) {
    int fd = static_cast<int>(handle);
    return retried([&] { return ::ftruncate(fd, static_cast<off_t>(length)); }) == 0 ? CallResult{}
                                                                                     : failure();
}

const ExplainSystem POSIX_EXPLAIN_SYSTEM{
    nullptr, terminalTakesColours, findTarget, createBeside, settle, replace, removeFile, cut};

}  // namespace

const ExplainSystem& systemExplainSystem() { return POSIX_EXPLAIN_SYSTEM; }

}  // namespace explain
