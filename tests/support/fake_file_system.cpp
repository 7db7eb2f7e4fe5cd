// The in-memory file system.
#include "support/fake_file_system.h"

#include <algorithm>
#include <cstring>

#include "platform/program_codes.h"

namespace support {
namespace {

// Keeps files as byte strings by name and answers the program's file services from them. The free
// functions in the service table turn the context back into the FakeFileSystem and forward to the
// method of the same purpose. Each method but bytesLeft prepares a CallRecord, asks faultHits
// whether the plan fails the call, does its work and leaves through logged or failed, so the log
// holds the code that was returned. An opening gets its handle from hand, and open_ ties that
// handle to a name and a read position for the later calls.
FakeFileSystem& self(void* context) { return *static_cast<FakeFileSystem*>(context); }

int openExistingCall(void* context, const char* name, platform::Handle* handle, bool* permanent) {
    return self(context).openExisting(name, handle, permanent);
}
int createCall(void* context, const char* name, platform::Handle* handle, bool* permanent) {
    return self(context).createOrTruncate(name, handle, permanent);
}
int readCall(void* context, platform::Handle handle, unsigned char* into, int capacity,
             int* count) {
    return self(context).readSome(handle, into, capacity, count);
}
int writeCall(void* context, platform::Handle handle, const unsigned char* from, int count,
              int* written) {
    return self(context).writeOnce(handle, from, count, written);
}
int releaseCall(void* context, platform::Handle handle) { return self(context).release(handle); }
int isDeviceCall(void* context, platform::Handle handle, bool* answer) {
    return self(context).isDevice(handle, answer);
}
int bytesLeftCall(void* context, platform::Handle handle, std::int64_t* left) {
    return self(context).bytesLeft(handle, left);
}
void checkCall(void* context, std::uint32_t location) {
    // Goes into the same log as the calls, which keeps a check's place among them. It bypasses
    // faultHits, so checks are neither counted by calls() nor seen by a fault plan.
    self(context).log.push_back(CallRecord{FileCall::CHECK, "", 0, 0, 0, 0, location});
}

}  // namespace

// Both tables hold this as their context, so a copied object would have tables that still act on
// the first one; hence the deleted copy operations.
FakeFileSystem::FakeFileSystem()
    : services_{this,      openExistingCall, createCall,   readCall,
                writeCall, releaseCall,      isDeviceCall, bytesLeftCall},
      checkLog_{this, checkCall, nullptr, nullptr, nullptr} {}

void FakeFileSystem::reset() {
    files.clear();
    fault = FaultPlan{};
    readChunk = 0;
    nextHandle = 3;
    log.clear();
    faultsFired = 0;
    beforeCall = nullptr;
    open_.clear();
    counts_.clear();
    // Assigning a new plan to fault does not restart this count. Without a reset, the occurrence
    // of the new plan is measured from the matches already counted.
    matching_ = 0;
}

int FakeFileSystem::calls(FileCall call) const {
    // Calls are counted under their own kind, so ANY has no entry and is summed up.
    if (call == FileCall::ANY) {
        int total = 0;
        for (const auto& [kind, count] : counts_) total += count;
        return total;
    }
    auto found = counts_.find(call);
    return found == counts_.end() ? 0 : found->second;
}

std::string FakeFileSystem::contents(const std::string& name) const {
    // Uses find rather than the index operator, which would add the file it was asked about.
    // "<missing>" tells an absent file from an empty one.
    auto found = files.find(name);
    return found == files.end() ? "<missing>" : found->second.bytes;
}

bool FakeFileSystem::faultHits(FileCall call) {
    // Runs before the plan is looked at, so a fault set in the callback can already hit this call.
    if (beforeCall) beforeCall(call);
    // Counted before the fault is decided, so calls() includes the calls that fail.
    ++counts_[call];
    if (fault.occurrence == 0 || (fault.call != FileCall::ANY && fault.call != call)) return false;
    // A plan that only shortens writes leaves every other call alone.
    if (fault.errorNumber == 0 && call != FileCall::WRITE_ONCE) return false;
    ++matching_;
    // With occurrence 3, matches 1 and 2 pass and match 3 is hit; a persistent plan also hits
    // match 4 and those after it.
    bool hits = matching_ == fault.occurrence || (fault.persistent && matching_ > fault.occurrence);
    if (hits) ++faultsFired;
    return hits;
}

int FakeFileSystem::logged(CallRecord record) {
    log.push_back(record);
    return record.result;
}

int FakeFileSystem::failed(CallRecord record, int code) {
    // The failure paths come here before transferred is set, so the log shows 0 bytes moved for a
    // failed call.
    record.result = code;
    return logged(record);
}

std::string FakeFileSystem::nameOf(platform::Handle handle) const {
    auto found = open_.find(handle);
    // A handle that is not open is logged with an empty name instead of stopping the call.
    return found == open_.end() ? "" : found->second.name;
}

std::vector<std::string> FakeFileSystem::openFiles() const {
    std::vector<std::string> names;
    // One name for each open handle, so a file opened twice is listed twice.
    for (const auto& [handle, file] : open_) names.push_back(file.name);
    return names;
}

const std::string* FakeFileSystem::fileOf(platform::Handle handle) const {
    auto found = open_.find(handle);
    // Points into open_: it holds until this handle is released or the system reset, and other
    // openings do not move it.
    return found == open_.end() ? nullptr : &found->second.name;
}

std::size_t* FakeFileSystem::positionOf(platform::Handle handle) {
    auto found = open_.find(handle);
    return found == open_.end() ? nullptr : &found->second.position;
}

platform::Handle FakeFileSystem::hand(const std::string& name) {
    // Numbers go up and are not handed out again after a release, so a stale handle is refused as
    // invalid unless a test sets nextHandle back.
    platform::Handle handle = nextHandle++;
    open_[handle] = OpenFile{name, 0};
    return handle;
}

int FakeFileSystem::openExisting(const char* name, platform::Handle* handle, bool* permanent) {
    CallRecord record{FileCall::OPEN_EXISTING, name, 0, 0, 0, 0, 0};
    // A planned fault wins over the checks below, which all ask for a result of 0. A hit here has
    // a non-zero errorNumber, since faultHits lets a plan without one hit writes only.
    if (faultHits(FileCall::OPEN_EXISTING)) record.result = fault.errorNumber;
    auto found = files.find(name);
    if (record.result == 0 && found == files.end()) record.result = platform::CODE_FILE_NOT_FOUND;
    // The result must be tested first: for a missing file found is the end iterator and may not be
    // followed.
    if (record.result == 0 && found->second.isDirectory) {
        record.result = platform::CODE_ACCESS_DENIED;
    }
    if (record.result == 0) {
        *handle = record.handle = hand(name);
        *permanent = found->second.isStandard;
    }
    return logged(record);
}

int FakeFileSystem::createOrTruncate(const char* name, platform::Handle* handle, bool* permanent) {
    CallRecord record{FileCall::CREATE_OR_TRUNCATE, name, 0, 0, 0, 0, 0};
    // Returns before files is touched, so a failed creation neither adds the file nor empties an
    // existing one.
    if (faultHits(FileCall::CREATE_OR_TRUNCATE)) return failed(record, fault.errorNumber);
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

int FakeFileSystem::readSome(platform::Handle handle, unsigned char* into, int capacity,
                             int* count) {
    CallRecord record{FileCall::READ_SOME, nameOf(handle), handle, capacity, 0, 0, 0};
    if (faultHits(FileCall::READ_SOME)) return failed(record, fault.errorNumber);
    auto found = open_.find(handle);
    if (found == open_.end()) return failed(record, platform::CODE_INVALID_HANDLE);
    // Looked up by name on every read, so bytes appended through another handle are seen at once.
    const std::string& bytes = files[found->second.name].bytes;
    // With readChunk 4, a capacity of 10 and a file of 6 bytes, successive reads deliver 4, 2 and
    // 0 bytes; the 0 comes with result 0 and marks the end of the file.
    std::size_t limit =
        static_cast<std::size_t>(readChunk > 0 ? std::min(readChunk, capacity) : capacity);
    // The minimum keeps the unsigned subtraction from wrapping when the file was truncated behind
    // an open handle: 5 bytes at position 8 leave 0, not a huge number.
    std::size_t available = bytes.size() - std::min(bytes.size(), found->second.position);
    std::size_t taken = std::min(limit, available);
    std::memcpy(into, bytes.data() + found->second.position, taken);
    found->second.position += taken;
    *count = record.transferred = static_cast<int>(taken);
    return logged(record);
}

int FakeFileSystem::writeOnce(platform::Handle handle, const unsigned char* from, int count,
                              int* written) {
    CallRecord record{FileCall::WRITE_ONCE, nameOf(handle), handle, count, 0, 0, 0};
    int taking = count;
    if (faultHits(FileCall::WRITE_ONCE)) {
        // A plan with shortBy set shortens the write and reports success, even if it has an
        // errorNumber too.
        if (fault.shortBy == 0) return failed(record, fault.errorNumber);
        // With shortBy 3 a write of 10 bytes takes 7; with shortBy 12 it takes none, never a
        // negative count.
        taking = std::max(0, count - fault.shortBy);
    }
    auto found = open_.find(handle);
    if (found == open_.end()) return failed(record, platform::CODE_INVALID_HANDLE);
    // Writes go to the end of the file and neither use nor move the handle's position, which
    // serves reading alone.
    files[found->second.name].bytes.append(reinterpret_cast<const char*>(from),
                                           static_cast<std::size_t>(taking));
    *written = record.transferred = taking;
    return logged(record);
}

int FakeFileSystem::release(platform::Handle handle) {
    CallRecord record{FileCall::RELEASE, nameOf(handle), handle, 0, 0, 0, 0};
    // As with POSIX close, the handle is gone even when releasing reports a failure.
    bool known = open_.erase(handle) != 0;
    // The fault's number comes before the invalid-handle code below, so a planned failure is
    // reported whether or not the handle was open.
    if (faultHits(FileCall::RELEASE)) return failed(record, fault.errorNumber);
    // Releasing a handle a second time ends here, as the first release has erased it.
    if (!known) record.result = platform::CODE_INVALID_HANDLE;
    return logged(record);
}

int FakeFileSystem::isDevice(platform::Handle handle, bool* answer) {
    CallRecord record{FileCall::IS_DEVICE, nameOf(handle), handle, 0, 0, 0, 0};
    if (faultHits(FileCall::IS_DEVICE)) return failed(record, fault.errorNumber);
    auto found = open_.find(handle);
    if (found == open_.end()) return failed(record, platform::CODE_INVALID_HANDLE);
    *answer = files[found->second.name].isDevice;
    return logged(record);
}

// Not a call of the program's, so neither logged nor failed.
int FakeFileSystem::bytesLeft(platform::Handle handle, std::int64_t* left) {
    *left = -1;
    // The -1 set above stays for an unknown handle and for a device; the returned code tells them
    // apart, since a device gives 0.
    auto open = open_.find(handle);
    if (open == open_.end()) return platform::CODE_INVALID_HANDLE;
    const FakeFile& file = files.at(open->second.name);
    if (file.isDevice) return 0;
    std::size_t size = file.bytes.size();
    *left = static_cast<std::int64_t>(size - std::min(size, open->second.position));
    return 0;
}

}  // namespace support
