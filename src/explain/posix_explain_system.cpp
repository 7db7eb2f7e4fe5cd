// figures-explain's system calls on POSIX: each function of the table makes one call, or the
// few that one question needs, and gives back errno; the command above it does the rest.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "explain/explain_system.h"
#include "platform/posix_error_codes.h"
#include "platform/posix_retry.h"
#include "platform/program_codes.h"
#include "platform/system_services.h"

namespace explain {
namespace {

// The standard streams that the caller left closed: the null device takes their numbers when
// the process is readied, but a report written there would be lost without a word.
struct PosixStreams {
    bool closed[3] = {false, false, false};
};
PosixStreams posixStreams;

PosixStreams& streamsOf(void* context) { return *static_cast<PosixStreams*>(context); }

using platform::retried;

CallResult failure() { return platform::posixFailure(errno); }

void closedAtStart(void* context, unsigned streams) {
    for (int stream = 0; stream < 3; ++stream) {
        streamsOf(context).closed[stream] = (streams & platform::closedStream(stream)) != 0;
    }
}

CallResult writeStandard(void* context, int stream, const char* bytes, std::size_t count,
                         std::size_t* written) {
    if (streamsOf(context).closed[stream]) return platform::posixFailure(EBADF);
    ssize_t put = retried([&] { return ::write(stream, bytes, count); });
    if (put < 0) return failure();
    *written = static_cast<std::size_t>(put);
    return {};
}

bool terminalTakesColours(void* context) {
    return !streamsOf(context).closed[STDOUT_FILENO] && ::isatty(STDOUT_FILENO) == 1;
}

CallResult identify(void* context, const char* name, bool* found, FileIdentity* identity) {
    const PosixStreams& own = streamsOf(context);
    if (name == nullptr && own.closed[STDIN_FILENO]) {
        *found = false;
        return {};
    }
    struct stat status {};
    int done = retried(
        [&] { return name == nullptr ? ::fstat(STDIN_FILENO, &status) : ::stat(name, &status); });
    if (done != 0) {
        // No such file is an answer; any other failure is not.
        *found = false;
        return errno == ENOENT || errno == ENOTDIR || (name == nullptr && errno == EBADF)
                   ? CallResult{}
                   : failure();
    }
    *found = true;
    *identity =
        FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                     static_cast<std::uint64_t>(status.st_ino), true, S_ISDIR(status.st_mode)};
    return {};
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
    target->replaceable = S_ISREG(status.st_mode);
    target->mode = status.st_mode & 07777;
    if (target->replaceable && retried([&] { return ::access(target->path.c_str(), W_OK); }) != 0) {
        return failure();
    }
    return {};
}

CallResult openStraight(void* /*context*/, const char* path, platform::Handle* handle) {
    int fd = retried([&] { return ::open(path, O_WRONLY | O_CLOEXEC); });
    if (fd < 0) return failure();
    *handle = fd;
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

CallResult writeFile(void* /*context*/, platform::Handle handle, const char* bytes,
                     std::size_t count, std::size_t* written) {
    ssize_t put = retried([&] { return ::write(static_cast<int>(handle), bytes, count); });
    if (put < 0) return failure();
    *written = static_cast<std::size_t>(put);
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

// On Linux the descriptor is gone even when close reports EINTR, so that is no failure.
CallResult closeFile(void* /*context*/, platform::Handle handle) {
    return ::close(static_cast<int>(handle)) == 0 || errno == EINTR ? CallResult{} : failure();
}

CallResult replace(void* /*context*/, const char* temporary, const char* path) {
    return retried([&] { return ::rename(temporary, path); }) == 0 ? CallResult{} : failure();
}

CallResult removeFile(void* /*context*/, const char* path) {
    return retried([&] { return ::unlink(path); }) == 0 ? CallResult{} : failure();
}

std::string errorText(void* /*context*/, int error) { return std::strerror(error); }

// The picture from standard input; one that the caller left closed stays closed to the run,
// though the null device now holds its number.
int openStandardInput(void* /*context*/, const char* /*name*/, platform::Handle* handle,
                      bool* permanent) {
    if (posixStreams.closed[STDIN_FILENO]) return platform::posixErrorCode(EBADF);
    struct stat status {};
    if (retried([&] { return ::fstat(STDIN_FILENO, &status); }) != 0) {
        return platform::posixErrorCode(errno);
    }
    if (S_ISDIR(status.st_mode)) return platform::CODE_ACCESS_DENIED;
    *handle = STDIN_FILENO;
    *permanent = true;
    return 0;
}

constexpr auto PICTURE_FILES = &systemPictureFiles<openStandardInput>;

const ExplainSystem POSIX_EXPLAIN_SYSTEM{
    &posixStreams, closedAtStart, writeStandard, terminalTakesColours,
    identify,      findTarget,    openStraight,  createBeside,
    writeFile,     settle,        closeFile,     replace,
    removeFile,    errorText,     PICTURE_FILES};

}  // namespace

const ExplainSystem& systemExplainSystem() { return POSIX_EXPLAIN_SYSTEM; }

}  // namespace explain
