// The Windows file services on the real system (Wine, in CI), in a scratch folder.
#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/program_codes.h"
#include "platform/system_services.h"

namespace {

using platform::Handle;

// It is declared above SYSTEM because objects at namespace scope in one file are initialised in
// the order they are declared, and building SYSTEM takes this record.
platform::SystemFiles systemRecord;
const platform::FileServices SYSTEM = platform::systemFileServices(systemRecord);

// Gives each test a scratch folder named after the process, so two runs at once stay apart. Tests
// in one process share that name: a folder left behind by one test makes CreateDirectoryA, and so
// SetUp, fail in the next.
class WindowsServices : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
        // GetTempPathA ends its path with a backslash, so the folder's name follows directly.
        folder = std::string(temp) + "figures-windows-" + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    }
    void TearDown() override {
        // RemoveDirectoryA takes only an empty folder, so the contents go first. A test that made
        // no "f" or "dir" just has these calls fail, and the results are ignored. A test must
        // delete any other name itself and release its handles.
        DeleteFileA(path("f").c_str());
        RemoveDirectoryA(path("dir").c_str());
        RemoveDirectoryA(folder.c_str());
    }
    std::string path(const char* name) const { return folder + "\\" + name; }

    using Opening = int (*)(void*, const char*, Handle*, bool*);

    // Either opening; a handle it hands out is never a standard one.
    static int open(Opening opening, const std::string& name, Handle* handle) {
        // Starts as true, so the check below passes only if the opening has written false.
        bool permanent = true;
        int code = opening(SYSTEM.context, name.c_str(), handle, &permanent);
        if (code == 0) {
            EXPECT_FALSE(permanent);
        }
        return code;
    }
    static int openForReading(const std::string& name, Handle* handle) {
        return open(SYSTEM.openExisting, name, handle);
    }
    static int create(const std::string& name, Handle* handle) {
        return open(SYSTEM.createOrTruncate, name, handle);
    }

    std::string folder;
};

TEST_F(WindowsServices, OpeningFailuresBecomeProgramCodes) {
    ASSERT_TRUE(CreateDirectoryA(path("dir").c_str(), nullptr));
    Handle handle = 0;
    // The code tells which part of the path is absent: the last name in a folder that exists, or,
    // in the next two lines, a folder on the way to it.
    EXPECT_EQ(openForReading(path("missing"), &handle), platform::CODE_FILE_NOT_FOUND);
    EXPECT_EQ(openForReading(path("missing\\test.dat"), &handle), platform::CODE_PATH_NOT_FOUND);
    EXPECT_EQ(create(path("missing\\test.res"), &handle), platform::CODE_PATH_NOT_FOUND);
    // The name exists but is a folder, which neither opening can open as a file.
    EXPECT_EQ(openForReading(path("dir"), &handle), platform::CODE_ACCESS_DENIED);
    EXPECT_EQ(create(path("dir"), &handle), platform::CODE_ACCESS_DENIED);
}

TEST_F(WindowsServices, CreateTruncatesAndReadsBack) {
    Handle out = 0;
    ASSERT_EQ(create(path("f"), &out), 0);
    const unsigned char line[] = {'1', ' ', '2', '\r', '\n'};
    int written = 0;
    ASSERT_EQ(SYSTEM.writeOnce(SYSTEM.context, out, line, 5, &written), 0);
    EXPECT_EQ(written, 5);
    bool device = true;
    ASSERT_EQ(SYSTEM.isDevice(SYSTEM.context, out, &device), 0);
    EXPECT_FALSE(device);
    EXPECT_EQ(SYSTEM.release(SYSTEM.context, out), 0);

    Handle in = 0;
    ASSERT_EQ(openForReading(path("f"), &in), 0);
    unsigned char buffer[128];
    // No read gives -1, so a count left unwritten cannot pass for a result.
    int count = -1;
    ASSERT_EQ(SYSTEM.readSome(SYSTEM.context, in, buffer, 128, &count), 0);
    // The buffer has no closing zero, so the count sets the string's length. The carriage return
    // must come back too: 5 bytes, as written.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(count)),
              "1 2\r\n");
    // At the end of the file a read succeeds with a count of 0, replacing the 5 from before.
    ASSERT_EQ(SYSTEM.readSome(SYSTEM.context, in, buffer, 128, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(SYSTEM.release(SYSTEM.context, in), 0);

    // Created again, the file is empty.
    ASSERT_EQ(create(path("f"), &out), 0);
    EXPECT_EQ(SYSTEM.release(SYSTEM.context, out), 0);
    ASSERT_EQ(openForReading(path("f"), &in), 0);
    ASSERT_EQ(SYSTEM.readSome(SYSTEM.context, in, buffer, 128, &count), 0);
    EXPECT_EQ(count, 0);
    SYSTEM.release(SYSTEM.context, in);
}

// The file open for reading cannot be created again, under its own name or a hard link: the
// system refuses it as a sharing violation, and the picture keeps its bytes.
TEST_F(WindowsServices, ResultThatIsThePictureIsInUse) {
    Handle out = 0;
    ASSERT_EQ(create(path("f"), &out), 0);
    const unsigned char picture[] = {'1', ' ', '1', ' ', '\r', '\n', '#'};
    int written = 0;
    ASSERT_EQ(SYSTEM.writeOnce(SYSTEM.context, out, picture, 7, &written), 0);
    // Released first, so the reading handle below is the only one that can cause the refusals.
    SYSTEM.release(SYSTEM.context, out);
    ASSERT_TRUE(CreateHardLinkA(path("hard").c_str(), path("f").c_str(), nullptr));
    Handle in = 0;
    ASSERT_EQ(openForReading(path("f"), &in), 0);
    EXPECT_EQ(create(path("f"), &out), platform::CODE_FILE_IN_USE);
    EXPECT_EQ(create(path("hard"), &out), platform::CODE_FILE_IN_USE);
    unsigned char buffer[128];
    int count = -1;
    // Read only after both refusals: had either creation truncated the file, the count would be 0
    // and not 7.
    ASSERT_EQ(SYSTEM.readSome(SYSTEM.context, in, buffer, 128, &count), 0);
    EXPECT_EQ(count, 7);
    SYSTEM.release(SYSTEM.context, in);
    // TearDown does not know this name, and the link would keep the folder from being removed.
    DeleteFileA(path("hard").c_str());
}

TEST_F(WindowsServices, NullIsADeviceAndAPipeIsNot) {
    Handle null = 0;
    ASSERT_EQ(create("NUL", &null), 0);
    bool device = false;
    ASSERT_EQ(SYSTEM.isDevice(SYSTEM.context, null, &device), 0);
    EXPECT_TRUE(device);
    SYSTEM.release(SYSTEM.context, null);

    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    // Set against the expected answer again, since the null device has just left it true.
    device = true;
    ASSERT_EQ(SYSTEM.isDevice(SYSTEM.context, reinterpret_cast<Handle>(writeEnd), &device), 0);
    EXPECT_FALSE(device);
    // A pipe whose writer has gone has ended, which is no failure.
    CloseHandle(writeEnd);
    unsigned char buffer[128];
    int count = -1;
    // The write end must be closed by now, or reading the empty pipe would wait for data. The
    // broken pipe is reported like the end of a file: code 0 and count 0.
    EXPECT_EQ(
        SYSTEM.readSome(SYSTEM.context, reinterpret_cast<Handle>(readEnd), buffer, 128, &count), 0);
    EXPECT_EQ(count, 0);
    CloseHandle(readEnd);
}

TEST_F(WindowsServices, BadHandles) {
    Handle out = 0;
    ASSERT_EQ(create(path("f"), &out), 0);
    EXPECT_EQ(SYSTEM.release(SYSTEM.context, out), 0);
    const unsigned char byte = 'x';
    int written = 0;
    // The variable still holds the released value. Nothing may be opened in between, because
    // Windows can give the same value to a new handle.
    EXPECT_EQ(SYSTEM.writeOnce(SYSTEM.context, out, &byte, 1, &written),
              platform::CODE_INVALID_HANDLE);
    unsigned char buffer[128];
    int count = 0;
    EXPECT_EQ(SYSTEM.readSome(SYSTEM.context, out, buffer, 128, &count),
              platform::CODE_INVALID_HANDLE);
}

}  // namespace
