// test.res in memory, and the comparison with the one on disk.
#include "batch/compare_files.h"

#include <cstring>

#include "run/program_run.h"

namespace batch {

CompareFiles::CompareFiles(const RecordingFiles& passedTo, const platform::CompanionFiles& folder)
    : access(folder), dry(passedTo.files()) {
    dry.askAbout({&folder, {}});
}

void CompareFiles::readOnDisk() {
    dry.finish();
    platform::FileStart start;
    CallResult read = access.readStart(access.context, program::RESULT_NAME, &start);
    existing = ExistingFile{};
    if (read.failed()) {
        existing.kind = ExistingFile::Kind::UNREADABLE;
        existing.error = read.error;
    } else if (start.kind == platform::FileKind::REGULAR) {
        existing.kind = ExistingFile::Kind::REGULAR;
        std::memcpy(existing.bytes, start.bytes, sizeof existing.bytes);
        existing.length = start.length;
        existing.longer = start.longer;
    } else if (start.kind != platform::FileKind::NONE) {
        existing.kind = ExistingFile::Kind::OTHER;
    }
}

bool CompareFiles::same() const {
    if (!dry.created() || existing.kind == ExistingFile::Kind::OTHER) return true;
    if (existing.kind != ExistingFile::Kind::REGULAR) return false;
    const std::vector<unsigned char>& bytes = dry.result();
    return !existing.longer && existing.length == static_cast<int>(bytes.size()) &&
           std::memcmp(existing.bytes, bytes.data(), bytes.size()) == 0;
}

}  // namespace batch
