// Passing the run's file calls through, keeping what reaches test.res.
#include "batch/recording_files.h"

#include <cstring>

#include "platform/program_codes.h"

namespace batch {
namespace {

// Stands between a run and the inner file services: calls are forwarded, the handles left open are
// noted, and the bytes written to the file last created are copied aside. The table built in the
// constructor carries the object as its context, and the static functions cast it back here.
// createOrTruncate starts a record, writeOnce adds to it, and release ends it while its bytes stay
// readable. After a run releaseLeftovers closes what is still open; clear resets the record but
// not the list of handles.
RecordingFiles& of(void* context) { return *static_cast<RecordingFiles*>(context); }

}  // namespace

// The table is filled by position, so its entries must keep the order of the fields of
// FileServices. It holds this, so a copied object would call back into the first one. The guarded
// keys are kept by pointer and must outlive the object.
RecordingFiles::RecordingFiles(const platform::CompanionFiles& folder, bool keptByFiles,
                               const FileKey* guardedKeys, int guardedKeyCount)
    : access(folder),
      refusedByFiles(keptByFiles),
      inner(*folder.runFiles(folder.context)),
      table{this,      openExisting, createOrTruncate, readSome,
            writeOnce, release,      isDevice,         bytesLeft},
      guarded(guardedKeys),
      guardedCount(guardedKeyCount) {}

void RecordingFiles::opened(platform::Handle handle, bool permanent) {
    // A permanent handle is not noted, so releaseLeftovers leaves it open.
    if (permanent || openCount == static_cast<int>(sizeof openHandles / sizeof openHandles[0])) {
        return;
    }
    openHandles[openCount++] = handle;
}

void RecordingFiles::released(platform::Handle handle) {
    for (int i = 0; i < openCount; ++i) {
        if (openHandles[i] == handle) {
            // The last handle fills the gap: releasing 5 from 5, 6, 7 leaves 7, 6.
            openHandles[i] = openHandles[--openCount];
            return;
        }
    }
}

bool RecordingFiles::guards(const char* name) const {
    if (guardedCount == 0) return false;
    // Truncating the batch's own report would cut the lines written before.
    platform::FileStatus status;
    // A name with no status or no identity, such as a file not there yet, counts as not guarded,
    // and the create goes on.
    if (access.status(access.context, name, &status).failed() || !status.identified) return false;
    for (int i = 0; i < guardedCount; ++i) {
        if (guarded[i] == status.key) return true;
    }
    return false;
}

void RecordingFiles::releaseLeftovers() {
    while (openCount > 0) (void)inner.release(inner.context, openHandles[--openCount]);
    resultOpen = false;
}

int RecordingFiles::openExisting(void* context, const char* name, platform::Handle* handle,
                                 bool* permanent) {
    RecordingFiles& files = of(context);
    int code = files.inner.openExisting(files.inner.context, name, handle, permanent);
    if (code == 0) files.opened(*handle, *permanent);
    return code;
}

int RecordingFiles::createOrTruncate(void* context, const char* name, platform::Handle* handle,
                                     bool* permanent) {
    RecordingFiles& files = of(context);
    // Where the run's files refuse the guarded ones themselves, they are not asked twice.
    if (!files.refusedByFiles && files.guards(name)) return platform::CODE_FILE_IN_USE;
    int code = files.inner.createOrTruncate(files.inner.context, name, handle, permanent);
    // Only a create that succeeded replaces the record; after a failed one the earlier bytes
    // stand.
    if (code == 0) {
        files.opened(*handle, *permanent);
        files.created = true;
        files.resultOpen = true;
        files.resultHandle = *handle;
        files.count = 0;
    }
    return code;
}

int RecordingFiles::readSome(void* context, platform::Handle handle, unsigned char* into,
                             int capacity, int* got) {
    const platform::FileServices& system = of(context).inner;
    return system.readSome(system.context, handle, into, capacity, got);
}

int RecordingFiles::writeOnce(void* context, platform::Handle handle, const unsigned char* from,
                              int length, int* written) {
    RecordingFiles& files = of(context);
    int code = files.inner.writeOnce(files.inner.context, handle, from, length, written);
    if (code == 0 && files.resultOpen && handle == files.resultHandle) {
        int room = static_cast<int>(sizeof files.bytes) - files.count;
        // Counts what was written, not what was asked: with 30 bytes kept and 5 written, room is 2
        // and 2 are kept, while the run still sees 5.
        int kept = *written < room ? *written : room;
        if (kept > 0) {
            std::memcpy(files.bytes + files.count, from, static_cast<std::size_t>(kept));
            files.count += kept;
        }
    }
    return code;
}

int RecordingFiles::release(void* context, platform::Handle handle) {
    RecordingFiles& files = of(context);
    // The system may give the same number to the next file opened, whose writes must not join the
    // record.
    if (files.resultOpen && handle == files.resultHandle) files.resultOpen = false;
    files.released(handle);
    return files.inner.release(files.inner.context, handle);
}

int RecordingFiles::isDevice(void* context, platform::Handle handle, bool* answer) {
    const platform::FileServices& system = of(context).inner;
    return system.isDevice(system.context, handle, answer);
}

int RecordingFiles::bytesLeft(void* context, platform::Handle handle, std::int64_t* left) {
    const platform::FileServices& system = of(context).inner;
    return system.bytesLeft(system.context, handle, left);
}

}  // namespace batch
