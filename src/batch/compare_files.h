// The run's file services in a folder for a checking run: test.dat is read as the run reads
// it, and test.res is the dry run's (explain/dry_result.h), created, truncated and written in
// memory only, as the system would let the run; afterwards the file the folder holds is read
// for comparison. Nothing in the folder is created, opened for writing or changed. Where an
// earlier folder of the batch writes this folder's test.dat or test.res, what it left there is
// what the run reads and what it is compared with.
#pragma once

#include <string>
#include <vector>

#include "batch/batch_system.h"
#include "batch/file_claims.h"
#include "batch/recording_files.h"
#include "batch/report.h"
#include "explain/dry_result.h"
#include "platform/file_services.h"

namespace batch {

class CompareFiles {
public:
    // Over the run's recording services in the folder (which keep track of what the run leaves
    // open) and the access that holds the folder, whose probe asks about test.res (and refuses
    // the batch's own report as one); both must outlive this.
    CompareFiles(const RecordingFiles& passedTo, const platform::CompanionFiles& folder);
    CompareFiles(const CompareFiles&) = delete;
    CompareFiles& operator=(const CompareFiles&) = delete;

    // The services the run gets.
    [[nodiscard]] const platform::FileServices& files() const { return table; }

    // Forgets the last run's file and what earlier folders left.
    void clear();
    // What an earlier folder left in this folder's test.dat, which the run then reads (if the
    // folder lets it open the file, or the earlier one made it), and in its test.res, which the
    // run's is then compared with; result only: test.res is test.dat, which the run refuses.
    void readsLeft(const LeftInFile* picture, const LeftInFile* result, bool resultIsPicture);

    // After the run, while the folder is still entered: reads the test.res it holds, and lets
    // go what the run left open.
    void readOnDisk();

    [[nodiscard]] bool resultCreated() const { return dry.created(); }
    [[nodiscard]] const unsigned char* result() const { return dry.result().data(); }
    [[nodiscard]] int resultLength() const { return static_cast<int>(dry.result().size()); }
    [[nodiscard]] const ExistingFile& onDisk() const { return existing; }
    // Why what the run would do with test.res cannot be told without writing, or NOTHING.
    [[nodiscard]] platform::Untold untold() const { return dry.untold(); }
    // What the run leaves in test.res, for the folders after it.
    [[nodiscard]] LeftInFile left() const;

    // Whether what the run would leave is what the folder holds: a file it would not create
    // is left as it is, and so is one that is no regular file, which the bytes would pass
    // through.
    [[nodiscard]] bool same() const;

private:
    static constexpr platform::Handle PICTURE_HANDLE = -3;  // no system hands this out

    static CompareFiles& of(void* context) { return *static_cast<CompareFiles*>(context); }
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

    const platform::CompanionFiles& access;
    explain::DryResult dry;
    const platform::FileServices& inner;  // the dry result's
    platform::FileServices table;
    ExistingFile existing;
    // An earlier folder's: the picture the run reads instead of the one on disk, and the
    // test.res this one's is compared with.
    const LeftInFile* leftPicture = nullptr;
    const LeftInFile* leftResult = nullptr;
    bool resultIsLeftPicture = false;
    bool pictureOpen = false;
    int pictureRead = 0;
};

}  // namespace batch
