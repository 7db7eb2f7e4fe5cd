// An in-memory file system behind the program's file services, with faults on demand.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/file_services.h"

namespace support {

enum class FileCall {
    OPEN_EXISTING,
    CREATE_OR_TRUNCATE,
    READ_SOME,
    WRITE_ONCE,
    RELEASE,
    IS_DEVICE,
    ANY
};

struct FaultPlan {
    FileCall call = FileCall::ANY;  // which calls may fail
    int occurrence = 0;             // the n-th such call fails; 0 means never
    int errorNumber = 0;            // what the failing call returns
    bool persistent = false;        // every later such call fails too
    // A failing write reports this many bytes fewer, without an error. A plan with shortBy and
    // no errorNumber shortens writes only: other calls neither fail nor count as occurrences.
    int shortBy = 0;
};

struct FakeFile {
    std::string bytes;
    bool isDevice = false;     // writes are kept like a file's, but the program sees a device
    bool isDirectory = false;  // refused for reading and writing with code 5
    bool readOnly = false;     // refused for writing with code 5
};

// The newest FakeFileSystem is the one behind services(); each test makes its own.
class FakeFileSystem {
public:
    FakeFileSystem();
    ~FakeFileSystem();
    FakeFileSystem(const FakeFileSystem&) = delete;
    FakeFileSystem& operator=(const FakeFileSystem&) = delete;

    static const platform::FileServices* services();

    // Back to an empty file system with no fault, no log and no open handle.
    void reset();

    // Files by name; a missing name is a missing file.
    std::map<std::string, FakeFile> files;
    FaultPlan fault;
    int readChunk = 0;                // most bytes one read delivers; 0: all that were asked for
    platform::Handle nextHandle = 3;  // the handle the next opening hands out
    std::vector<std::string> log;     // one line per call, such as "read 3 128"
    int faultsFired = 0;

    int calls(FileCall call) const;
    bool isOpen(platform::Handle handle) const { return open_.count(handle) != 0; }
    // Contents of a file, or "<missing>".
    std::string contents(const std::string& name) const;

    // The call entry points; public so that the services table can reach them.
    int openExisting(const char* name, platform::Handle* handle);
    int createOrTruncate(const char* name, platform::Handle* handle);
    int readSome(platform::Handle handle, unsigned char* into, int capacity, int* count);
    int writeOnce(platform::Handle handle, const unsigned char* from, int count, int* written);
    int release(platform::Handle handle);
    int isDevice(platform::Handle handle, bool* answer);

private:
    struct OpenFile {
        std::string name;
        std::size_t position = 0;
    };
    // Counts the call and says whether the fault plan fails it.
    bool faultHits(FileCall call);
    platform::Handle hand(const std::string& name);

    std::map<platform::Handle, OpenFile> open_;
    std::map<FileCall, int> counts_;
    int matching_ = 0;
    FakeFileSystem* previous_;
};

}  // namespace support
