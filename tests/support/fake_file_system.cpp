// The in-memory file system.
#include "support/fake_file_system.h"

#include <algorithm>
#include <cstring>

namespace support {
namespace {

constexpr int MISSING = 2;
constexpr int ACCESS_DENIED = 5;
constexpr int BAD_HANDLE = 6;

FakeFileSystem* active = nullptr;

int openExistingCall(const char* name, platform::Handle* handle) {
    return active->openExisting(name, handle);
}
int createCall(const char* name, platform::Handle* handle) {
    return active->createOrTruncate(name, handle);
}
int readCall(platform::Handle handle, unsigned char* into, int capacity, int* count) {
    return active->readSome(handle, into, capacity, count);
}
int writeCall(platform::Handle handle, const unsigned char* from, int count, int* written) {
    return active->writeOnce(handle, from, count, written);
}
int releaseCall(platform::Handle handle) { return active->release(handle); }
int isDeviceCall(platform::Handle handle, bool* answer) { return active->isDevice(handle, answer); }

const platform::FileServices FAKE_FILE_SERVICES = {
    openExistingCall, createCall, readCall, writeCall, releaseCall, isDeviceCall, 3,
};

}  // namespace

FakeFileSystem::FakeFileSystem() : previous_(active) { active = this; }

FakeFileSystem::~FakeFileSystem() { active = previous_; }

const platform::FileServices* FakeFileSystem::services() { return &FAKE_FILE_SERVICES; }

void FakeFileSystem::reset() {
    files.clear();
    fault = FaultPlan{};
    readChunk = 0;
    nextHandle = 3;
    log.clear();
    faultsFired = 0;
    open_.clear();
    counts_.clear();
    matching_ = 0;
}

int FakeFileSystem::calls(FileCall call) const {
    if (call == FileCall::ANY) {
        int total = 0;
        for (const auto& [kind, count] : counts_) total += count;
        return total;
    }
    auto found = counts_.find(call);
    return found == counts_.end() ? 0 : found->second;
}

std::string FakeFileSystem::contents(const std::string& name) const {
    auto found = files.find(name);
    return found == files.end() ? "<missing>" : found->second.bytes;
}

bool FakeFileSystem::faultHits(FileCall call) {
    ++counts_[call];
    if (fault.occurrence == 0 || (fault.call != FileCall::ANY && fault.call != call)) return false;
    // A plan that only shortens writes leaves every other call alone.
    if (fault.errorNumber == 0 && call != FileCall::WRITE_ONCE) return false;
    ++matching_;
    bool hits = matching_ == fault.occurrence || (fault.persistent && matching_ > fault.occurrence);
    if (hits) ++faultsFired;
    return hits;
}

platform::Handle FakeFileSystem::hand(const std::string& name) {
    platform::Handle handle = nextHandle++;
    open_[handle] = OpenFile{name, 0};
    return handle;
}

int FakeFileSystem::openExisting(const char* name, platform::Handle* handle) {
    log.push_back(std::string("open ") + name);
    if (faultHits(FileCall::OPEN_EXISTING)) return fault.errorNumber;
    auto found = files.find(name);
    if (found == files.end()) return MISSING;
    if (found->second.isDirectory) return ACCESS_DENIED;
    *handle = hand(name);
    return 0;
}

int FakeFileSystem::createOrTruncate(const char* name, platform::Handle* handle) {
    log.push_back(std::string("create ") + name);
    if (faultHits(FileCall::CREATE_OR_TRUNCATE)) return fault.errorNumber;
    auto found = files.find(name);
    if (found != files.end() && (found->second.isDirectory || found->second.readOnly)) {
        return ACCESS_DENIED;
    }
    // A device keeps what it was sent; only a disk file is truncated.
    if (found == files.end() || !found->second.isDevice) files[name].bytes.clear();
    *handle = hand(name);
    return 0;
}

int FakeFileSystem::readSome(platform::Handle handle, unsigned char* into, int capacity,
                             int* count) {
    log.push_back("read " + std::to_string(handle) + " " + std::to_string(capacity));
    if (faultHits(FileCall::READ_SOME)) return fault.errorNumber;
    auto found = open_.find(handle);
    if (found == open_.end()) return BAD_HANDLE;
    const std::string& bytes = files[found->second.name].bytes;
    std::size_t limit =
        static_cast<std::size_t>(readChunk > 0 ? std::min(readChunk, capacity) : capacity);
    std::size_t available = bytes.size() - std::min(bytes.size(), found->second.position);
    std::size_t taken = std::min(limit, available);
    std::memcpy(into, bytes.data() + found->second.position, taken);
    found->second.position += taken;
    *count = static_cast<int>(taken);
    return 0;
}

int FakeFileSystem::writeOnce(platform::Handle handle, const unsigned char* from, int count,
                              int* written) {
    log.push_back("write " + std::to_string(handle) + " " + std::to_string(count));
    int taking = count;
    if (faultHits(FileCall::WRITE_ONCE)) {
        if (fault.shortBy == 0) return fault.errorNumber;
        taking = std::max(0, count - fault.shortBy);
    }
    auto found = open_.find(handle);
    if (found == open_.end()) return BAD_HANDLE;
    files[found->second.name].bytes.append(reinterpret_cast<const char*>(from),
                                           static_cast<std::size_t>(taking));
    *written = taking;
    return 0;
}

int FakeFileSystem::release(platform::Handle handle) {
    log.push_back("release " + std::to_string(handle));
    // As with POSIX close, the handle is gone even when releasing reports a failure.
    bool known = open_.erase(handle) != 0;
    if (faultHits(FileCall::RELEASE)) return fault.errorNumber;
    return known ? 0 : BAD_HANDLE;
}

int FakeFileSystem::isDevice(platform::Handle handle, bool* answer) {
    log.push_back("isDevice " + std::to_string(handle));
    if (faultHits(FileCall::IS_DEVICE)) return fault.errorNumber;
    auto found = open_.find(handle);
    if (found == open_.end()) return BAD_HANDLE;
    *answer = files[found->second.name].isDevice;
    return 0;
}

}  // namespace support
