// The run's file services in a folder, passed through, with the bytes the run writes to
// test.res kept for the report: the batch never reads test.res back.
#pragma once

#include "platform/file_services.h"

namespace batch {

class RecordingFiles {
public:
    // Over the inner services, which must outlive this.
    explicit RecordingFiles(const platform::FileServices& passedTo);
    RecordingFiles(const RecordingFiles&) = delete;
    RecordingFiles& operator=(const RecordingFiles&) = delete;

    // The services the run gets.
    [[nodiscard]] const platform::FileServices& files() const { return table; }

    // Forgets the last run's file.
    void clear() {
        created = false;
        resultOpen = false;
        count = 0;
    }

    [[nodiscard]] bool resultCreated() const { return created; }
    [[nodiscard]] const unsigned char* result() const { return bytes; }
    [[nodiscard]] int resultLength() const { return count; }

private:
    static int openExisting(void* context, const char* name, platform::Handle* handle,
                            bool* permanent);
    static int createOrTruncate(void* context, const char* name, platform::Handle* handle,
                                bool* permanent);
    static int readSome(void* context, platform::Handle handle, unsigned char* into, int capacity,
                        int* got);
    static int writeOnce(void* context, platform::Handle handle, const unsigned char* from,
                         int length, int* written);
    static int release(void* context, platform::Handle handle);
    static int isDevice(void* context, platform::Handle handle, bool* answer);
    static int bytesLeft(void* context, platform::Handle handle, std::int64_t* left);

    const platform::FileServices& inner;
    platform::FileServices table;
    bool created = false;
    bool resultOpen = false;
    platform::Handle resultHandle = 0;
    // The result line is at most 13 bytes; more is not kept.
    unsigned char bytes[32] = {};
    int count = 0;
};

}  // namespace batch
