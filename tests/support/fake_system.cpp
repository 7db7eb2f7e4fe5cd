// The in-memory system behind every table.
#include "support/fake_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

#include "platform/process_services.h"
#include "platform/program_codes.h"

namespace support {
namespace {

using platform::CallResult;
using platform::FileKind;
using platform::FileStatus;
using platform::Handle;

// A failure of the system's own: its number, with the code a POSIX system gives it.
CallResult failure(int code, int error) { return {code, error}; }
const CallResult MISSING = failure(platform::CODE_FILE_NOT_FOUND, ENOENT);
const CallResult BAD_HANDLE = failure(platform::CODE_INVALID_HANDLE, EBADF);
const CallResult DENIED = failure(platform::CODE_ACCESS_DENIED, EACCES);

// One companions' table over the fake: the folder entered and the run's files in it.
struct FakeAccess {
    FakeSystem* system;
    std::string folder;  // empty: the current folder
    platform::FileServices run{};
    platform::FileServices input{};
    Handle standard[3] = {-1, -1, -1};
};

FakeAccess& accessOf(void* context) { return *static_cast<FakeAccess*>(context); }
FakeSystem& systemOf(void* context) { return *static_cast<FakeSystem*>(context); }

std::string pathOf(const FakeAccess& access, const char* name) {
    return access.folder.empty() ? std::string(name) : access.folder + "/" + name;
}

bool holdsFiles(const FakeFileSystem& fs, const std::string& path) {
    std::string prefix = path + "/";
    auto after = fs.files.lower_bound(prefix);
    return after != fs.files.end() && after->first.rfind(prefix, 0) == 0;
}

FileStatus statusOfPath(const FakeFileSystem& fs, const std::string& path) {
    FileStatus status;
    auto found = fs.files.find(path);
    if (found != fs.files.end()) {
        const FakeFile& file = found->second;
        status.kind = file.isDirectory ? FileKind::FOLDER
                      : file.isDevice  ? FileKind::DEVICE
                                       : FileKind::REGULAR;
        status.key = {7, file.inode != 0 ? file.inode : std::hash<std::string>{}(path)};
    } else if (holdsFiles(fs, path)) {
        status.kind = FileKind::FOLDER;
        status.key = {7, std::hash<std::string>{}(path)};
    } else {
        return status;
    }
    status.identified = true;
    status.deviceKnown = true;
    return status;
}

// The run's file services in an access's folder: the file system's, under the fake's lock.
template <typename Call>
auto locked(void* context, Call call) {
    FakeAccess& access = accessOf(context);
    std::lock_guard<std::mutex> hold(access.system->lock);
    return call(access.system->fs, access);
}

int runOpen(void* context, const char* name, Handle* handle, bool* permanent) {
    return locked(context, [&](FakeFileSystem& fs, const FakeAccess& access) {
        return fs.openExisting(pathOf(access, name).c_str(), handle, permanent);
    });
}
int runCreate(void* context, const char* name, Handle* handle, bool* permanent) {
    return locked(context, [&](FakeFileSystem& fs, const FakeAccess& access) {
        return fs.createOrTruncate(pathOf(access, name).c_str(), handle, permanent);
    });
}
int runRead(void* context, Handle handle, unsigned char* into, int capacity, int* count) {
    return locked(context, [&](FakeFileSystem& fs, const FakeAccess& /*access*/) {
        return fs.readSome(handle, into, capacity, count);
    });
}
int runWrite(void* context, Handle handle, const unsigned char* from, int count, int* written) {
    return locked(context, [&](FakeFileSystem& fs, const FakeAccess& /*access*/) {
        return fs.writeOnce(handle, from, count, written);
    });
}
int runRelease(void* context, Handle handle) {
    return locked(context, [&](FakeFileSystem& fs, const FakeAccess& /*access*/) {
        return fs.release(handle);
    });
}
int runIsDevice(void* context, Handle handle, bool* answer) {
    return locked(context, [&](FakeFileSystem& fs, const FakeAccess& /*access*/) {
        return fs.isDevice(handle, answer);
    });
}
int runBytesLeft(void* context, Handle handle, std::int64_t* left) {
    return locked(context, [&](FakeFileSystem& fs, const FakeAccess& /*access*/) {
        return fs.bytesLeft(handle, left);
    });
}
// The picture from standard input; one that the caller left closed stays closed.
int inputOpen(void* context, const char* /*name*/, Handle* handle, bool* permanent) {
    return locked(context, [&](FakeFileSystem& fs, const FakeAccess& access) {
        if ((access.system->closedAtStart & platform::closedStream(0)) != 0) {
            return static_cast<int>(platform::CODE_INVALID_HANDLE);
        }
        fs.files[INPUT_NAME].isStandard = true;
        return fs.openExisting(INPUT_NAME, handle, permanent);
    });
}

// What a handle is open on, for the log: its file, or its number.
std::string handleName(const FakeSystem& system, Handle handle) {
    const std::string* name = system.fs.fileOf(handle);
    return name != nullptr ? *name : std::to_string(handle);
}

// A companions' call: logged and perhaps failed under the lock, then made.
template <typename Call>
CallResult made(void* context, SystemCall kind, const std::string& about, Call call) {
    FakeAccess& access = accessOf(context);
    FakeSystem& system = *access.system;
    std::lock_guard<std::mutex> hold(system.lock);
    CallResult failed;
    if (system.fails(kind, about, access.folder, &failed)) return failed;
    return call(system, access);
}

// The same for a call on a handle, logged by the file it is open on.
template <typename Call>
CallResult madeOn(void* context, SystemCall kind, Handle handle, Call call) {
    FakeAccess& access = accessOf(context);
    FakeSystem& system = *access.system;
    std::lock_guard<std::mutex> hold(system.lock);
    CallResult failed;
    if (system.fails(kind, handleName(system, handle), access.folder, &failed)) return failed;
    return call(system, access);
}

void closedAtStart(void* context, unsigned closed) {
    FakeSystem& system = *accessOf(context).system;
    std::lock_guard<std::mutex> hold(system.lock);
    system.closedAtStart = closed;
}

CallResult enter(void* context, const char* name, FileStatus* folder) {
    return made(context, SystemCall::ENTER, name, [&](FakeSystem& system, FakeAccess& access) {
        access.folder.clear();
        *folder = statusOfPath(system.fs, name);
        if (folder->kind == FileKind::NONE) return MISSING;
        if (folder->kind != FileKind::FOLDER) {
            return failure(platform::CODE_PATH_NOT_FOUND, ENOTDIR);
        }
        access.folder = name;
        return CallResult{};
    });
}

void leave(void* context) {
    FakeAccess& access = accessOf(context);
    std::lock_guard<std::mutex> hold(access.system->lock);
    access.folder.clear();
}

CallResult searchable(void* context) {
    return made(context, SystemCall::SEARCHABLE, "",
                [](FakeSystem& /*system*/, FakeAccess& /*access*/) { return CallResult{}; });
}

const platform::FileServices* runFiles(void* context) { return &accessOf(context).run; }

const platform::FileServices* inputFiles(void* context) { return &accessOf(context).input; }

CallResult status(void* context, const char* name, FileStatus* found) {
    return made(context, SystemCall::STATUS, name, [&](FakeSystem& system, FakeAccess& access) {
        *found = statusOfPath(system.fs, pathOf(access, name));
        return CallResult{};
    });
}

CallResult handleStatus(void* context, Handle handle, FileStatus* found) {
    return madeOn(context, SystemCall::HANDLE_STATUS, handle,
                  [&](FakeSystem& system, FakeAccess& /*access*/) {
                      const std::string* name = system.fs.fileOf(handle);
                      if (name == nullptr) return BAD_HANDLE;
                      *found = statusOfPath(system.fs, *name);
                      return CallResult{};
                  });
}

CallResult standardHandle(void* context, int stream, Handle* handle) {
    return made(context, SystemCall::STANDARD_HANDLE, std::to_string(stream),
                [&](FakeSystem& system, FakeAccess& access) {
                    if ((system.closedAtStart & platform::closedStream(stream)) != 0) {
                        return BAD_HANDLE;
                    }
                    const char* names[] = {INPUT_NAME, OUTPUT_NAME, ERROR_NAME};
                    if (access.standard[stream] < 0) {
                        system.fs.files[names[stream]].isStandard = true;
                        access.standard[stream] = system.fs.handOut(names[stream]);
                    }
                    *handle = access.standard[stream];
                    return CallResult{};
                });
}

CallResult openReading(void* context, const char* name, Handle* handle) {
    return made(context, SystemCall::OPEN_READING, name,
                [&](FakeSystem& system, FakeAccess& access) {
                    std::string path = pathOf(access, name);
                    FileStatus found = statusOfPath(system.fs, path);
                    if (found.kind == FileKind::NONE) return MISSING;
                    if (found.kind == FileKind::FOLDER) {
                        return failure(platform::CODE_ACCESS_DENIED, EISDIR);
                    }
                    *handle = system.fs.handOut(path);
                    return CallResult{};
                });
}

CallResult openWriting(void* context, const char* name, Handle* handle) {
    return made(context, SystemCall::OPEN_WRITING, name,
                [&](FakeSystem& system, FakeAccess& access) {
                    std::string path = pathOf(access, name);
                    if (system.fs.files.count(path) == 0) return MISSING;
                    *handle = system.fs.handOut(path);
                    return CallResult{};
                });
}

CallResult read(void* context, Handle handle, void* into, std::size_t capacity,
                std::size_t* count) {
    return madeOn(
        context, SystemCall::READ, handle, [&](FakeSystem& system, FakeAccess& /*access*/) {
            const std::string* name = system.fs.fileOf(handle);
            if (name == nullptr) return BAD_HANDLE;
            const std::string& bytes = system.fs.files[*name].bytes;
            std::size_t& position = *system.fs.positionOf(handle);
            std::size_t taken = std::min(capacity, bytes.size() - std::min(position, bytes.size()));
            std::memcpy(into, bytes.data() + position, taken);
            position += taken;
            *count = taken;
            return CallResult{};
        });
}

CallResult write(void* context, Handle handle, const void* from, std::size_t count,
                 std::size_t* written) {
    FakeAccess& access = accessOf(context);
    FakeSystem& system = *access.system;
    std::lock_guard<std::mutex> hold(system.lock);
    CallResult failed;
    if (system.fails(SystemCall::WRITE, handleName(system, handle), access.folder, &failed)) {
        if (system.fault.nothingWritten) {
            count = 0;
        } else if (system.fault.halfWritten) {
            count = count > 1 ? count / 2 : count;
        } else {
            return failed;
        }
    }
    const std::string* name = system.fs.fileOf(handle);
    if (name == nullptr) return BAD_HANDLE;
    std::string& bytes = system.fs.files[*name].bytes;
    bytes.append(static_cast<const char*>(from), count);
    if (*name == OUTPUT_NAME) system.outputWrites.push_back(bytes.size());
    *written = count;
    return {};
}

CallResult close(void* context, Handle handle) {
    return madeOn(context, SystemCall::CLOSE, handle,
                  [&](FakeSystem& system, FakeAccess& /*access*/) {
                      return system.fs.takeBack(handle) ? CallResult{} : BAD_HANDLE;
                  });
}

// A failing close has given the handle back all the same.
CallResult closeAlways(void* context, Handle handle) {
    CallResult closed = close(context, handle);
    FakeSystem& system = *accessOf(context).system;
    std::lock_guard<std::mutex> hold(system.lock);
    (void)system.fs.takeBack(handle);
    return closed;
}

CallResult readStart(void* context, const char* name, platform::FileStart* start) {
    return made(context, SystemCall::READ_START, name, [&](FakeSystem& system, FakeAccess& access) {
        std::string path = pathOf(access, name);
        *start = platform::FileStart{};
        start->kind = statusOfPath(system.fs, path).kind;
        if (start->kind != FileKind::REGULAR) return CallResult{};
        const std::string& bytes = system.fs.files[path].bytes;
        start->longer = bytes.size() > sizeof start->bytes;
        start->length = static_cast<int>(std::min(bytes.size(), sizeof start->bytes));
        std::memcpy(start->bytes, bytes.data(), static_cast<std::size_t>(start->length));
        return CallResult{};
    });
}

// As the run's creation refuses a folder or a read-only file.
CallResult creation(void* context, const char* name, bool* device) {
    return made(context, SystemCall::CREATION, name, [&](FakeSystem& system, FakeAccess& access) {
        *device = false;
        auto found = system.fs.files.find(pathOf(access, name));
        if (found == system.fs.files.end()) return CallResult{};
        if (found->second.isDirectory || found->second.readOnly) return DENIED;
        *device = found->second.isDevice;
        return CallResult{};
    });
}

const char* errorWords(void* /*context*/, int error, char* buffer, std::size_t size) {
    (void)std::snprintf(buffer, size, "error %d", error);
    return buffer;
}

platform::CompanionFiles tableOver(FakeAccess& access) {
    access.run = {&access,  runOpen,    runCreate,   runRead,
                  runWrite, runRelease, runIsDevice, runBytesLeft};
    access.input = access.run;
    access.input.openExisting = inputOpen;
    return {&access,    closedAtStart, enter,        leave,          searchable,  runFiles,
            inputFiles, status,        handleStatus, standardHandle, openReading, openWriting,
            read,       write,         closeAlways,  readStart,      creation,    errorWords};
}

// figures-explain's own calls, in the current folder.
template <typename Call>
CallResult asked(void* context, SystemCall kind, const std::string& about, Call call) {
    FakeSystem& system = systemOf(context);
    std::lock_guard<std::mutex> hold(system.lock);
    CallResult failed;
    if (system.fails(kind, about, "", &failed)) return failed;
    return call(system.fs);
}

bool terminalTakesColours(void* /*context*/) { return false; }

CallResult findTarget(void* context, const char* name, explain::DrawingTarget* target) {
    return asked(context, SystemCall::FIND_TARGET, name, [&](FakeFileSystem& fs) {
        target->path = name;
        auto found = fs.files.find(name);
        target->exists = found != fs.files.end();
        target->replaceable = !target->exists || !found->second.isDevice;
        target->mode = 0644;
        return CallResult{};
    });
}

CallResult createBeside(void* context, const char* path, Handle* handle, std::string* temporary) {
    int number = ++systemOf(context).temporaries;
    return asked(context, SystemCall::CREATE_BESIDE, path, [&](FakeFileSystem& fs) {
        *temporary = "." + std::string(path) + "." + std::to_string(number);
        fs.files[*temporary] = FakeFile{};
        *handle = fs.handOut(*temporary);
        return CallResult{};
    });
}

CallResult settle(void* context, Handle handle, unsigned /*mode*/) {
    std::string about = handleName(systemOf(context), handle);
    return asked(context, SystemCall::SETTLE, about,
                 [&](FakeFileSystem& fs) { return fs.isOpen(handle) ? CallResult{} : BAD_HANDLE; });
}

CallResult replace(void* context, const char* temporary, const char* path) {
    return asked(context, SystemCall::REPLACE, path, [&](FakeFileSystem& fs) {
        auto found = fs.files.find(temporary);
        if (found == fs.files.end()) return MISSING;
        fs.files[path] = found->second;
        fs.files.erase(temporary);
        return CallResult{};
    });
}

CallResult removeFile(void* context, const char* path) {
    return asked(context, SystemCall::REMOVE_FILE, path, [&](FakeFileSystem& fs) {
        return fs.files.erase(path) == 1 ? CallResult{} : MISSING;
    });
}

// figures-batch's own calls.
CallResult openAccess(void* context, const std::atomic<bool>* /*stop*/,
                      const batch::FileKey* /*kept*/, int /*keptCount*/,
                      platform::CompanionFiles* access, bool* keptByFiles) {
    FakeSystem& system = systemOf(context);
    {
        std::lock_guard<std::mutex> hold(system.lock);
        CallResult failed;
        if (system.fails(SystemCall::OPEN_ACCESS, "", "", &failed)) return failed;
    }
    auto* made = new FakeAccess{&system, "", {}, {}, {-1, -1, -1}};
    *access = tableOver(*made);
    if (keptByFiles != nullptr) *keptByFiles = false;
    return {};
}

void closeAccess(void* /*context*/, platform::CompanionFiles* access) {
    delete static_cast<FakeAccess*>(access->context);
    access->context = nullptr;
}

// Every folder under the root, the root too, that holds a test.dat.
void walkTree(void* context, const char* root, batch::FolderList* list) {
    FakeSystem& system = systemOf(context);
    std::lock_guard<std::mutex> hold(system.lock);
    CallResult failed;
    if (system.fails(SystemCall::WALK_TREE, root, "", &failed)) {
        list->add(std::string(root), failed.error);
        return;
    }
    const std::string picture = "/test.dat";
    for (const auto& [path, file] : system.fs.files) {
        if (path.size() <= picture.size() ||
            path.compare(path.size() - picture.size(), picture.size(), picture) != 0) {
            continue;
        }
        std::string folder = path.substr(0, path.size() - picture.size());
        if (folder == root || folder.rfind(std::string(root) + "/", 0) == 0) list->add(folder);
    }
}

bool isTerminal(void* context, int stream) {
    return stream == 1 && systemOf(context).outputIsTerminal;
}
unsigned usableCores(void* /*context*/) { return 1; }
std::size_t descriptorsLeft(void* /*context*/) { return 0; }
bool ownDescriptors(void* /*context*/) { return false; }
void catchBreak(void* /*context*/, void (* /*onBreak*/)()) {}

CallResult startThread(void* context, void (*body)(void*), void* argument, void** thread) {
    FakeSystem& system = systemOf(context);
    {
        std::lock_guard<std::mutex> hold(system.lock);
        CallResult failed;
        if (system.fails(SystemCall::START_THREAD, "", "", &failed)) return failed;
        if (++system.threadsAsked == system.failThreadAt) return failure(162, EAGAIN);
    }
    *thread = new std::thread(body, argument);
    return {};
}

void joinThread(void* /*context*/, void* thread) {
    auto* running = static_cast<std::thread*>(thread);
    running->join();
    delete running;
}

void wakeThread(void* /*context*/, void* /*thread*/) {}

void arguments(void* /*context*/, int argc, char** argv, std::vector<std::string>* words) {
    words->assign(argv, argv + argc);
}

}  // namespace

const char* callName(SystemCall call) {
    static const char* const NAMES[] = {
        "enter",       "searchable",  "status",     "handleStatus", "standardHandle",
        "openReading", "openWriting", "read",       "write",        "close",
        "readStart",   "creation",    "findTarget", "createBeside", "settle",
        "replace",     "removeFile",  "openAccess", "walkTree",     "startThread"};
    return NAMES[static_cast<int>(call)];
}

FakeSystem::FakeSystem() {
    auto* own = new FakeAccess{this, "", {}, {}, {-1, -1, -1}};
    processFiles = tableOver(*own);
    explainTable = {this,      terminalTakesColours, findTarget, createBeside, settle, replace,
                    removeFile};
    batchTable = {this,        openAccess,      closeAccess,    walkTree,   isTerminal,
                  usableCores, descriptorsLeft, ownDescriptors, catchBreak, startThread,
                  joinThread,  wakeThread,      arguments};
}

FakeSystem::~FakeSystem() { delete static_cast<FakeAccess*>(processFiles.context); }

bool FakeSystem::handlesOpen() const {
    for (const std::string& name : fs.openFiles()) {
        if (name != INPUT_NAME && name != OUTPUT_NAME && name != ERROR_NAME) return true;
    }
    return false;
}

bool FakeSystem::fails(SystemCall call, const std::string& about, const std::string& folder,
                       platform::CallResult* failed) {
    log.push_back({call, about, folder});
    if (static_cast<int>(log.size()) != fault.at) return false;
    ++faultsFired;
    *failed = fault.failure;
    return true;
}

}  // namespace support
