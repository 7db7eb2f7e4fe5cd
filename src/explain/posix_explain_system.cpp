// figures-explain's system calls on POSIX.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "explain/explain_system.h"
#include "platform/posix_error_codes.h"
#include "platform/program_codes.h"
#include "platform/system_services.h"

namespace explain {
namespace {

std::optional<FileIdentity> identity(const struct stat& status) {
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

int openStandardInput(void* /*context*/, const char* /*name*/, platform::Handle* handle,
                      bool* permanent) {
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) != 0) return platform::posixErrorCode(errno);
    if (S_ISDIR(status.st_mode)) return platform::CODE_ACCESS_DENIED;
    *handle = STDIN_FILENO;
    *permanent = true;
    return 0;
}

platform::FileServices makeStandardInputServices() {
    platform::FileServices services = platform::systemFileServices();
    services.openExisting = openStandardInput;
    return services;
}

// Writes all the bytes to the descriptor, going on after short writes.
bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

std::string writeStraight(const std::string& name, const std::string& bytes) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return lastErrorText();
    bool written = writeAll(fd, bytes);
    std::string why = written ? std::string() : lastErrorText();
    if (::close(fd) != 0 && written && errno != EINTR) why = lastErrorText();
    return why;
}

}  // namespace

void writeStandardOutputAsBytes() {}

bool terminalTakesColours() { return ::isatty(STDOUT_FILENO) == 1; }

std::optional<FileIdentity> identifyFile(const std::string& name) {
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0) return std::nullopt;
    return identity(status);
}

std::optional<FileIdentity> identifyStandardInput() {
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) != 0) return std::nullopt;
    return identity(status);
}

const platform::FileServices& standardInputServices() {
    static const platform::FileServices services = makeStandardInputServices();
    return services;
}

std::string writeWholeFile(const std::string& name, const std::string& bytes) {
    // Through a link the file it leads to is replaced, and the link stays.
    std::string target = name;
    char resolved[PATH_MAX];
    if (::realpath(name.c_str(), resolved) != nullptr) target = resolved;
    struct stat status {};
    bool exists = ::stat(target.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) return writeStraight(target, bytes);
    if (exists && ::access(target.c_str(), W_OK) != 0) return lastErrorText();

    std::size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + "." + base + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return lastErrorText();
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode_t mode = exists ? (status.st_mode & 07777) : (0666 & ~mask);
    bool whole = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    std::string why = whole ? std::string() : lastErrorText();
    if (::close(fd) != 0 && whole) why = lastErrorText();
    if (why.empty() && ::rename(temporary.c_str(), target.c_str()) != 0) why = lastErrorText();
    if (!why.empty()) ::unlink(temporary.c_str());
    return why;
}

std::string lastErrorText() { return std::strerror(errno); }

}  // namespace explain
