// An in-memory file system behind the program's file services, with faults on demand and a
// log of every call.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "textio/text_file.h"

namespace support {

enum class FileCall {
    OPEN_EXISTING,
    CREATE_OR_TRUNCATE,
    READ_SOME,
    WRITE_ONCE,
    RELEASE,
    IS_DEVICE,
    CHECK,  // not a file call: a check of the run, logged when the log listens to checks
    ANY
};

// One entry of the log: a call with what it was given and what it gave back, or a check.
struct CallRecord {
    FileCall kind;
    std::string name;         // opening calls: the file's name; else the handle's file
    platform::Handle handle;  // the handle used, or the one handed out by an opening
    int size;                 // bytes asked for (read) or handed over (write); else 0
    int result;               // the code returned
    int transferred;          // bytes delivered (read) or taken (write)
    std::uint32_t location;   // CHECK: the check's location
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
    bool isStandard = false;   // opens as one of the process's standard handles
    std::uint64_t inode = 0;   // which file it is: 0, one of its own; the same for two links
};

class FakeFileSystem {
public:
    FakeFileSystem();
    FakeFileSystem(const FakeFileSystem&) = delete;
    FakeFileSystem& operator=(const FakeFileSystem&) = delete;

    // The services over this file system.
    const platform::FileServices& services() const { return services_; }
    // Logs each check of a run as a CHECK record among the calls.
    const textio::IoObserver* checkLog() const { return &checkLog_; }

    // Back to an empty file system with no fault, no log and no open handle.
    void reset();

    // Files by name; a missing name is a missing file.
    std::map<std::string, FakeFile> files;
    FaultPlan fault;
    int readChunk = 0;                // most bytes one read delivers; 0: all that were asked for
    platform::Handle nextHandle = 3;  // the handle the next opening hands out
    std::vector<CallRecord> log;
    int faultsFired = 0;
    // Runs at the start of every call, before any fault; for an interrupt key pressed while the
    // program waits on the system.
    std::function<void(FileCall)> beforeCall;

    int calls(FileCall call) const;
    bool isOpen(platform::Handle handle) const { return open_.count(handle) != 0; }
    // The files of the handles open now.
    std::vector<std::string> openFiles() const;

    // For the other tables of a fake system, which open files of their own: a handle on the
    // file, the file a handle is open on (null: none) and its position, and giving one back.
    platform::Handle handOut(const std::string& name) { return hand(name); }
    const std::string* fileOf(platform::Handle handle) const;
    std::size_t* positionOf(platform::Handle handle);
    bool takeBack(platform::Handle handle) { return open_.erase(handle) != 0; }
    // Contents of a file, or "<missing>".
    std::string contents(const std::string& name) const;

    int openExisting(const char* name, platform::Handle* handle, bool* permanent);
    int createOrTruncate(const char* name, platform::Handle* handle, bool* permanent);
    int readSome(platform::Handle handle, unsigned char* into, int capacity, int* count);
    int writeOnce(platform::Handle handle, const unsigned char* from, int count, int* written);
    int release(platform::Handle handle);
    int isDevice(platform::Handle handle, bool* answer);
    int bytesLeft(platform::Handle handle, std::int64_t* left);

private:
    struct OpenFile {
        std::string name;
        std::size_t position = 0;
    };
    // Logs the call, counts it and says whether the fault plan fails it.
    bool faultHits(FileCall call);
    int logged(CallRecord record);
    int failed(CallRecord record, int code);
    std::string nameOf(platform::Handle handle) const;
    platform::Handle hand(const std::string& name);

    std::map<platform::Handle, OpenFile> open_;
    std::map<FileCall, int> counts_;
    int matching_ = 0;
    platform::FileServices services_;
    textio::IoObserver checkLog_;
};

}  // namespace support
