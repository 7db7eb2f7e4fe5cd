// test.dat held in memory: file services that serve a host's bytes as the picture, for the
// playground page and the Python module, which have no folder. Each opening reads from the
// start; without bytes there is no test.dat. Nothing else can be opened or created: a run
// needs the explaining services above these, which keep test.res in memory.
#pragma once

#include <cstddef>

#include "platform/file_services.h"

namespace explain {

class MemoryPicture {
public:
    // How many reads go by between two calls of the host's hook: 32 KiB of picture.
    static constexpr int READS_PER_HOOK = 256;

    // The length bytes from from, which stay the caller's and must outlive the services; from
    // null: no test.dat.
    MemoryPicture(const unsigned char* from, std::size_t length);
    MemoryPicture(const MemoryPicture&) = delete;
    MemoryPicture& operator=(const MemoryPicture&) = delete;

    [[nodiscard]] const platform::FileServices& services() const { return table; }

    // From now on hook(context) is called after every READS_PER_HOOK reads, so that a host can
    // look out for its interrupt key while a long picture is read.
    void hookReads(void (*hook)(void*), void* context) {
        readHook = hook;
        readHookContext = context;
    }

private:
    static constexpr platform::Handle HANDLE = 3;

    static int open(void* context, const char* name, platform::Handle* handle, bool* permanent);
    static int create(void* context, const char* name, platform::Handle* handle, bool* permanent);
    static int read(void* context, platform::Handle handle, unsigned char* into, int capacity,
                    int* count);
    static int write(void* context, platform::Handle handle, const unsigned char* from, int count,
                     int* written);
    static int release(void* context, platform::Handle handle);
    static int isDevice(void* context, platform::Handle handle, bool* answer);
    static int bytesLeft(void* context, platform::Handle handle, std::int64_t* left);

    const unsigned char* bytes;
    std::size_t size;
    std::size_t position = 0;
    int readsToHook = READS_PER_HOOK;
    void (*readHook)(void*) = nullptr;
    void* readHookContext = nullptr;
    platform::FileServices table;
};

}  // namespace explain
