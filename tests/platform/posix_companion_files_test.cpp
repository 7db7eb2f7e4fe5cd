// The companions' table over POSIX on the real system, in a scratch folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/companion_files.h"
#include "platform/process_services.h"
#include "platform/program_codes.h"

namespace {

using platform::CallResult;
using platform::FileKind;
using platform::FileStatus;
using platform::Handle;

class PosixCompanion : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/figures-companion-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_FALSE(platform::openCompanionFiles({}, &files, nullptr).failed());
        ASSERT_FALSE(files.enter(files.context, folder.c_str(), &entered).failed());
    }
    void TearDown() override {
        platform::closeCompanionFiles(&files);
        std::system(("rm -rf " + folder).c_str());
    }

    std::string path(const char* name) const { return folder + "/" + name; }
    void makeFile(const char* name, const std::string& bytes) const {
        int fd = ::open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }

    std::string folder;
    platform::CompanionFiles files{};
    FileStatus entered;
};

TEST_F(PosixCompanion, WhatANameLeadsTo) {
    makeFile("plain", "x");
    ASSERT_EQ(mkdir(path("dir").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/null", path("null").c_str()), 0);
    ASSERT_EQ(symlink("loop", path("loop").c_str()), 0);
    ASSERT_EQ(symlink("plain", path("link").c_str()), 0);
    EXPECT_EQ(entered.kind, FileKind::FOLDER);
    struct Case {
        const char* name;
        FileKind kind;
        int code;   // of a failure, else 0
        int error;  // its number
    };
    const Case cases[] = {
        {"plain", FileKind::REGULAR, 0, 0},
        {"link", FileKind::REGULAR, 0, 0},
        {"dir", FileKind::FOLDER, 0, 0},
        {"null", FileKind::DEVICE, 0, 0},
        {"fifo", FileKind::OTHER, 0, 0},
        // Nothing there, or nothing on the way: no file at all, and no failure.
        {"missing", FileKind::NONE, 0, 0},
        {"plain/below", FileKind::NONE, 0, 0},
        {"loop", FileKind::NONE, platform::CODE_PATH_NOT_FOUND, ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileStatus status;
        CallResult result = files.status(files.context, c.name, &status);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.error, c.error);
        if (c.code == 0) {
            EXPECT_EQ(status.kind, c.kind);
            EXPECT_EQ(status.identified, c.kind != FileKind::NONE);
        }
    }
    // A link and its file are one file; the folder entered is the one named.
    FileStatus plain;
    FileStatus link;
    ASSERT_FALSE(files.status(files.context, "plain", &plain).failed());
    ASSERT_FALSE(files.status(files.context, "link", &link).failed());
    EXPECT_EQ(plain.key, link.key);
    struct stat own {};
    ASSERT_EQ(stat(folder.c_str(), &own), 0);
    EXPECT_EQ(entered.key, (platform::FileKey{own.st_dev, own.st_ino}));
}

TEST_F(PosixCompanion, EnteringFolders) {
    makeFile("plain", "x");
    FileStatus status;
    struct Case {
        std::string name;
        int code;
        int error;
    };
    const Case cases[] = {
        {path("missing"), platform::CODE_FILE_NOT_FOUND, ENOENT},
        {path("plain"), platform::CODE_PATH_NOT_FOUND, ENOTDIR},
        {path("plain") + "/below", platform::CODE_PATH_NOT_FOUND, ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallResult result = files.enter(files.context, c.name.c_str(), &status);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.error, c.error);
    }
    // A path longer than one call takes is entered a piece at a time.
    std::string deep = folder;
    int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < 30; ++level) {
        std::string name(200, static_cast<char>('a' + level % 26));
        deep += "/" + name;
        ASSERT_EQ(mkdirat(at, name.c_str(), 0755), 0) << level;
        int below = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(at);
        at = below;
    }
    ::close(at);
    ASSERT_GT(deep.size(), 4096U);
    ASSERT_FALSE(files.enter(files.context, deep.c_str(), &status).failed());
    EXPECT_EQ(status.kind, FileKind::FOLDER);
    EXPECT_FALSE(files.searchable(files.context).failed());
    // Names are taken in the folder entered, and in the current one after leaving it.
    const platform::FileServices& run = *files.runFiles(files.context);
    Handle handle = 0;
    bool permanent = false;
    ASSERT_EQ(run.createOrTruncate(run.context, "test.res", &handle, &permanent), 0);
    EXPECT_EQ(run.release(run.context, handle), 0);
    EXPECT_EQ(run.openExisting(run.context, "test.res", &handle, &permanent), 0);
    EXPECT_EQ(run.release(run.context, handle), 0);
    files.leave(files.context);
    ASSERT_FALSE(files.status(files.context, "test.res", &status).failed());
    EXPECT_EQ(status.kind, FileKind::NONE);
}

TEST_F(PosixCompanion, ReadingAndWriting) {
    makeFile("plain", "first bytes");
    ASSERT_EQ(mkdir(path("dir").c_str(), 0755), 0);
    Handle handle = 0;
    CallResult folderRead = files.openReading(files.context, "dir", &handle);
    EXPECT_EQ(folderRead.code, platform::CODE_ACCESS_DENIED);
    EXPECT_EQ(folderRead.error, EISDIR);
    CallResult missing = files.openWriting(files.context, "missing", &handle);
    EXPECT_EQ(missing.code, platform::CODE_FILE_NOT_FOUND);
    EXPECT_EQ(missing.error, ENOENT);

    // Written without being truncated or created, then read back.
    ASSERT_FALSE(files.openWriting(files.context, "plain", &handle).failed());
    std::size_t written = 0;
    ASSERT_FALSE(files.write(files.context, handle, "FIRST", 5, &written).failed());
    EXPECT_EQ(written, 5U);
    EXPECT_FALSE(files.close(files.context, handle).failed());
    ASSERT_FALSE(files.openReading(files.context, "plain", &handle).failed());
    char bytes[64] = {};
    std::size_t count = 0;
    ASSERT_FALSE(files.read(files.context, handle, bytes, sizeof bytes, &count).failed());
    EXPECT_EQ(std::string(bytes, count), "FIRST bytes");
    ASSERT_FALSE(files.read(files.context, handle, bytes, sizeof bytes, &count).failed());
    EXPECT_EQ(count, 0U);
    EXPECT_FALSE(files.close(files.context, handle).failed());
    CallResult closedTwice = files.close(files.context, handle);
    EXPECT_EQ(closedTwice.code, platform::CODE_INVALID_HANDLE);
    EXPECT_EQ(closedTwice.error, EBADF);

    char words[256];
    EXPECT_STREQ(files.errorWords(files.context, ENOTDIR, words, sizeof words),
                 std::strerror(ENOTDIR));
}

TEST_F(PosixCompanion, TheStartOfAFile) {
    makeFile("short", "1 1\r\n");
    makeFile("long", std::string(64, 'x') + "y");
    makeFile("exact", std::string(64, 'z'));
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    struct Case {
        const char* name;
        FileKind kind;
        std::string bytes;
        bool longer;
    };
    const Case cases[] = {
        {"short", FileKind::REGULAR, "1 1\r\n", false},
        {"long", FileKind::REGULAR, std::string(64, 'x'), true},
        {"exact", FileKind::REGULAR, std::string(64, 'z'), false},
        // A pipe is not opened, since no one may ever write to it.
        {"fifo", FileKind::OTHER, "", false},
        {"missing", FileKind::NONE, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FileStart start;
        ASSERT_FALSE(files.readStart(files.context, c.name, &start).failed());
        EXPECT_EQ(start.kind, c.kind);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(start.bytes),
                              static_cast<std::size_t>(start.length)),
                  c.bytes);
        EXPECT_EQ(start.longer, c.longer);
    }
}

// The probe of a creation: the run's refusals as its opening meets them, what each kind of name
// leads to, and the writes tried on an unnamed file where the file would be made; nothing in
// the folder changes.
TEST_F(PosixCompanion, WhatCreatingWouldDo) {
    makeFile("test.dat", "1 1\r\n#");
    makeFile("old", "old");
    ASSERT_EQ(symlink("test.dat", path("link").c_str()), 0);
    ASSERT_EQ(mkdir(path("dir").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("shared").c_str(), 01777), 0);
    ASSERT_EQ(chmod(path("shared").c_str(), 01777), 0);
    ASSERT_EQ(symlink("/dev/null", path("null").c_str()), 0);
    ASSERT_EQ(symlink("/dev/full", path("full").c_str()), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0666), 0);
    ASSERT_EQ(symlink("missing/test.res", path("dangling").c_str()), 0);
    ASSERT_EQ(symlink("dir/new", path("toNew").c_str()), 0);
    ASSERT_EQ(symlink("toNew", path("chain").c_str()), 0);
    ASSERT_EQ(symlink("../dir/new", path("shared/link").c_str()), 0);
    ASSERT_EQ(symlink("loop", path("loop").c_str()), 0);
    ASSERT_EQ(symlink("dir/", path("slashed").c_str()), 0);
    const platform::FileServices& run = *files.runFiles(files.context);
    Handle picture = 0;
    bool permanent = false;
    ASSERT_EQ(run.openExisting(run.context, "test.dat", &picture, &permanent), 0);
    using platform::Untold;
    struct Case {
        const char* name;
        int code;
        FileKind kind;
        Untold untold;
        bool spare;  // the writes are tried on an unnamed file
    };
    const Case cases[] = {
        {"test.res", 0, FileKind::NONE, Untold::NOTHING, true},
        {"old", 0, FileKind::REGULAR, Untold::NOTHING, false},
        {"link", platform::CODE_FILE_IN_USE, FileKind::NONE, Untold::NOTHING, false},
        {"dir", platform::CODE_ACCESS_DENIED, FileKind::NONE, Untold::NOTHING, false},
        {"null", 0, FileKind::DEVICE, Untold::NOTHING, false},
        {"full", 0, FileKind::DEVICE, Untold::DEVICE, false},
        {"fifo", 0, FileKind::OTHER, Untold::FIFO, false},
        // A link is followed to the folder its target would be made in.
        {"dangling", platform::CODE_PATH_NOT_FOUND, FileKind::NONE, Untold::NOTHING, false},
        {"toNew", 0, FileKind::NONE, Untold::NOTHING, true},
        {"chain", 0, FileKind::NONE, Untold::NOTHING, true},
        {"shared/link", 0, FileKind::NONE, Untold::SHARED_FOLDER, false},
        {"loop", platform::CODE_PATH_NOT_FOUND, FileKind::NONE, Untold::NOTHING, false},
        {"slashed", platform::CODE_ACCESS_DENIED, FileKind::NONE, Untold::NOTHING, false},
        {"old/below", platform::CODE_PATH_NOT_FOUND, FileKind::NONE, Untold::NOTHING, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::CreationProbe probe;
        EXPECT_EQ(files.probeCreation(files.context, c.name, &probe).code, c.code);
        EXPECT_EQ(probe.kind, c.kind);
        EXPECT_EQ(probe.untold, c.untold);
        EXPECT_EQ(probe.nullDevice, std::string(c.name) == "null");
        EXPECT_EQ(probe.spare, c.spare);
        std::size_t written = 0;
        EXPECT_FALSE(files.probeWrite(files.context, &probe, "1 1\r\n", 5, &written).failed());
        EXPECT_EQ(written, 5U);
        EXPECT_FALSE(files.probeEnd(files.context, &probe).failed());
        EXPECT_FALSE(probe.spare);
    }
    EXPECT_EQ(run.release(run.context, picture), 0);
    // Nothing was made, and the old file is as it was.
    EXPECT_NE(access(path("test.res").c_str(), F_OK), 0);
    EXPECT_NE(access(path("dir/new").c_str(), F_OK), 0);
    struct stat old {};
    ASSERT_EQ(stat(path("old").c_str(), &old), 0);
    EXPECT_EQ(old.st_size, 3);
}

// Which file a name leads to and where it lies or would be made: two names of one file are one
// by their key, a missing name and a link to it from another folder by their place, which stays
// the same once the file is made; another folder's name of the same is another file.
TEST_F(PosixCompanion, WhichFileANameIs) {
    makeFile("test.dat", "x");
    ASSERT_EQ(link(path("test.dat").c_str(), path("hard").c_str()), 0);
    ASSERT_EQ(symlink("test.dat", path("soft").c_str()), 0);
    ASSERT_EQ(mkdir(path("dir").c_str(), 0755), 0);
    ASSERT_EQ(symlink("../test.res", path("dir/up").c_str()), 0);
    ASSERT_EQ(symlink("test.res", path("dir/test.dat").c_str()), 0);
    auto identity = [this](const char* name) {
        platform::FileIdentity found;
        EXPECT_FALSE(files.identity(files.context, name, &found).failed()) << name;
        EXPECT_TRUE(found.known) << name;
        return found;
    };
    platform::FileIdentity picture = identity("test.dat");
    EXPECT_EQ(picture.kind, FileKind::REGULAR);
    EXPECT_EQ(picture.folder, entered.key);
    EXPECT_TRUE(identity("hard").sameFile(picture));
    EXPECT_NE(identity("hard").name, picture.name);
    EXPECT_EQ(identity("soft"), picture);
    platform::FileIdentity result = identity("test.res");
    EXPECT_EQ(result.kind, FileKind::NONE);
    EXPECT_EQ(result.folder, entered.key);
    EXPECT_EQ(identity("dir/up"), result);
    // Made, the file is still at its place.
    makeFile("test.res", "");
    EXPECT_TRUE(identity("test.res").sameFile(result));
    EXPECT_TRUE(identity("dir/up").sameFile(result));
    // A missing name of another folder is another file.
    EXPECT_FALSE(identity("dir/test.dat").sameFile(picture));
    EXPECT_FALSE(identity("dir/missing").sameFile(identity("missing")));
    EXPECT_FALSE(identity("other").sameFile(result));
}

// The standard streams the caller left closed stay closed to every call, though the null device
// now holds their numbers.
TEST_F(PosixCompanion, StreamsClosedAtStart) {
    files.closedAtStart(files.context, platform::closedStream(0) | platform::closedStream(2));
    for (int stream = 0; stream < 3; ++stream) {
        SCOPED_TRACE(stream);
        Handle handle = -1;
        CallResult result = files.standardHandle(files.context, stream, &handle);
        if (stream == 1) {
            EXPECT_FALSE(result.failed());
            EXPECT_EQ(handle, 1);
        } else {
            EXPECT_EQ(result.code, platform::CODE_INVALID_HANDLE);
            EXPECT_EQ(result.error, EBADF);
        }
    }
    const platform::FileServices& input = *files.inputFiles(files.context);
    Handle handle = -1;
    bool permanent = false;
    EXPECT_EQ(input.openExisting(input.context, "test.dat", &handle, &permanent),
              platform::CODE_INVALID_HANDLE);
    files.closedAtStart(files.context, 0);
    ASSERT_EQ(input.openExisting(input.context, "test.dat", &handle, &permanent), 0);
    EXPECT_EQ(handle, 0);
    EXPECT_TRUE(permanent);
}

}  // namespace
