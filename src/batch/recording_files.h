// The run's file services in a folder, passed through, with the bytes the run writes to
// test.res kept for the report (the batch never reads test.res back), every file the run left
// open released after it, and the batch's own report refused as a run's result file.
#pragma once

#include "batch/batch_system.h"
#include "platform/file_services.h"

namespace batch {

class RecordingFiles {
public:
    // Over the run's files of the companions' files, which must outlive this. A file created
    // for writing that is one of the guarded ones (the batch's standard output and error) is
    // refused as in use before it is truncated; by the run's files themselves where keptByFiles.
    RecordingFiles(const platform::CompanionFiles& folder, bool keptByFiles,
                   const FileKey* guardedKeys, int guardedKeyCount);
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

    // Whether the name leads to one of the guarded files, which a run may not create.
    [[nodiscard]] bool guards(const char* name) const;

    // Releases every file that the run left open (a run that stopped leaves its files).
    void releaseLeftovers();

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

    // Remembers a handle that the run opened, and forgets it when released.
    void opened(platform::Handle handle, bool permanent);
    void released(platform::Handle handle);

    const platform::CompanionFiles& access;
    bool refusedByFiles;
    const platform::FileServices& inner;
    platform::FileServices table;
    const FileKey* guarded;
    int guardedCount;
    // A run opens at most its picture and its result at once.
    platform::Handle openHandles[4] = {};
    int openCount = 0;
    bool created = false;
    bool resultOpen = false;
    platform::Handle resultHandle = 0;
    // The result line is at most 13 bytes; more is not kept.
    unsigned char bytes[32] = {};
    int count = 0;
};

}  // namespace batch
