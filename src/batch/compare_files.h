// The run's file services in a folder for a checking run: test.dat is read as the run reads
// it, and test.res is created, truncated and written in memory only, failing where the
// folder's services would fail; afterwards the file the folder holds is read for comparison.
// Nothing in the folder is created, opened for writing or changed.
#pragma once

#include "batch/batch_system.h"
#include "batch/recording_files.h"
#include "batch/report.h"
#include "platform/file_services.h"

namespace batch {

class CompareFiles {
public:
    // Over the run's recording services in the folder (which keep track of what the run leaves
    // open, and refuse the batch's own report as test.res) and the access that holds the
    // folder; both must outlive this.
    CompareFiles(const RecordingFiles& passedTo, const platform::CompanionFiles& folder);
    CompareFiles(const CompareFiles&) = delete;
    CompareFiles& operator=(const CompareFiles&) = delete;

    // The services the run gets.
    [[nodiscard]] const platform::FileServices& files() const { return table; }

    // Forgets the last run's file.
    void clear() {
        created = false;
        count = 0;
        written = 0;
    }

    // After the run, while the folder is still entered: reads the test.res it holds.
    void readOnDisk();

    [[nodiscard]] bool resultCreated() const { return created; }
    [[nodiscard]] const unsigned char* result() const { return bytes; }
    [[nodiscard]] int resultLength() const { return count; }
    [[nodiscard]] const ExistingFile& onDisk() const { return existing; }

    // Whether what the run would leave is what the folder holds: a file it would not create
    // is left as it is, and so is one that is no regular file, which the bytes would pass
    // through.
    [[nodiscard]] bool same() const;

private:
    static constexpr platform::Handle RESULT_HANDLE = -2;  // no system hands this out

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

    const RecordingFiles& recording;
    const platform::FileServices& inner;
    const platform::CompanionFiles& access;
    platform::FileServices table;
    bool created = false;
    bool device = false;
    // The result line is at most 13 bytes; more is counted but not kept.
    unsigned char bytes[sizeof ExistingFile::bytes] = {};
    int count = 0;
    long long written = 0;
    ExistingFile existing;
};

}  // namespace batch
