// The run's file services in a folder for a checking run: test.dat is read as the run reads
// it, and test.res is the dry run's (explain/dry_result.h), created, truncated and written in
// memory only, as the system would let the run; afterwards the file the folder holds is read
// for comparison. Nothing in the folder is created, opened for writing or changed.
#pragma once

#include <string>
#include <vector>

#include "batch/batch_system.h"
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
    [[nodiscard]] const platform::FileServices& files() const { return dry.services(); }

    // Forgets the last run's file.
    void clear() { dry.clear(); }

    // After the run, while the folder is still entered: reads the test.res it holds, and lets
    // go what the run left open.
    void readOnDisk();

    [[nodiscard]] bool resultCreated() const { return dry.created(); }
    [[nodiscard]] const unsigned char* result() const { return dry.result().data(); }
    [[nodiscard]] int resultLength() const { return static_cast<int>(dry.result().size()); }
    [[nodiscard]] const ExistingFile& onDisk() const { return existing; }
    // Why what the run would do with test.res cannot be told without writing, or NOTHING.
    [[nodiscard]] platform::Untold untold() const { return dry.untold(); }

    // Whether what the run would leave is what the folder holds: a file it would not create
    // is left as it is, and so is one that is no regular file, which the bytes would pass
    // through.
    [[nodiscard]] bool same() const;

private:
    const platform::CompanionFiles& access;
    explain::DryResult dry;
    ExistingFile existing;
};

}  // namespace batch
