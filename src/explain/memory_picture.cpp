// The picture in memory.
#include "explain/memory_picture.h"

#include <algorithm>
#include <cstring>

#include "platform/program_codes.h"
#include "run/program_run.h"

namespace explain {
namespace {

// Serves one block of memory through a table of plain functions, each of which finds its object
// again through the table's context pointer. Opening the picture by its name sets the one position
// back to 0, each read moves it on, and the count of bytes left is worked out from it. Every
// opening gives the same handle value and shares that position, so a second opening also rewinds
// the first. Creating and writing are refused with an error code.
MemoryPicture& pictureOf(void* context) { return *static_cast<MemoryPicture*>(context); }

}  // namespace

// The table holds this object's own address as its context, so a copied or moved object would hand
// its callers the old one. A null from gives size 0 whatever length says.
MemoryPicture::MemoryPicture(const unsigned char* from, std::size_t length)
    : bytes(from), size(from != nullptr ? length : 0), table{this,  open,    create,   read,
                                                             write, release, isDevice, bytesLeft} {}

int MemoryPicture::open(void* context, const char* name, platform::Handle* handle,
                        bool* permanent) {
    MemoryPicture& picture = pictureOf(context);
    if (picture.bytes == nullptr || std::strcmp(name, program::PICTURE_NAME) != 0) {
        return platform::CODE_FILE_NOT_FOUND;
    }
    picture.position = 0;
    *handle = HANDLE;
    *permanent = false;
    return 0;
}

int MemoryPicture::create(void* /*context*/, const char* /*name*/, platform::Handle* /*handle*/,
                          bool* /*permanent*/) {
    return platform::CODE_ACCESS_DENIED;
}

int MemoryPicture::read(void* context, platform::Handle handle, unsigned char* into, int capacity,
                        int* count) {
    MemoryPicture& picture = pictureOf(context);
    if (handle != HANDLE) return platform::CODE_INVALID_HANDLE;
    // The countdown moves only while a hook is set, so the 256th read after that calls it first,
    // before any byte of that read is copied.
    if (picture.readHook != nullptr && --picture.readsToHook == 0) {
        picture.readsToHook = READS_PER_HOOK;
        picture.readHook(picture.readHookContext);
    }
    // The position never passes size, so the difference cannot wrap. With size 300, position 256
    // and capacity 128, 44 bytes are taken; the next read takes 0 and still returns 0, which is
    // how the end shows.
    std::size_t taken =
        std::min(picture.size - picture.position, static_cast<std::size_t>(capacity));
    std::copy_n(picture.bytes + picture.position, taken, into);
    picture.position += taken;
    *count = static_cast<int>(taken);
    return 0;
}

int MemoryPicture::write(void* /*context*/, platform::Handle /*handle*/,
                         const unsigned char* /*from*/, int /*count*/, int* /*written*/) {
    return platform::CODE_INVALID_HANDLE;
}

int MemoryPicture::release(void* /*context*/, platform::Handle handle) {
    return handle == HANDLE ? 0 : platform::CODE_INVALID_HANDLE;
}

int MemoryPicture::isDevice(void* /*context*/, platform::Handle /*handle*/, bool* answer) {
    *answer = false;
    return 0;
}

// The picture is a regular file: what is left after the position can be told, so an
// explanation sees the bytes after the last cell too.
int MemoryPicture::bytesLeft(void* context, platform::Handle handle, std::int64_t* left) {
    MemoryPicture& picture = pictureOf(context);
    if (handle != HANDLE) return platform::CODE_INVALID_HANDLE;
    *left = static_cast<std::int64_t>(picture.size - picture.position);
    return 0;
}

}  // namespace explain
