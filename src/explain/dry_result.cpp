// test.res in memory, created and written as the probe says the system would let the run.
#include "explain/dry_result.h"

#include "platform/program_codes.h"
#include "run/program_run.h"

namespace explain {

using platform::Handle;
using platform::Untold;

// Hands a run a table of file services whose context is this object: calls on RESULT_HANDLE are
// answered here, and those on other handles go on to the inner services. With a probe set, the
// creation, each write and the release ask it in turn through the same found record, so a refusal
// reaches the run as a code. The bytes and the created mark outlive the release, and clear() makes
// the object ready for the next run.
DryResult::DryResult(const platform::FileServices& services)
    : inner(services), table{this,      openExisting, createOrTruncate, readSome,
                             writeOnce, release,      isDevice,         bytesLeft} {}

// finish() and release() end a probe through the files set here, so one still open must be ended
// before others are set.
void DryResult::askAbout(const ResultProbe& asked) { probe = asked; }

void DryResult::clear() {
    // Comes first, as probeEnd needs the found record that is reset below.
    finish();
    wasCreated = false;
    open = false;
    untoldWhy = Untold::NOTHING;
    found = platform::CreationProbe{};
    bytes.clear();
}

void DryResult::finish() {
    if (!probing) return;
    // Lowered before the call, so that a later finish(), from clear() or the destructor, does not
    // end the same probe twice.
    probing = false;
    (void)probe.files->probeEnd(probe.files->context, &found);
}

int DryResult::openExisting(void* context, const char* name, Handle* handle, bool* permanent) {
    const platform::FileServices& system = of(context).inner;
    return system.openExisting(system.context, name, handle, permanent);
}

int DryResult::createOrTruncate(void* context, const char* name, Handle* handle, bool* permanent) {
    DryResult& self = of(context);
    // An earlier creation may still hold a probe, and the reset of found would lose it unended.
    self.finish();
    self.found = platform::CreationProbe{};
    if (self.probe.files != nullptr) {
        const platform::CompanionFiles& files = *self.probe.files;
        // A probe without a name asks about the name the run gave.
        const char* asked = self.probe.name.empty() ? name : self.probe.name.c_str();
        platform::CallResult refused = files.probeCreation(files.context, asked, &self.found);
        // A refusal leaves before wasCreated and open are set, so after clear() created() stays
        // false.
        if (refused.failed()) return refused.code;
        self.probing = true;
        // The first reason stays, also one given through cannotTell() before the creation.
        if (self.untoldWhy == Untold::NOTHING) self.untoldWhy = self.found.untold;
    }
    self.wasCreated = true;
    self.open = true;
    self.bytes.clear();
    *handle = RESULT_HANDLE;
    *permanent = false;
    return 0;
}

int DryResult::readSome(void* context, Handle handle, unsigned char* into, int capacity,
                        int* count) {
    // The result is open for writing only, as the system's would be.
    if (handle == RESULT_HANDLE) return platform::CODE_INVALID_HANDLE;
    const platform::FileServices& system = of(context).inner;
    return system.readSome(system.context, handle, into, capacity, count);
}

int DryResult::writeOnce(void* context, Handle handle, const unsigned char* from, int count,
                         int* written) {
    DryResult& self = of(context);
    if (handle != RESULT_HANDLE) {
        return self.inner.writeOnce(self.inner.context, handle, from, count, written);
    }
    if (!self.open) return platform::CODE_INVALID_HANDLE;
    // Serves both as the count offered and as the place for the count taken. If the probe takes 5
    // of 12 bytes, 5 are kept and *written is 5, a short write; without a probe all 12 are kept.
    auto taken = static_cast<std::size_t>(count);
    if (self.probing) {
        const platform::CompanionFiles& files = *self.probe.files;
        platform::CallResult failed =
            files.probeWrite(files.context, &self.found, from, taken, &taken);
        if (failed.failed()) return failed.code;
        if (self.untoldWhy == Untold::NOTHING) self.untoldWhy = self.found.untold;
    }
    self.bytes.insert(self.bytes.end(), from, from + taken);
    *written = static_cast<int>(taken);
    return 0;
}

int DryResult::release(void* context, Handle handle) {
    DryResult& self = of(context);
    if (handle != RESULT_HANDLE) return self.inner.release(self.inner.context, handle);
    if (!self.open) return platform::CODE_INVALID_HANDLE;
    self.open = false;
    if (!self.probing) return 0;
    // Lowered first, so that finish() does not end the probe again. The code of probeEnd is
    // returned, so a failure at closing reaches the run, though the file already counts as closed.
    self.probing = false;
    const platform::CompanionFiles& files = *self.probe.files;
    return files.probeEnd(files.context, &self.found).code;
}

int DryResult::isDevice(void* context, Handle handle, bool* answer) {
    DryResult& self = of(context);
    if (handle == RESULT_HANDLE) {
        *answer = self.found.kind == platform::FileKind::DEVICE;
        return 0;
    }
    return self.inner.isDevice(self.inner.context, handle, answer);
}

int DryResult::bytesLeft(void* context, Handle handle, std::int64_t* left) {
    const platform::FileServices& system = of(context).inner;
    // No regular file to read on: the result, or services that cannot tell.
    if (handle == RESULT_HANDLE || system.bytesLeft == nullptr) {
        *left = -1;
        return 0;
    }
    return system.bytesLeft(system.context, handle, left);
}

std::string untoldWords(Untold why, const std::string& file) {
    switch (why) {
        case Untold::NOTHING:
            break;
        case Untold::FIFO:
            return file +
                   " is a FIFO: the line would go to whatever reads it, or the run would "
                   "wait for a reader";
        case Untold::SOCKET:
            return file + " is a socket, and only opening it tells what that does";
        case Untold::DEVICE:
            return file + " is a device, and only writing to it tells whether it takes the line";
        case Untold::SHARED_FOLDER:
            return file +
                   " lies in or is reached through a sticky folder that others may write "
                   "to, where the system may refuse to follow a link or to create over "
                   "another user's file";
        case Untold::NO_UNNAMED_FILE:
            return "the file system of " + file + " makes no unnamed file to try the creation on";
        case Untold::FULL:
            return "the file system of " + file +
                   " has little room left, and only writing tells whether the line fits";
        case Untold::ACCESS_CHECK:
            return "the system's access check would not let " + file +
                   " be made, but a privileged user may be let through";
        case Untold::HIDDEN_FILE:
            return file + " is a hidden or system file, which creating may be refused over";
        case Untold::LINK:
            return file + " is a link whose target is missing or changes while it is looked at";
        case Untold::NO_DISK_FILE:
            return file +
                   " is no file on a disk (a device, a pipe or a socket), and only "
                   "opening it tells what that does";
        case Untold::EARLIER_FOLDER:
            return "an earlier folder of the list writes this folder's test.dat or " + file +
                   ", and what it leaves there cannot be told";
    }
    // NOTHING comes here and gives no words.
    return {};
}

std::string resultBeside(const std::string& picture) {
    if (picture == "-") return program::RESULT_NAME;
#ifdef _WIN32
    // A drive's colon ends the folder part too: C:cat.dat gives C: and then the result's name.
    std::size_t end = picture.find_last_of("/\\:");
#else
    std::size_t end = picture.rfind('/');
#endif
    if (end == std::string::npos) return program::RESULT_NAME;
    // The separator is kept: in art/cat.dat the slash is at 3, so the four characters art/ go
    // before the name, and /cat.dat gives the root folder.
    return picture.substr(0, end + 1) + program::RESULT_NAME;
}

}  // namespace explain
