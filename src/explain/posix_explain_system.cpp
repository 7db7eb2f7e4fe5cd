// figures-explain's system calls on POSIX: each function of the table makes one call, or the
// few that one question needs, and gives back its result; the command above it does the rest.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    target->replaceable = S_ISREG(status.st_mode);
    target->mode = status.st_mode & 07777;
    if (target->replaceable && retried([&] { return ::access(target->path.c_str(), W_OK); }) != 0) {
        return failure();
    }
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

CallResult settle(void* /*context*/, platform::Handle handle, unsigned mode) {
    int fd = static_cast<int>(handle);
    if (retried([&] { return ::fchmod(fd, static_cast<mode_t>(mode)); }) != 0 ||
        retried([&] { return ::fsync(fd); }) != 0) {
        return failure();
    }
    return {};
}

CallResult replace(void* /*context*/, const char* temporary, const char* path) {
    return retried([&] { return ::rename(temporary, path); }) == 0 ? CallResult{} : failure();
}

CallResult removeFile(void* /*context*/, const char* path) {
    return retried([&] { return ::unlink(path); }) == 0 ? CallResult{} : failure();
}

const ExplainSystem POSIX_EXPLAIN_SYSTEM{
    nullptr, terminalTakesColours, findTarget, createBeside, settle, replace, removeFile};

}  // namespace

const ExplainSystem& systemExplainSystem() { return POSIX_EXPLAIN_SYSTEM; }

}  // namespace explain
