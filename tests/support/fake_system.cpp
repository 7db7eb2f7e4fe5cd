// The in-memory system behind every table.
#include "support/fake_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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
// The same program code can go with different system numbers: here it comes with EACCES, while
// openReading returns it with EISDIR for a folder.
const CallResult DENIED = failure(platform::CODE_ACCESS_DENIED, EACCES);

// The companions' table and the run's file services carry a FakeAccess as their context, so
// accessOf is the right cast for their callbacks.
FakeAccess& accessOf(void* context) { return *static_cast<FakeAccess*>(context); }
// The explain table and the check log carry the FakeSystem itself as their context. Mixing up the
// two casts compiles but reads the wrong object.
FakeSystem& systemOf(void* context) { return *static_cast<FakeSystem*>(context); }

// In folder "a" the name "test.dat" becomes "a/test.dat"; with no folder entered the name is used
// as it is. Nothing is normalised, so two spellings of one path are two different keys in the file
// map.
std::string pathOf(const FakeAccess& access, const char* name) {
    return access.folder.empty() ? std::string(name) : access.folder + "/" + name;
}

// A folder needs no entry of its own. The map is sorted, so if some path starts with "a/", the
// first key not below "a/" is such a path: with "a.txt" and "a/test.dat" stored, lower_bound
// passes over "a.txt" and lands on "a/test.dat".
bool holdsFiles(const FakeSystem& system, const std::string& path) {
    // The slash belongs to the prefix so that a file "ab" does not turn "a" into a folder.
    std::string prefix = path + "/";
    auto after = system.files.lower_bound(prefix);
    return after != system.files.end() && after->first.rfind(prefix, 0) == 0;
}

// An entry in the map is asked first, and the folder implied by longer paths second. For a path
// that is neither, the status goes back as constructed, and callers recognise the missing file by
// its kind NONE.
FileStatus statusOfPath(const FakeSystem& system, const std::string& path) {
    FileStatus status;
    auto found = system.files.find(path);
    if (found != system.files.end()) {
        const FakeFile& file = found->second;
        status.kind = file.isDirectory ? FileKind::FOLDER
                      : file.isDevice  ? FileKind::DEVICE
                                       : FileKind::REGULAR;
        // Two paths given the same non-zero inode get equal keys and so count as links to one
        // file. With inode 0 the hash of the path stands in, which is stable from call to call.
        status.key = {7, file.inode != 0 ? file.inode : std::hash<std::string>{}(path)};
    } else if (holdsFiles(system, path)) {
        status.kind = FileKind::FOLDER;
        // This is the key that an explicit folder entry with inode 0 gets too, so a folder keeps
        // its identity whether it is marked or merely implied by its files.
        status.key = {7, std::hash<std::string>{}(path)};
    } else {
        return status;
    }
    status.identified = true;
    status.deviceKnown = true;
    return status;
}

// The run's file services in an access's folder, under the fake's lock.
template <typename Call>
auto locked(void* context, Call call) {
    FakeAccess& access = accessOf(context);
    // The mutex is recursive because a thread already holding it may come back in, for example
    // when the beforeCall hook makes a call through one of the tables.
    std::lock_guard<std::recursive_mutex> hold(access.system->lock);
    return call(*access.system, access);
}

// The folder matters at opening alone: the handle then remembers the full path, which is why the
// calls on a handle below ignore the access.
int runOpen(void* context, const char* name, Handle* handle, bool* permanent) {
    return locked(context, [&](FakeSystem& system, const FakeAccess& access) {
        return system.openExisting(pathOf(access, name), handle, permanent);
    });
}
int runCreate(void* context, const char* name, Handle* handle, bool* permanent) {
    return locked(context, [&](FakeSystem& system, const FakeAccess& access) {
        return system.createOrTruncate(pathOf(access, name), handle, permanent);
    });
}
int runRead(void* context, Handle handle, unsigned char* into, int capacity, int* count) {
    return locked(context, [&](FakeSystem& system, const FakeAccess& /*access*/) {
        return system.readSome(handle, into, capacity, count);
    });
}
int runWrite(void* context, Handle handle, const unsigned char* from, int count, int* written) {
    return locked(context, [&](FakeSystem& system, const FakeAccess& /*access*/) {
        return system.writeOnce(handle, from, count, written);
    });
}
int runRelease(void* context, Handle handle) {
    return locked(context, [&](FakeSystem& system, const FakeAccess& /*access*/) {
        return system.release(handle);
    });
}
int runIsDevice(void* context, Handle handle, bool* answer) {
    return locked(context, [&](FakeSystem& system, const FakeAccess& /*access*/) {
        return system.isDevice(handle, answer);
    });
}
int runBytesLeft(void* context, Handle handle, std::int64_t* left) {
    return locked(context, [&](FakeSystem& system, const FakeAccess& /*access*/) {
        return system.bytesLeft(handle, left);
    });
}
// The picture from standard input; one that the caller left closed stays closed.
int inputOpen(void* context, const char* /*name*/, Handle* handle, bool* permanent) {
    return locked(context, [&](FakeSystem& system, const FakeAccess& /*access*/) {
        // The refusal comes before openExisting, so a closed input leaves no log record, is not
        // counted and cannot use up a planned fault.
        if ((system.closedAtStart & platform::closedStream(0)) != 0) {
            return static_cast<int>(platform::CODE_INVALID_HANDLE);
        }
        // Indexing creates an empty input when the test supplied none, so reading it gives end of
        // file rather than a missing file. The mark makes openExisting report the handle as
        // permanent.
        system.files[INPUT_NAME].isStandard = true;
        return system.openExisting(INPUT_NAME, handle, permanent);
    });
}

void checkCall(void* context, std::uint32_t location) {
    FakeSystem& system = systemOf(context);
    std::lock_guard<std::recursive_mutex> hold(system.lock);
    // The record is pushed directly, without faultHits, so a check appears in the log but is not
    // counted by calls and cannot trigger the fault plan.
    system.log.push_back(CallRecord{FileCall::CHECK, "", 0, 0, 0, 0, location, ""});
}

// What a handle is open on, for the log: its file, or its number.
std::string handleName(const FakeSystem& system, Handle handle) {
    // A handle that is not open has no file to name, so handle 9 is logged as "9".
    const std::string* name = system.fileOf(handle);
    return name != nullptr ? *name : std::to_string(handle);
}

// A companions' call: logged and perhaps failed under the lock, then made.
template <typename Call>
CallResult made(void* context, FileCall kind, const std::string& about, Call call) {
    FakeAccess& access = accessOf(context);
    FakeSystem& system = *access.system;
    std::lock_guard<std::recursive_mutex> hold(system.lock);
    CallResult failed;
    // A planned fault returns before the call runs, so the fake's files stay as they were and the
    // caller's output arguments are not written.
    if (system.fails(kind, about, access.folder, &failed)) return failed;
    return call(system, access);
}

// The same for a call on a handle, logged by the file it is open on.
template <typename Call>
CallResult madeOn(void* context, FileCall kind, Handle handle, Call call) {
    // This repeats the body of made instead of calling it, because the handle's file has to be
    // looked up while the lock is held; as an argument to made it would be evaluated before
    // locking.
    FakeAccess& access = accessOf(context);
    FakeSystem& system = *access.system;
    std::lock_guard<std::recursive_mutex> hold(system.lock);
    CallResult failed;
    if (system.fails(kind, handleName(system, handle), access.folder, &failed)) return failed;
    return call(system, access);
}

void closedAtStart(void* context, unsigned closed) {
    FakeSystem& system = *accessOf(context).system;
    std::lock_guard<std::recursive_mutex> hold(system.lock);
    // The bits are just stored here. They take effect later, when inputOpen or standardHandle is
    // asked for a stream whose bit is set.
    system.closedAtStart = closed;
}

CallResult enter(void* context, const char* name, FileStatus* folder) {
    return made(context, FileCall::ENTER, name, [&](FakeSystem& system, FakeAccess& access) {
        // The old folder is dropped before the new one is examined, so an entry refused below
        // leaves the access in the current folder. A planned fault returns earlier and leaves the
        // old folder in place.
        access.folder.clear();
        *folder = statusOfPath(system, name);
        if (folder->kind == FileKind::NONE) return MISSING;
        if (folder->kind != FileKind::FOLDER) {
            // The path exists but is a file or a device, which is told apart from a missing one by
            // both numbers.
            return failure(platform::CODE_PATH_NOT_FOUND, ENOTDIR);
        }
        // The name is taken from the root of the fake file system, not from the folder entered
        // before, so entering "b" after "a" gives "b" and not "a/b".
        access.folder = name;
        return CallResult{};
    });
}

void leave(void* context) {
    FakeAccess& access = accessOf(context);
    std::lock_guard<std::recursive_mutex> hold(access.system->lock);
    access.folder.clear();
}

CallResult searchable(void* context) {
    return made(context, FileCall::SEARCHABLE, "",
                [](FakeSystem& /*system*/, FakeAccess& /*access*/) { return CallResult{}; });
}

// The pointer leads into the access itself, so it is good for as long as the access lives, and
// later changes of folder show through it.
const platform::FileServices* runFiles(void* context) { return &accessOf(context).run; }

const platform::FileServices* inputFiles(void* context) { return &accessOf(context).input; }

CallResult status(void* context, const char* name, FileStatus* found) {
    // A missing file is not a failure here: the call succeeds and the status has kind NONE.
    return made(context, FileCall::STATUS, name, [&](FakeSystem& system, FakeAccess& access) {
        *found = statusOfPath(system, pathOf(access, name));
        return CallResult{};
    });
}

CallResult handleStatus(void* context, Handle handle, FileStatus* found) {
    return madeOn(context, FileCall::HANDLE_STATUS, handle,
                  [&](FakeSystem& system, FakeAccess& /*access*/) {
                      // The handle stands for a path, so the status is that of whatever is stored
                      // under this path now, not of what was there at opening.
                      const std::string* name = system.fileOf(handle);
                      if (name == nullptr) return BAD_HANDLE;
                      *found = statusOfPath(system, *name);
                      return CallResult{};
                  });
}

CallResult standardHandle(void* context, int stream, Handle* handle) {
    return made(context, FileCall::STANDARD_HANDLE, std::to_string(stream),
                [&](FakeSystem& system, FakeAccess& access) {
                    if ((system.closedAtStart & platform::closedStream(stream)) != 0) {
                        return BAD_HANDLE;
                    }
                    // The stream number indexes this array and access.standard, so it must be 0, 1
                    // or 2.
                    const char* names[] = {INPUT_NAME, OUTPUT_NAME, ERROR_NAME};
                    // A stream gets its handle on first request and the same one afterwards, so
                    // repeated requests share one position. Each access keeps its own three.
                    if (access.standard[stream] < 0) {
                        system.files[names[stream]].isStandard = true;
                        access.standard[stream] = system.hand(names[stream]);
                    }
                    *handle = access.standard[stream];
                    return CallResult{};
                });
}

CallResult openReading(void* context, const char* name, Handle* handle) {
    return made(context, FileCall::OPEN_READING, name, [&](FakeSystem& system, FakeAccess& access) {
        std::string path = pathOf(access, name);
        FileStatus found = statusOfPath(system, path);
        if (found.kind == FileKind::NONE) return MISSING;
        // This covers a marked folder as well as one implied by its files, since statusOfPath
        // reports both as FOLDER.
        if (found.kind == FileKind::FOLDER) {
            return failure(platform::CODE_ACCESS_DENIED, EISDIR);
        }
        *handle = system.hand(path);
        return CallResult{};
    });
}

CallResult openWriting(void* context, const char* name, Handle* handle) {
    return made(context, FileCall::OPEN_WRITING, name, [&](FakeSystem& system, FakeAccess& access) {
        std::string path = pathOf(access, name);
        // The file must have an entry already: nothing is created or truncated here. The new
        // handle starts at position 0, so the first write to a disk file goes over its old
        // beginning.
        if (system.files.count(path) == 0) return MISSING;
        *handle = system.hand(path);
        return CallResult{};
    });
}

CallResult read(void* context, Handle handle, void* into, std::size_t capacity,
                std::size_t* count) {
    return madeOn(context, FileCall::READ, handle, [&](FakeSystem& system, FakeAccess& /*access*/) {
        const std::string* name = system.fileOf(handle);
        if (name == nullptr) return BAD_HANDLE;
        const std::string& bytes = system.files[*name].bytes;
        std::size_t& position = *system.positionOf(handle);
        // The inner minimum keeps the unsigned subtraction from wrapping when a cut has left the
        // handle past the end. With 12 bytes, position 8 and capacity 10, 4 bytes are taken; at
        // the end it is 0, which is reported as success and means end of file.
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
    std::lock_guard<std::recursive_mutex> hold(system.lock);
    CallResult failed;
    // The fault check is written out here instead of using madeOn, because a planned hit need not
    // stop the call: a shortened write still has to store its bytes.
    if (system.fails(FileCall::WRITE, handleName(system, handle), access.folder, &failed)) {
        if (system.fault.shortBy == 0) return failed;
        std::size_t shorter = static_cast<std::size_t>(system.fault.shortBy);
        // With shortBy 30, a write of 100 bytes stores 70 and one of 20 stores none. The
        // comparison prevents an unsigned wrap, and the call then succeeds with the smaller count.
        count = count > shorter ? count - shorter : 0;
    }
    const std::string* name = system.fileOf(handle);
    if (name == nullptr) return BAD_HANDLE;
    FakeFile& file = system.files[*name];
    std::string& bytes = file.bytes;
    // A file takes the bytes where its handle stands, over what it held; a stream or a device
    // keeps each write after the last.
    bool stream = *name == OUTPUT_NAME || *name == ERROR_NAME || *name == INPUT_NAME;
    if (stream || file.isDevice) {
        bytes.append(static_cast<const char*>(from), count);
    } else {
        std::size_t& position = *system.positionOf(handle);
        // replace clips the replaced length at the end of the string, so one call both overwrites
        // and extends: "XY" at position 2 turns "abcdef" into "abXYef", and at position 5 into
        // "abcdeXY".
        bytes.replace(std::min(position, bytes.size()), count, static_cast<const char*>(from),
                      count);
        position += count;
    }
    // The total length so far is kept, not the size of the write: writes of 5 and then 3 bytes
    // record 5 and 8, which lets a test see where each one ended.
    if (*name == OUTPUT_NAME) system.outputWrites.push_back(bytes.size());
    *written = count;
    return {};
}

CallResult close(void* context, Handle handle) {
    return madeOn(context, FileCall::CLOSE, handle,
                  [&](FakeSystem& system, FakeAccess& /*access*/) {
                      // The handle is given up by erasing it, so closing it a second time is
                      // refused as an invalid handle.
                      return system.takeBack(handle) ? CallResult{} : BAD_HANDLE;
                  });
}

// A failing close has given the handle back all the same.
CallResult closeAlways(void* context, Handle handle) {
    // When a fault is planned, close returns before giving up the handle, so it is taken back here
    // afterwards. After an ordinary close the second attempt finds nothing and changes nothing.
    // The result reported is that of close.
    CallResult closed = close(context, handle);
    FakeSystem& system = *accessOf(context).system;
    std::lock_guard<std::recursive_mutex> hold(system.lock);
    (void)system.takeBack(handle);
    return closed;
}

CallResult readStart(void* context, const char* name, platform::FileStart* start) {
    return made(context, FileCall::READ_START, name, [&](FakeSystem& system, FakeAccess& access) {
        std::string path = pathOf(access, name);
        *start = platform::FileStart{};
        start->kind = statusOfPath(system, path).kind;
        // A missing file, a folder or a device is answered with its kind and no bytes, as a
        // success, so the caller has to look at the kind before the bytes.
        if (start->kind != FileKind::REGULAR) return CallResult{};
        const std::string& bytes = system.files[path].bytes;
        // The flag tells a file that exactly fills the buffer from one that goes on after it; the
        // length is the same for both.
        start->longer = bytes.size() > sizeof start->bytes;
        start->length = static_cast<int>(std::min(bytes.size(), sizeof start->bytes));
        std::memcpy(start->bytes, bytes.data(), static_cast<std::size_t>(start->length));
        return CallResult{};
    });
}

// As the run's creation refuses a folder or a read-only file; a device takes every byte, and a
// file may pose as one whose creation or writing the probe cannot tell. No unnamed file is
// made: the writes are taken, or failed by the fault plan.
CallResult probeCreation(void* context, const char* name, platform::CreationProbe* probe) {
    return made(context, FileCall::CREATION, name, [&](FakeSystem& system, FakeAccess& access) {
        *probe = platform::CreationProbe{};
        auto found = system.files.find(pathOf(access, name));
        // A name without an entry could be created, so the probe succeeds and stays as
        // constructed.
        if (found == system.files.end()) return CallResult{};
        const FakeFile& file = found->second;
        FileStatus status = statusOfPath(system, found->first);
        // The comparison is by key and not by name, so a second link with the same inode as a kept
        // file is refused too. It comes before the read-only test, so a kept read-only file
        // reports "in use".
        for (const platform::FileKey& kept : access.kept) {
            if (status.key == kept) return failure(platform::CODE_FILE_IN_USE, ETXTBSY);
        }
        if (file.isDirectory || file.readOnly) return DENIED;
        probe->kind = file.isDevice ? FileKind::DEVICE : FileKind::REGULAR;
        probe->nullDevice = file.isDevice;
        // What the probe cannot tell is passed on inside a successful result; it is not a failure
        // of the call.
        probe->untold = file.untold;
        return CallResult{};
    });
}

CallResult probeWrite(void* context, platform::CreationProbe* /*probe*/, const void* /*from*/,
                      std::size_t count, std::size_t* written) {
    // The bytes are dropped and the full count is reported, so a dry run can be exercised without
    // changing the fake's files. A planned fault returns before the count is set.
    return made(context, FileCall::PROBE_WRITE, "",
                [&](FakeSystem& /*system*/, FakeAccess& /*access*/) {
                    *written = count;
                    return CallResult{};
                });
}

// The fake probe holds no handle or file, so there is nothing to give back, and the call is
// neither logged nor failed.
CallResult probeEnd(void* /*context*/, platform::CreationProbe* /*probe*/) { return {}; }

CallResult identity(void* context, const char* name, platform::FileIdentity* found) {
    return made(context, FileCall::IDENTITY, name, [&](FakeSystem& system, FakeAccess& access) {
        *found = platform::FileIdentity{};
        // A missing file still gets a known identity, with kind NONE. The folder's key and the
        // name's hash below then tell which name it would have.
        FileStatus status = statusOfPath(system, pathOf(access, name));
        found->known = true;
        found->kind = status.kind;
        found->key = status.key;
        found->folder = statusOfPath(system, access.folder).key;
        found->name = platform::nameHash(name);
        return CallResult{};
    });
}

// The text depends on the number alone, as in "error 2", so expected messages do not vary with the
// platform's own wording. The result is the caller's buffer, cut to its size.
const char* errorWords(void* /*context*/, int error, char* buffer, std::size_t size) {
    (void)std::snprintf(buffer, size, "error %d", error);
    return buffer;
}

// figures-explain's own calls, in the current folder.
template <typename Call>
CallResult asked(void* context, FileCall kind, const std::string& about, Call call) {
    FakeSystem& system = systemOf(context);
    std::lock_guard<std::recursive_mutex> hold(system.lock);
    CallResult failed;
    // The folder is logged as empty and names are used unchanged: these calls do not see a folder
    // entered through a companions' table.
    if (system.fails(kind, about, "", &failed)) return failed;
    return call(system);
}

bool terminalTakesColours(void* /*context*/) { return false; }

CallResult findTarget(void* context, const char* name, explain::DrawingTarget* target) {
    return asked(context, FileCall::FIND_TARGET, name, [&](FakeSystem& fs) {
        target->path = name;
        auto found = fs.files.find(name);
        target->exists = found != fs.files.end();
        // The test of exists comes first because found is the end iterator for a missing file and
        // must not be dereferenced.
        target->ordinary = target->exists && !found->second.isDevice;
        // A missing target or a disk file with a single name can be replaced. A file with two
        // links is ordinary but not replaceable, since putting a new file under one name would
        // leave the other on the old contents.
        target->replaceable =
            !target->exists || (!found->second.isDevice && found->second.links == 1);
        target->mode = 0644;
        return CallResult{};
    });
}

CallResult createBeside(void* context, const char* path, Handle* handle, std::string* temporary) {
    // The number goes up before the fault check, so a failed creation uses one too: if the first
    // attempt for "out.svg" fails, the second makes ".out.svg.2".
    int number = ++systemOf(context).temporaries;
    return asked(context, FileCall::CREATE_BESIDE, path, [&](FakeSystem& fs) {
        *temporary = "." + std::string(path) + "." + std::to_string(number);
        // The temporary is an ordinary entry in the same file map, so one left behind after a
        // failure can be found there by a test.
        fs.files[*temporary] = FakeFile{};
        *handle = fs.hand(*temporary);
        return CallResult{};
    });
}

CallResult settle(void* context, Handle handle, const explain::DrawingTarget& /*target*/) {
    // The file's name is looked up first because asked logs the call, and may fail it, before the
    // body runs.
    std::string about = handleName(systemOf(context), handle);
    return asked(context, FileCall::SETTLE, about,
                 [&](FakeSystem& fs) { return fs.isOpen(handle) ? CallResult{} : BAD_HANDLE; });
}

CallResult replace(void* context, const char* temporary, const char* path) {
    return asked(context, FileCall::REPLACE, path, [&](FakeSystem& fs) {
        auto found = fs.files.find(temporary);
        // A missing temporary is refused before the target is touched, so the old contents of the
        // target survive.
        if (found == fs.files.end()) return MISSING;
        // The whole entry is copied, flags and links included, over any existing target. Erasing
        // the temporary afterwards completes the effect of a rename.
        fs.files[path] = found->second;
        fs.files.erase(temporary);
        return CallResult{};
    });
}

CallResult removeFile(void* context, const char* path) {
    return asked(context, FileCall::REMOVE_FILE, path, [&](FakeSystem& fs) {
        // erase returns how many entries went, 0 or 1, which tells a missing file without a
        // separate lookup.
        return fs.files.erase(path) == 1 ? CallResult{} : MISSING;
    });
}

CallResult cut(void* context, Handle handle, std::uint64_t length) {
    std::string about = handleName(systemOf(context), handle);
    return asked(context, FileCall::CUT, about, [&](FakeSystem& fs) {
        const std::string* name = fs.fileOf(handle);
        if (name == nullptr) return BAD_HANDLE;
        std::string& bytes = fs.files[*name].bytes;
        // The file can only get shorter: 10 bytes cut to 4 keep the first 4, and a length of 12
        // changes nothing. The handle's position is not moved, so it may now stand past the end.
        if (length < bytes.size()) bytes.resize(static_cast<std::size_t>(length));
        return CallResult{};
    });
}

}  // namespace

platform::CompanionFiles companionTable(FakeAccess& access) {
    // The table keeps the address of the access as its context, so the access must outlive the
    // table and stay where it is.
    access.run = {&access,  runOpen,    runCreate,   runRead,
                  runWrite, runRelease, runIsDevice, runBytesLeft};
    // Reading from standard input differs from the run's own services in the opening alone; the
    // handle it yields works with the same calls.
    access.input = access.run;
    access.input.openExisting = inputOpen;
    return {&access,    closedAtStart, enter,        leave,          searchable,    runFiles,
            inputFiles, status,        handleStatus, standardHandle, openReading,   openWriting,
            read,       write,         closeAlways,  readStart,      probeCreation, probeWrite,
            probeEnd,   identity,      errorWords};
}

const char* callName(FileCall call) {
    static const char* const names[] = {"openExisting",   "createOrTruncate",
                                        "readSome",       "writeOnce",
                                        "release",        "isDevice",
                                        "enter",          "searchable",
                                        "status",         "handleStatus",
                                        "standardHandle", "openReading",
                                        "openWriting",    "read",
                                        "write",          "close",
                                        "readStart",      "creation",
                                        "probeWrite",     "identity",
                                        "findTarget",     "createBeside",
                                        "settle",         "replace",
                                        "removeFile",     "cut",
                                        "openAccess",     "openTree",
                                        "readTree",       "startThread",
                                        "check",          "any"};
    return names[static_cast<int>(call)];
}

FakeSystem::FakeSystem()
    : own_(new FakeAccess{this, "", {}, {}, {-1, -1, -1}, {}}),
      checkLog_{this, checkCall, nullptr, nullptr, nullptr} {
    // The table is filled after own_ exists, since it points into it. These tables hold raw
    // pointers to this system and its access, which is why the class cannot be copied.
    processFiles = companionTable(*own_);
    explainTable = {this,    terminalTakesColours, findTarget, createBeside, settle,
                    replace, removeFile,           cut};
}

FakeSystem::~FakeSystem() { delete own_; }

// This is the run table inside the system's own access, the one companionFiles also works on, so a
// folder entered there applies to these services too.
const platform::FileServices& FakeSystem::services() const { return own_->run; }

void FakeSystem::reset() {
    std::lock_guard<std::recursive_mutex> hold(lock);
    files.clear();
    fault = FaultPlan{};
    readChunk = 0;
    // Handle numbers start over, so the same sequence of openings gives the same numbers after
    // each reset.
    nextHandle = 3;
    log.clear();
    faultsFired = 0;
    beforeCall = nullptr;
    open_.clear();
    counts_.clear();
    matching_ = 0;
    outputWrites.clear();
    closedAtStart = 0;
    // The cached stream handles must go together with open_: an old number would be unknown at
    // first and could later belong to some other file once numbering starts again at 3.
    for (Handle& standard : own_->standard) standard = -1;
    own_->folder.clear();
}

std::string FakeSystem::written(const char* stream) const {
    auto found = files.find(stream);
    // A stream nobody used reads as empty, whereas contents answers "<missing>" for the same
    // situation.
    return found == files.end() ? "" : found->second.bytes;
}

bool FakeSystem::handlesOpen() const {
    for (const auto& [handle, file] : open_) {
        if (file.name != INPUT_NAME && file.name != OUTPUT_NAME && file.name != ERROR_NAME) {
            return true;
        }
    }
    return false;
}

bool FakeSystem::fails(FileCall call, const std::string& name, const std::string& folder,
                       CallResult* failed) {
    // The record goes in before the fault is decided, so a failed call is logged as well. Its
    // result is the planned code or 0. The run's calls differ: they log once they are finished,
    // with handle and sizes.
    log.push_back(CallRecord{call, name, 0, 0, 0, 0, 0, folder});
    if (!faultHits(call)) return false;
    *failed = {fault.code, fault.systemError};
    log.back().result = fault.code;
    return true;
}

int FakeSystem::calls(FileCall call) const {
    // The total includes calls that failed, since faultHits counts a call before deciding on the
    // fault.
    if (call == FileCall::ANY) {
        int total = 0;
        for (const auto& [kind, count] : counts_) total += count;
        return total;
    }
    auto found = counts_.find(call);
    return found == counts_.end() ? 0 : found->second;
}

std::string FakeSystem::contents(const std::string& name) const {
    auto found = files.find(name);
    return found == files.end() ? "<missing>" : found->second.bytes;
}

bool FakeSystem::faultHits(FileCall call) {
    // The hook runs before the plan is read, so it can set a fault that already applies to this
    // very call.
    if (beforeCall) beforeCall(call);
    // This function changes the counts, so a call must go through it exactly once; a second pass
    // would shift which occurrence fails.
    ++counts_[call];
    if (fault.occurrence == 0 || (fault.call != FileCall::ANY && fault.call != call)) return false;
    // A plan that only shortens writes leaves every other call alone.
    if (fault.code == 0 && call != FileCall::WRITE_ONCE && call != FileCall::WRITE) return false;
    // Calls that the plan does not concern have returned by now, so the occurrence counts matching
    // calls alone. The count goes back to 0 in reset, not when a new plan is assigned.
    ++matching_;
    // With occurrence 3, matching calls 1 and 2 pass and the third fails. The fourth and later
    // ones fail only if the plan is persistent.
    bool hits = matching_ == fault.occurrence || (fault.persistent && matching_ > fault.occurrence);
    // A test can read this to learn whether its plan was reached at all.
    if (hits) ++faultsFired;
    return hits;
}

int FakeSystem::logged(CallRecord record) {
    log.push_back(record);
    return record.result;
}

int FakeSystem::failed(CallRecord record, int code) {
    record.result = code;
    return logged(record);
}

std::string FakeSystem::nameOf(platform::Handle handle) const {
    auto found = open_.find(handle);
    return found == open_.end() ? "" : found->second.name;
}

// The pointer leads into the map's node, so it stays valid while other handles come and go, but
// not after this handle is taken back.
const std::string* FakeSystem::fileOf(platform::Handle handle) const {
    auto found = open_.find(handle);
    return found == open_.end() ? nullptr : &found->second.name;
}

std::size_t* FakeSystem::positionOf(platform::Handle handle) {
    auto found = open_.find(handle);
    return found == open_.end() ? nullptr : &found->second.position;
}

platform::Handle FakeSystem::hand(const std::string& name) {
    // Numbers are not handed out again when a handle closes, so a late use of a closed handle is
    // refused instead of reaching a newer file.
    platform::Handle handle = nextHandle++;
    // Each opening has its own position, so two handles on one file read independently.
    open_[handle] = OpenFile{name, 0};
    return handle;
}

int FakeSystem::openExisting(const std::string& name, platform::Handle* handle, bool* permanent) {
    CallRecord record{FileCall::OPEN_EXISTING, name, 0, 0, 0, 0, 0, ""};
    if (faultHits(FileCall::OPEN_EXISTING)) record.result = fault.code;
    auto found = files.find(name);
    // The steps run only while the result is 0, so the first failure is the one reported. That
    // also guards the lookup: past this line a result of 0 means found is a real entry.
    if (record.result == 0 && found == files.end()) record.result = platform::CODE_FILE_NOT_FOUND;
    if (record.result == 0 && found->second.isDirectory) {
        record.result = platform::CODE_ACCESS_DENIED;
    }
    if (record.result == 0) {
        *handle = record.handle = hand(name);
        *permanent = found->second.isStandard;
    }
    return logged(record);
}

int FakeSystem::createOrTruncate(const std::string& name, platform::Handle* handle,
                                 bool* permanent) {
    CallRecord record{FileCall::CREATE_OR_TRUNCATE, name, 0, 0, 0, 0, 0, ""};
    // A planned fault returns before the file map is touched, so the file is neither created nor
    // emptied.
    if (faultHits(FileCall::CREATE_OR_TRUNCATE)) return failed(record, fault.code);
    auto found = files.find(name);
    if (found != files.end() && (found->second.isDirectory || found->second.readOnly)) {
        record.result = platform::CODE_ACCESS_DENIED;
        return logged(record);
    }
    // A device keeps what it was sent; only a disk file is truncated.
    FakeFile& file = files[name];
    if (!file.isDevice) file.bytes.clear();
    *handle = record.handle = hand(name);
    *permanent = file.isStandard;
    return logged(record);
}

int FakeSystem::readSome(platform::Handle handle, unsigned char* into, int capacity, int* count) {
    CallRecord record{FileCall::READ_SOME, nameOf(handle), handle, capacity, 0, 0, 0, ""};
    if (faultHits(FileCall::READ_SOME)) return failed(record, fault.code);
    auto found = open_.find(handle);
    if (found == open_.end()) return failed(record, platform::CODE_INVALID_HANDLE);
    const std::string& bytes = files[found->second.name].bytes;
    // With readChunk 4 and a capacity of 10, one read gives at most 4 bytes, which makes the
    // program deal with short reads. With readChunk 0 the capacity alone is the limit.
    std::size_t limit =
        static_cast<std::size_t>(readChunk > 0 ? std::min(readChunk, capacity) : capacity);
    // With 10 bytes and position 8, 2 are available. At the end it is 0, and the read succeeds
    // with a count of 0.
    std::size_t available = bytes.size() - std::min(bytes.size(), found->second.position);
    std::size_t taken = std::min(limit, available);
    std::memcpy(into, bytes.data() + found->second.position, taken);
    found->second.position += taken;
    *count = record.transferred = static_cast<int>(taken);
    return logged(record);
}

int FakeSystem::writeOnce(platform::Handle handle, const unsigned char* from, int count,
                          int* written) {
    CallRecord record{FileCall::WRITE_ONCE, nameOf(handle), handle, count, 0, 0, 0, ""};
    int taking = count;
    if (faultHits(FileCall::WRITE_ONCE)) {
        if (fault.shortBy == 0) return failed(record, fault.code);
        // With shortBy 30, a write of 100 bytes takes 70 and returns success, leaving the caller
        // to notice the smaller count. The record keeps both numbers, 100 as size and 70 as
        // transferred.
        taking = std::max(0, count - fault.shortBy);
    }
    auto found = open_.find(handle);
    if (found == open_.end()) return failed(record, platform::CODE_INVALID_HANDLE);
    // The bytes go to the end of the file wherever the handle stands, and its position does not
    // move.
    files[found->second.name].bytes.append(reinterpret_cast<const char*>(from),
                                           static_cast<std::size_t>(taking));
    *written = record.transferred = taking;
    return logged(record);
}

int FakeSystem::release(platform::Handle handle) {
    // The name is read for the record before the handle is erased; afterwards it would come out
    // empty.
    CallRecord record{FileCall::RELEASE, nameOf(handle), handle, 0, 0, 0, 0, ""};
    // As with POSIX close, the handle is gone even when releasing reports a failure.
    bool known = open_.erase(handle) != 0;
    // A planned fault outranks an unknown handle: its code is returned even if the handle was not
    // open.
    if (faultHits(FileCall::RELEASE)) return failed(record, fault.code);
    if (!known) record.result = platform::CODE_INVALID_HANDLE;
    return logged(record);
}

int FakeSystem::isDevice(platform::Handle handle, bool* answer) {
    CallRecord record{FileCall::IS_DEVICE, nameOf(handle), handle, 0, 0, 0, 0, ""};
    if (faultHits(FileCall::IS_DEVICE)) return failed(record, fault.code);
    auto found = open_.find(handle);
    if (found == open_.end()) return failed(record, platform::CODE_INVALID_HANDLE);
    *answer = files[found->second.name].isDevice;
    return logged(record);
}

// Not a call of the program's, so neither logged nor failed.
int FakeSystem::bytesLeft(platform::Handle handle, std::int64_t* left) {
    *left = -1;
    auto open = open_.find(handle);
    if (open == open_.end()) return platform::CODE_INVALID_HANDLE;
    const FakeFile& file = files.at(open->second.name);
    // A device has no size to count down from, so the call succeeds and leaves the answer at -1.
    if (file.isDevice) return 0;
    // The minimum below keeps the subtraction from wrapping: 10 bytes at position 4 leave 6, and a
    // position past the end leaves 0.
    std::size_t size = file.bytes.size();
    *left = static_cast<std::int64_t>(size - std::min(size, open->second.position));
    return 0;
}

}  // namespace support
