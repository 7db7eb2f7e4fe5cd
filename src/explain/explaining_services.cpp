// The explaining file services.
#include "explain/explaining_services.h"

#include "platform/program_codes.h"

namespace explain {

using platform::Handle;

// Passes the picture's calls on to the given services and copies the bytes they deliver into
// keptBytes, with the dry result built on top of that table. The table's context is this object's
// own address, so the object must outlive every call through it. A successful open records the
// handle; release or finish, whichever comes first, then learns the size while that handle is
// still valid.
ExplainingServices::ExplainingServices(const platform::FileServices& system, const char* picture,
                                       PictureBytes& kept)
    : systemFiles(system),
      pictureName(picture),
      keptBytes(kept),
      pictureTable{this, open, nullptr, read, write, release, isDevice, nullptr},
      dry(pictureTable) {}

void ExplainingServices::finish() {
    dry.finish();
    if (!pictureOpen) return;
    learnSize();
    pictureOpen = false;
    // A handle that open reported as permanent is not given back here.
    if (!picturePermanent) (void)systemFiles.release(systemFiles.context, pictureHandle);
}

void ExplainingServices::learnSize() {
    lookPastCells(systemFiles, pictureHandle, keptBytes, nullptr);
}

int ExplainingServices::open(void* context, const char* /*test.dat*/, Handle* handle,
                             bool* permanent) {
    ExplainingServices& self = of(context);
    // The name asked for is ignored: pictureName is opened in its place.
    int code = self.systemFiles.openExisting(self.systemFiles.context, self.pictureName, handle,
                                             permanent);
    if (code == 0) {
        self.pictureOpen = true;
        self.picturePermanent = *permanent;
        self.pictureHandle = *handle;
    }
    return code;
}

int ExplainingServices::read(void* context, Handle handle, unsigned char* into, int capacity,
                             int* count) {
    ExplainingServices& self = of(context);
    int code = self.systemFiles.readSome(self.systemFiles.context, handle, into, capacity, count);
    // The reader takes nothing from a read that failed or claims more than it was asked for.
    bool delivered = code == 0 && *count > 0 && *count <= capacity;
    // With a capacity of 512, a count of 600 keeps nothing, yet code and count still reach the
    // caller unchanged.
    if (delivered) self.keptBytes.append(into, static_cast<std::size_t>(*count));
    // A successful read of zero bytes marks the end of the picture; a failed one does not.
    if (code == 0 && *count == 0) self.keptBytes.noteEnd();
    return code;
}

// Only the picture is open here, for reading.
int ExplainingServices::write(void* /*context*/, Handle /*handle*/, const unsigned char* /*from*/,
                              int /*count*/, int* /*written*/) {
    return platform::CODE_NOT_OPEN_FOR_WRITING;
}

int ExplainingServices::release(void* context, Handle handle) {
    ExplainingServices& self = of(context);
    if (self.pictureOpen && handle == self.pictureHandle) {
        self.learnSize();
        // Cleared so that a later finish neither asks for the size again nor releases the handle
        // twice.
        self.pictureOpen = false;
    }
    return self.systemFiles.release(self.systemFiles.context, handle);
}

int ExplainingServices::isDevice(void* context, Handle handle, bool* answer) {
    ExplainingServices& self = of(context);
    return self.systemFiles.isDevice(self.systemFiles.context, handle, answer);
}

}  // namespace explain
