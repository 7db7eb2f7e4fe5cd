// Passing the run's file calls through, keeping what reaches test.res.
#include "batch/recording_files.h"

#include <cstring>

namespace batch {
namespace {

RecordingFiles& of(void* context) { return *static_cast<RecordingFiles*>(context); }

}  // namespace

RecordingFiles::RecordingFiles(const platform::FileServices& passedTo)
    : inner(passedTo), table{this,      openExisting, createOrTruncate, readSome,
                             writeOnce, release,      isDevice,         bytesLeft} {}

int RecordingFiles::openExisting(void* context, const char* name, platform::Handle* handle,
                                 bool* permanent) {
    const platform::FileServices& system = of(context).inner;
    return system.openExisting(system.context, name, handle, permanent);
}

int RecordingFiles::createOrTruncate(void* context, const char* name, platform::Handle* handle,
                                     bool* permanent) {
    RecordingFiles& files = of(context);
    int code = files.inner.createOrTruncate(files.inner.context, name, handle, permanent);
    if (code == 0) {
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
    if (files.resultOpen && handle == files.resultHandle) files.resultOpen = false;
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
