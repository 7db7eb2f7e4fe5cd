// The POSIX file services on the real system, in a scratch folder.
#include "platform/posix_file_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/program_codes.h"
#include "platform/system_services.h"

namespace {

using platform::Handle;
// The one record behind SYSTEM for the whole file. It must be defined before SYSTEM, which is
// initialised from it as the program starts.
platform::SystemFiles systemRecord;
const platform::FileServices SYSTEM = platform::systemFileServices(systemRecord);
// The opening calls need somewhere to put this answer; no test here reads it.
bool permanentAnswer = false;

// Serves as both group and user id of the child, so that it keeps neither of root's.
constexpr uid_t NOBODY = 65534;

class PosixServices : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the name it chose over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/figures-posix-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // Reachable by the unprivileged user that the permission cases run as.
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    }
    // rm does not follow the symbolic links it meets, so a link to /dev/null goes and the device
    // stays. If mkdtemp failed, folder is empty and the command names nothing to remove.
    void TearDown() override { std::system(("rm -rf " + folder).c_str()); }

    std::string path(const char* name) const { return folder + "/" + name; }

    // The file is opened with 0600 and gets its real mode only after the write. The chmod also
    // makes that mode exact whatever the umask, so 0000 and 0444 come out as asked. A failed
    // assertion in here leaves only this helper, not the calling test.
    void makeFile(const char* name, const std::string& bytes, mode_t mode = 0644) const {
        int fd = ::open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
        ASSERT_EQ(chmod(path(name).c_str(), mode), 0);
    }

    std::string folder;
};

// Runs the probe in a child process and gives back its exit status; as root the child first
// becomes an unprivileged user, since root passes every permission check.
int unprivileged(int (*probe)(const std::string&), const std::string& name) {
    // The child must leave through _exit: returning would let it run the remaining tests and the
    // fixture's clean-up a second time.
    pid_t child = fork();
    if (child == 0) {
        // The group has to change first, because after setuid the process no longer has the right
        // to change it. The status 99 is none of the codes expected, so a failed change cannot
        // pass for a denied opening.
        if (geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) _exit(99);
        _exit(probe(name));
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit status; -1 matches no code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The handle is dropped, so a successful opening stays open until the process ends. This and
// createCode therefore suit openings that should fail, or a child about to exit.
int openForReadingCode(const std::string& name) {
    Handle handle = 0;
    return SYSTEM.openExisting(SYSTEM.context, name.c_str(), &handle, &permanentAnswer);
}

int createCode(const std::string& name) {
    Handle handle = 0;
    return SYSTEM.createOrTruncate(SYSTEM.context, name.c_str(), &handle, &permanentAnswer);
}

TEST_F(PosixServices, OpeningFailuresBecomeProgramCodes) {
    makeFile("plain", "x");
    ASSERT_EQ(mkdir(path("dir").c_str(), 0755), 0);
    // The link names itself, so following it never ends and the system answers ELOOP.
    ASSERT_EQ(symlink("loop", path("loop").c_str()), 0);
    // The link's target lies in a folder that does not exist, so creating through it fails
    // although the link itself is there.
    ASSERT_EQ(symlink("missing/test.res", path("dangling").c_str()), 0);
    struct Case {
        const char* name;
        int (*open)(const std::string&);
        std::string target;
        int code;
    };
    // A missing name gives ENOENT both ways, but the code depends on the call: 2 when opening, 3
    // when creating, where it is the folder that is missing. The name of 5000 letters is beyond
    // what the system takes and gives ENAMETOOLONG, also 3.
    const Case cases[] = {
        {"missingFile", openForReadingCode, path("missing"), 2},
        {"fileAsFolder", openForReadingCode, path("plain/test.dat"), 3},
        {"createInFileAsFolder", createCode, path("plain/test.res"), 3},
        {"directoryForReading", openForReadingCode, path("dir"), 5},
        {"directoryForWriting", createCode, path("dir"), 5},
        {"nameTooLong", openForReadingCode, std::string(5000, 'n'), 3},
        {"symbolicLinkLoop", openForReadingCode, path("loop"), 3},
        {"createInMissingFolder", createCode, path("missing/test.res"), 3},
        {"createThroughDanglingLink", createCode, path("dangling"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.open(c.target), c.code);
    }
}

TEST_F(PosixServices, PermissionDeniedAsAnUnprivilegedUser) {
    makeFile("unreadable", "1 1", 0000);
    makeFile("readonly", "old", 0444);
    EXPECT_EQ(unprivileged(openForReadingCode, path("unreadable")), 5);
    EXPECT_EQ(unprivileged(createCode, path("readonly")), 5);
}

// Call this in a child only: a hard limit once lowered cannot be raised again without privilege,
// and the later tests need descriptors.
int withNoFreeHandle(const std::string& name) {
    // Standard input, output and error use up a limit of three.
    struct rlimit limit = {3, 3};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 99;
    return openForReadingCode(name);
}

TEST_F(PosixServices, NoFreeHandle) {
    makeFile("f", "x");
    pid_t child = fork();
    if (child == 0) _exit(withNoFreeHandle(path("f")));
    int status = 0;
    waitpid(child, &status, 0);
    // WEXITSTATUS has a meaning only for a child that exited by itself, so this check comes first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 4);
}

TEST_F(PosixServices, CreateTruncatesAndReadsBack) {
    // The old 11 bytes are longer than the 5 written below. Without truncation the read would give
    // the new line followed by "ontent".
    makeFile("f", "old content");
    Handle out = 0;
    ASSERT_EQ(SYSTEM.createOrTruncate(SYSTEM.context, path("f").c_str(), &out, &permanentAnswer),
              0);
    // Starts as the opposite of the expected answer, so a call that leaves it untouched fails the
    // test.
    bool device = true;
    ASSERT_EQ(SYSTEM.isDevice(SYSTEM.context, out, &device), 0);
    EXPECT_FALSE(device);
    const unsigned char line[] = {'1', ' ', '2', '\r', '\n'};
    int written = 0;
    ASSERT_EQ(SYSTEM.writeOnce(SYSTEM.context, out, line, 5, &written), 0);
    EXPECT_EQ(written, 5);
    EXPECT_EQ(SYSTEM.release(SYSTEM.context, out), 0);

    Handle in = 0;
    ASSERT_EQ(SYSTEM.openExisting(SYSTEM.context, path("f").c_str(), &in, &permanentAnswer), 0);
    unsigned char buffer[128];
    int count = -1;
    ASSERT_EQ(SYSTEM.readSome(SYSTEM.context, in, buffer, 128, &count), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(count)),
              "1 2\r\n");
    // The end of the file is a success with a count of 0, not an error code.
    ASSERT_EQ(SYSTEM.readSome(SYSTEM.context, in, buffer, 128, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(SYSTEM.release(SYSTEM.context, in), 0);
}

TEST_F(PosixServices, NewFileIsAnOrdinaryWritableFile) {
    // The umask belongs to the whole process, so it is fixed for the creation and then put back.
    // With 022, a file created with 0666 ends up as 0644.
    mode_t old = umask(022);
    Handle out = 0;
    ASSERT_EQ(SYSTEM.createOrTruncate(SYSTEM.context, path("new").c_str(), &out, &permanentAnswer),
              0);
    SYSTEM.release(SYSTEM.context, out);
    umask(old);
    struct stat status {};
    ASSERT_EQ(stat(path("new").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(PosixServices, Devices) {
    Handle null = 0;
    ASSERT_EQ(SYSTEM.createOrTruncate(SYSTEM.context, "/dev/null", &null, &permanentAnswer), 0);
    bool device = false;
    ASSERT_EQ(SYSTEM.isDevice(SYSTEM.context, null, &device), 0);
    EXPECT_TRUE(device);
    SYSTEM.release(SYSTEM.context, null);

    // Opening /dev/full succeeds, but each write to it fails with ENOSPC, which gives a full disk
    // without filling one.
    Handle full = 0;
    ASSERT_EQ(SYSTEM.createOrTruncate(SYSTEM.context, "/dev/full", &full, &permanentAnswer), 0);
    const unsigned char byte = 'x';
    int written = 0;
    EXPECT_EQ(SYSTEM.writeOnce(SYSTEM.context, full, &byte, 1, &written), platform::CODE_DISK_FULL);
    SYSTEM.release(SYSTEM.context, full);
}

// A result name that leads to the open picture is refused before anything is truncated; a
// device, another file or the picture once released are not.
TEST_F(PosixServices, ResultThatIsThePictureIsInUse) {
    makeFile("test.dat", "1 1 \r\n#");
    makeFile("other", "1 1 \r\n#");
    ASSERT_EQ(symlink("test.dat", path("symbolic").c_str()), 0);
    // A hard link is the same file under another name with no link to follow, so comparing names
    // or resolved paths would not reveal it.
    ASSERT_EQ(link(path("test.dat").c_str(), path("hard").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", path("null").c_str()), 0);
    struct Case {
        const char* name;
        const char* picture;
        std::string result;
        int code;
        bool device;  // what isDevice then says of the result
    };
    // Refusal depends on the file reached, not on the name used. The last case reaches one device
    // from both sides and is still allowed, as opening a device for writing destroys nothing.
    const Case cases[] = {
        {"sameName", "test.dat", path("test.dat"), 32, false},
        {"symbolicLink", "test.dat", path("symbolic"), 32, false},
        {"hardLink", "test.dat", path("hard"), 32, false},
        {"pictureThroughLink", "symbolic", path("test.dat"), 32, false},
        {"otherFile", "test.dat", path("other"), 0, false},
        {"newFile", "test.dat", path("new"), 0, false},
        {"resultNullDevice", "test.dat", path("null"), 0, true},
        {"bothNullDevice", "null", path("null"), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle in = 0;
        ASSERT_EQ(
            SYSTEM.openExisting(SYSTEM.context, path(c.picture).c_str(), &in, &permanentAnswer), 0);
        Handle out = 0;
        EXPECT_EQ(SYSTEM.createOrTruncate(SYSTEM.context, c.result.c_str(), &out, &permanentAnswer),
                  c.code);
        if (c.code == 0) {
            bool device = !c.device;
            EXPECT_EQ(SYSTEM.isDevice(SYSTEM.context, out, &device), 0);
            EXPECT_EQ(device, c.device);
            SYSTEM.release(SYSTEM.context, out);
        }
        // The picture is released in each round, refused or not, so that the next case starts with
        // none open.
        SYSTEM.release(SYSTEM.context, in);
        struct stat status {};
        ASSERT_EQ(stat(path("test.dat").c_str(), &status), 0);
        // The picture's 7 bytes are "1 1 ", the line end's two and "#". A size of 0 would mean
        // that the refusal came after the truncation.
        EXPECT_EQ(status.st_size, 7);
    }
    // Once the picture is released, its name is an ordinary one to create.
    Handle in = 0;
    ASSERT_EQ(SYSTEM.openExisting(SYSTEM.context, path("test.dat").c_str(), &in, &permanentAnswer),
              0);
    SYSTEM.release(SYSTEM.context, in);
    Handle out = 0;
    // This is the hard link refused with 32 above; only the release of the picture has changed.
    ASSERT_EQ(SYSTEM.createOrTruncate(SYSTEM.context, path("hard").c_str(), &out, &permanentAnswer),
              0);
    SYSTEM.release(SYSTEM.context, out);
}

// The services of a folder's descriptor name their files in it, and two such tables keep their
// pictures apart.
TEST_F(PosixServices, FolderRelativeServices) {
    ASSERT_EQ(mkdir(path("a").c_str(), 0755), 0);
    makeFile("a/test.dat", "1 1 \r\n#");
    int descriptor = ::open(path("a").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(descriptor, 0);
    platform::PosixFiles inFolder;
    // Names given to this table are looked up from the descriptor, so "test.dat" means a/test.dat.
    // The other table keeps its default folder and is given a full path.
    inFolder.folder = descriptor;
    platform::PosixFiles inCurrent;
    const platform::FileServices a = platform::posixFileServices(inFolder);
    const platform::FileServices current = platform::posixFileServices(inCurrent);
    Handle in = 0;
    ASSERT_EQ(a.openExisting(a.context, "test.dat", &in, &permanentAnswer), 0);
    Handle out = 0;
    // The refusal opens nothing, so out needs no release and is used again below.
    EXPECT_EQ(a.createOrTruncate(a.context, "test.dat", &out, &permanentAnswer), 32);
    // The other table has no picture open: for it the name is free.
    Handle other = 0;
    ASSERT_EQ(current.createOrTruncate(current.context, path("a/test.res").c_str(), &other,
                                       &permanentAnswer),
              0);
    current.release(current.context, other);
    ASSERT_EQ(a.createOrTruncate(a.context, "test.res", &out, &permanentAnswer), 0);
    a.release(a.context, out);
    a.release(a.context, in);
    EXPECT_EQ(a.openExisting(a.context, "missing", &in, &permanentAnswer), 2);
    ::close(descriptor);
}

TEST_F(PosixServices, BadHandles) {
    makeFile("f", "x");
    Handle in = 0;
    ASSERT_EQ(SYSTEM.openExisting(SYSTEM.context, path("f").c_str(), &in, &permanentAnswer), 0);
    const unsigned char byte = 'x';
    int written = 0;
    // The handle is valid but was opened for reading, so the system answers the write with EBADF,
    // code 6, as for a closed one.
    EXPECT_EQ(SYSTEM.writeOnce(SYSTEM.context, in, &byte, 1, &written), 6);
    EXPECT_EQ(SYSTEM.release(SYSTEM.context, in), 0);
    // Nothing may be opened between the two releases: the system gives out the lowest free
    // descriptor, so a new file could take this number and the second release would close it.
    EXPECT_EQ(SYSTEM.release(SYSTEM.context, in), 6);
    unsigned char buffer[128];
    int count = 0;
    EXPECT_EQ(SYSTEM.readSome(SYSTEM.context, in, buffer, 128, &count), 6);
}

}  // namespace
