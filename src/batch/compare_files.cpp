// test.res in memory, and the comparison with the one on disk.
#include "batch/compare_files.h"

#include <algorithm>
#include <cstring>

#include "platform/program_codes.h"
#include "run/program_run.h"

namespace batch {

// The table carries this as its context, and each static function gets the object back from it
// through of(). A copy's table would still point to the first object, which is why copying is
// deleted. The members are made in the order of their declaration, so dry exists before inner
// refers to its services.
CompareFiles::CompareFiles(const RecordingFiles& passedTo, const platform::CompanionFiles& folder)
    : access(folder),
      dry(passedTo.files()),
      inner(dry.services()),
      table{this,      openExisting, createOrTruncate, readSome,
            writeOnce, release,      isDevice,         bytesLeft} {
    dry.askAbout({&folder, {}});
}

// Comes before readsLeft for each folder, since it drops the pointers set there. The file read
// from disk is not reset here but at the start of readOnDisk.
void CompareFiles::clear() {
    dry.clear();
    leftPicture = nullptr;
    leftResult = nullptr;
    resultIsLeftPicture = false;
    pictureOpen = false;
}

void CompareFiles::readsLeft(const LeftInFile* picture, const LeftInFile* result,
                             bool resultIsPicture) {
    // Kept as pointers, not copied: what they point to must stay in place through the run and
    // until readOnDisk. Null means that no earlier folder's file counts.
    leftPicture = picture;
    leftResult = result;
    resultIsLeftPicture = resultIsPicture;
    // Doubt is handed on: if an earlier folder's file could not be told, this run's result cannot
    // be either, and left() passes that to the folders after it.
    if ((picture != nullptr && picture->untold) || (result != nullptr && result->untold)) {
        dry.cannotTell(platform::Untold::EARLIER_FOLDER);
    }
}

void CompareFiles::readOnDisk() {
    dry.finish();
    // Starts afresh, because the object serves one folder after another. When the folder has no
    // test.res, this empty state is what remains.
    existing = ExistingFile{};
    // What the earlier folder left replaces the file on disk, which is then not read at all: in a
    // batch that writes, it would have been overwritten by now. If that folder created nothing,
    // the disk is asked as usual.
    if (leftResult != nullptr && leftResult->created) {
        existing.kind = ExistingFile::Kind::REGULAR;
        existing.length = std::min<int>(leftResult->length, sizeof existing.bytes);
        std::memcpy(existing.bytes, leftResult->bytes, static_cast<std::size_t>(existing.length));
        return;
    }
    platform::FileStart start;
    CallResult read = access.readStart(access.context, program::RESULT_NAME, &start);
    if (read.failed()) {
        existing.kind = ExistingFile::Kind::UNREADABLE;
        existing.error = read.error;
    } else if (start.kind == platform::FileKind::REGULAR) {
        existing.kind = ExistingFile::Kind::REGULAR;
        // Copies the whole buffer; only the first length bytes count, as same() compares no more
        // than those.
        std::memcpy(existing.bytes, start.bytes, sizeof existing.bytes);
        existing.length = start.length;
        existing.longer = start.longer;
    } else if (start.kind != platform::FileKind::NONE) {
        existing.kind = ExistingFile::Kind::OTHER;
    }
}

// To be asked after the run and before clear(), which forgets the result.
LeftInFile CompareFiles::left() const {
    LeftInFile there;
    there.untold = dry.untold() != platform::Untold::NOTHING;
    // Bytes that pass through a device or a pipe leave nothing in a file.
    platform::FileKind kind = dry.kind();
    there.created = dry.created() && !there.untold &&
                    (kind == platform::FileKind::NONE || kind == platform::FileKind::REGULAR);
    const std::vector<unsigned char>& bytes = dry.result();
    // Limited to the buffer, so that the copy below cannot run past it. An empty result skips the
    // copy, since its data() may be null.
    there.length = static_cast<int>(std::min(bytes.size(), sizeof there.bytes));
    if (there.length > 0) {
        std::memcpy(there.bytes, bytes.data(), static_cast<std::size_t>(there.length));
    }
    return there;
}

bool CompareFiles::same() const {
    // An unreadable or missing file goes on to the next line and counts as different when the run
    // would create one.
    if (!dry.created() || existing.kind == ExistingFile::Kind::OTHER) return true;
    if (existing.kind != ExistingFile::Kind::REGULAR) return false;
    const std::vector<unsigned char>& bytes = dry.result();
    // The longer flag is needed beside the length: a file with more bytes than the buffer holds
    // could otherwise match by its beginning. Two empty files are equal without calling memcmp,
    // which must not be given a null pointer.
    return !existing.longer && existing.length == static_cast<int>(bytes.size()) &&
           (bytes.empty() || std::memcmp(existing.bytes, bytes.data(), bytes.size()) == 0);
}

// A picture an earlier folder wrote: the folder's own file is opened and let go again (so that
// the folder's refusals are the run's), or, missing, was made by that folder; its bytes are
// those it left.
int CompareFiles::openExisting(void* context, const char* name, platform::Handle* handle,
                               bool* permanent) {
    CompareFiles& files = of(context);
    // The real open comes first even when its bytes will not be used, because its outcome decides
    // whether the run may read the picture.
    int code = files.inner.openExisting(files.inner.context, name, handle, permanent);
    if (files.leftPicture == nullptr || !files.leftPicture->created) return code;
    if (code == 0 && !*permanent) (void)files.inner.release(files.inner.context, *handle);
    // Only a missing file is made good by the earlier folder's bytes; another refusal reaches the
    // run unchanged.
    if (code != 0 && code != platform::CODE_FILE_NOT_FOUND) return code;
    files.pictureOpen = true;
    files.pictureRead = 0;
    *handle = PICTURE_HANDLE;
    *permanent = false;
    return 0;
}

int CompareFiles::createOrTruncate(void* context, const char* name, platform::Handle* handle,
                                   bool* permanent) {
    CompareFiles& files = of(context);
    // The picture read from what an earlier folder left is no file the probe sees open.
    if (files.pictureOpen && files.resultIsLeftPicture) return platform::CODE_FILE_IN_USE;
    return files.inner.createOrTruncate(files.inner.context, name, handle, permanent);
}

int CompareFiles::readSome(void* context, platform::Handle handle, unsigned char* into,
                           int capacity, int* got) {
    CompareFiles& files = of(context);
    // Both are tested: once the picture is let go, its handle is passed on to the inner services
    // like one that was never given out.
    if (handle != PICTURE_HANDLE || !files.pictureOpen) {
        return files.inner.readSome(files.inner.context, handle, into, capacity, got);
    }
    // With 10 bytes left by the earlier folder, 8 read and room for 4, this takes 2. The next call
    // takes 0 and still succeeds, which is how the run sees the end of the file.
    int take = std::min(capacity, files.leftPicture->length - files.pictureRead);
    std::memcpy(into, files.leftPicture->bytes + files.pictureRead, static_cast<std::size_t>(take));
    files.pictureRead += take;
    *got = take;
    return 0;
}

int CompareFiles::writeOnce(void* context, platform::Handle handle, const unsigned char* from,
                            int length, int* written) {
    CompareFiles& files = of(context);
    // The picture is open for reading only, and the earlier folder's bytes must stay as they are.
    if (handle == PICTURE_HANDLE && files.pictureOpen) return platform::CODE_INVALID_HANDLE;
    return files.inner.writeOnce(files.inner.context, handle, from, length, written);
}

int CompareFiles::release(void* context, platform::Handle handle) {
    CompareFiles& files = of(context);
    if (handle != PICTURE_HANDLE || !files.pictureOpen) {
        return files.inner.release(files.inner.context, handle);
    }
    // Nothing else is to be closed: openExisting already let go the folder's own file.
    files.pictureOpen = false;
    return 0;
}

int CompareFiles::isDevice(void* context, platform::Handle handle, bool* answer) {
    CompareFiles& files = of(context);
    // Bytes kept in memory stand for a regular file, so the answer for them is no.
    if (handle != PICTURE_HANDLE || !files.pictureOpen) {
        return files.inner.isDevice(files.inner.context, handle, answer);
    }
    *answer = false;
    return 0;
}

int CompareFiles::bytesLeft(void* context, platform::Handle handle, std::int64_t* left) {
    CompareFiles& files = of(context);
    if (handle != PICTURE_HANDLE || !files.pictureOpen) {
        return files.inner.bytesLeft(files.inner.context, handle, left);
    }
    *left = files.leftPicture->length - files.pictureRead;
    return 0;
}

}  // namespace batch
