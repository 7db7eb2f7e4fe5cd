// The explaining file services.
#include "explain/explaining_services.h"

#include "platform/program_codes.h"

namespace explain {

using platform::Handle;

ExplainingServices::ExplainingServices(const platform::FileServices& system, const char* picture,
                                       PictureBytes& kept)
    : system_(system), picture_(picture), kept_(kept), services_{this,     open,   create,
                                                                 read,     write,  release,
                                                                 isDevice, nullptr} {}

void ExplainingServices::finish() {
    if (!pictureOpen_) return;
    learnSize();
    pictureOpen_ = false;
    if (!picturePermanent_) (void)system_.release(system_.context, pictureHandle_);
}

void ExplainingServices::learnSize() {
    if (system_.bytesLeft == nullptr) return;
    std::int64_t left = -1;
    if (system_.bytesLeft(system_.context, pictureHandle_, &left) == 0 && left >= 0) {
        kept_.fileSize = kept_.readCount() + static_cast<Offset>(left);
    }
}

int ExplainingServices::open(void* context, const char* /*test.dat*/, Handle* handle,
                             bool* permanent) {
    ExplainingServices& self = of(context);
    int code = self.system_.openExisting(self.system_.context, self.picture_, handle, permanent);
    if (code == 0) {
        self.pictureOpen_ = true;
        self.picturePermanent_ = *permanent;
        self.pictureHandle_ = *handle;
    }
    return code;
}

int ExplainingServices::create(void* context, const char* /*test.res*/, Handle* handle,
                               bool* permanent) {
    ExplainingServices& self = of(context);
    self.resultCreated = true;
    self.result.clear();
    *handle = RESULT_HANDLE;
    *permanent = false;
    return 0;
}

int ExplainingServices::read(void* context, Handle handle, unsigned char* into, int capacity,
                             int* count) {
    ExplainingServices& self = of(context);
    if (handle == RESULT_HANDLE) return platform::CODE_NOT_OPEN_FOR_READING;
    int code = self.system_.readSome(self.system_.context, handle, into, capacity, count);
    // The reader takes nothing from a read that failed or claims more than it was asked for.
    bool delivered = code == 0 && *count > 0 && *count <= capacity;
    if (delivered) self.kept_.append(into, static_cast<std::size_t>(*count));
    if (self.nextRead_ == NextRead::WATCHED) {
        self.nextRead_ = delivered ? NextRead::DELIVERED : NextRead::EMPTY;
    }
    return code;
}

int ExplainingServices::write(void* context, Handle handle, const unsigned char* from, int count,
                              int* written) {
    ExplainingServices& self = of(context);
    if (handle != RESULT_HANDLE) return platform::CODE_NOT_OPEN_FOR_WRITING;
    self.result.insert(self.result.end(), from, from + count);
    *written = count;
    return 0;
}

int ExplainingServices::release(void* context, Handle handle) {
    ExplainingServices& self = of(context);
    if (handle == RESULT_HANDLE) return 0;
    if (self.pictureOpen_ && handle == self.pictureHandle_) {
        self.learnSize();
        self.pictureOpen_ = false;
    }
    return self.system_.release(self.system_.context, handle);
}

int ExplainingServices::isDevice(void* context, Handle handle, bool* answer) {
    ExplainingServices& self = of(context);
    if (handle == RESULT_HANDLE) {
        *answer = false;
        return 0;
    }
    return self.system_.isDevice(self.system_.context, handle, answer);
}

}  // namespace explain
