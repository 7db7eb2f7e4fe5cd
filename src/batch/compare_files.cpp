// test.res in memory, and the comparison with the one on disk.
#include "batch/compare_files.h"

#include <cstring>

#include "platform/program_codes.h"
#include "run/program_run.h"

namespace batch {
namespace {

CompareFiles& of(void* context) { return *static_cast<CompareFiles*>(context); }

}  // namespace

CompareFiles::CompareFiles(const RecordingFiles& passedTo, const platform::CompanionFiles& folder)
    : recording(passedTo),
      inner(passedTo.files()),
      access(folder),
      table{this,      openExisting, createOrTruncate, readSome,
            writeOnce, release,      isDevice,         bytesLeft} {}

void CompareFiles::readOnDisk() {
    platform::FileStart start;
    CallResult read = access.readStart(access.context, program::RESULT_NAME, &start);
    existing = ExistingFile{};
    if (read.failed()) {
        existing.kind = ExistingFile::Kind::UNREADABLE;
        existing.error = read.error;
    } else if (start.kind == platform::FileKind::REGULAR) {
        existing.kind = ExistingFile::Kind::REGULAR;
        std::memcpy(existing.bytes, start.bytes, sizeof existing.bytes);
        existing.length = start.length;
        existing.longer = start.longer;
    } else if (start.kind != platform::FileKind::NONE) {
        existing.kind = ExistingFile::Kind::OTHER;
    }
}

bool CompareFiles::same() const {
    if (!created || existing.kind == ExistingFile::Kind::OTHER) return true;
    if (existing.kind != ExistingFile::Kind::REGULAR) return false;
    return !existing.longer && written == count && existing.length == count &&
           std::memcmp(existing.bytes, bytes, static_cast<std::size_t>(count)) == 0;
}

int CompareFiles::openExisting(void* context, const char* name, platform::Handle* handle,
                               bool* permanent) {
    const platform::FileServices& system = of(context).inner;
    return system.openExisting(system.context, name, handle, permanent);
}

int CompareFiles::createOrTruncate(void* context, const char* name, platform::Handle* handle,
                                   bool* permanent) {
    CompareFiles& files = of(context);
    bool device = false;
    if (files.recording.guards(name)) return platform::CODE_FILE_IN_USE;
    if (CallResult refused = files.access.creation(files.access.context, name, &device);
        refused.failed()) {
        return refused.code;
    }
    files.created = true;
    files.device = device;
    files.count = 0;
    files.written = 0;
    *handle = RESULT_HANDLE;
    *permanent = false;
    return 0;
}

int CompareFiles::readSome(void* context, platform::Handle handle, unsigned char* into,
                           int capacity, int* got) {
    // The result is open for writing only.
    if (handle == RESULT_HANDLE) return platform::CODE_INVALID_HANDLE;
    const platform::FileServices& system = of(context).inner;
    return system.readSome(system.context, handle, into, capacity, got);
}

int CompareFiles::writeOnce(void* context, platform::Handle handle, const unsigned char* from,
                            int length, int* written) {
    CompareFiles& files = of(context);
    if (handle != RESULT_HANDLE) {
        return files.inner.writeOnce(files.inner.context, handle, from, length, written);
    }
    int room = static_cast<int>(sizeof files.bytes) - files.count;
    int kept = length < room ? length : room;
    if (kept > 0) {
        std::memcpy(files.bytes + files.count, from, static_cast<std::size_t>(kept));
        files.count += kept;
    }
    files.written += length;
    *written = length;
    return 0;
}

int CompareFiles::release(void* context, platform::Handle handle) {
    if (handle == RESULT_HANDLE) return 0;
    const platform::FileServices& system = of(context).inner;
    return system.release(system.context, handle);
}

int CompareFiles::isDevice(void* context, platform::Handle handle, bool* answer) {
    CompareFiles& files = of(context);
    if (handle == RESULT_HANDLE) {
        *answer = files.device;
        return 0;
    }
    return files.inner.isDevice(files.inner.context, handle, answer);
}

int CompareFiles::bytesLeft(void* context, platform::Handle handle, std::int64_t* left) {
    if (handle == RESULT_HANDLE) {
        *left = -1;
        return 0;
    }
    const platform::FileServices& system = of(context).inner;
    return system.bytesLeft(system.context, handle, left);
}

}  // namespace batch
