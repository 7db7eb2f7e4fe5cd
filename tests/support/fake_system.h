// One in-memory system behind every table the programs are handed: the run's file services,
// the companions' files, figures-explain's and figures-batch's own calls and the process. Files
// live in one file system by path ("a/test.dat"), the standard streams among them; folders are
// the paths that hold files. One fault plan can fail any call, and one log keeps every call
// (and, when asked, every check of a run) in order. Safe from several threads.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "batch/batch_system.h"
#include "explain/explain_system.h"
#include "platform/companion_files.h"
#include "platform/file_services.h"
#include "support/fake_process.h"
#include "textio/text_file.h"

namespace support {

enum class FileCall : std::uint8_t {
    // The run's file services.
    OPEN_EXISTING,
    CREATE_OR_TRUNCATE,
    READ_SOME,
    WRITE_ONCE,
    RELEASE,
    IS_DEVICE,
    // The companions' files.
    ENTER,
    SEARCHABLE,
    STATUS,
    HANDLE_STATUS,
    STANDARD_HANDLE,
    OPEN_READING,
    OPEN_WRITING,
    READ,
    WRITE,
    CLOSE,
    READ_START,
    CREATION,  // the probe of a creation
    PROBE_WRITE,
    IDENTITY,
    // figures-explain's own.
    FIND_TARGET,
    CREATE_BESIDE,
    SETTLE,
    REPLACE,
    REMOVE_FILE,
    CUT,
    // figures-batch's own.
    OPEN_ACCESS,
    WALK_TREE,
    START_THREAD,
    CHECK,  // not a call: a check of the run, logged when the log listens to checks
    ANY
};

const char* callName(FileCall call);

// Whether the call is one of the run's file services'.
constexpr bool isRunCall(FileCall call) { return call <= FileCall::IS_DEVICE; }

// One entry of the log: a call with what it was given and what it gave back, or a check.
struct CallRecord {
    FileCall kind;
    std::string name;         // the file (by a handle: the one it is open on), folder or stream
    platform::Handle handle;  // the handle used, or the one handed out by an opening
    int size;                 // bytes asked for (read) or handed over (write); else 0
    int result;               // the code returned
    int transferred;          // bytes delivered (read) or taken (write)
    std::uint32_t location;   // CHECK: the check's location
    std::string folder;       // the folder entered, for a companions' call
};

struct FaultPlan {
    FileCall call = FileCall::ANY;  // which calls may fail
    int occurrence = 0;             // the n-th such call fails; 0 means never
    int code = 0;                   // the program's code the failing call returns
    bool persistent = false;        // every later such call fails too
    // A failing write reports this many bytes fewer (none below 0), without an error. A plan
    // with shortBy and no code shortens writes only: other calls neither fail nor count.
    int shortBy = 0;
    int systemError = 0;  // the system's number beside the code, for a companions' call
};

struct FakeFile {
    std::string bytes;
    bool isDevice = false;     // writes are kept like a file's, but the program sees a device
    bool isDirectory = false;  // refused for reading and writing with code 5
    bool readOnly = false;     // refused for writing with code 5
    bool isStandard = false;   // opens as one of the process's standard handles
    std::uint64_t inode = 0;   // which file it is: 0, one of its own; the same for two links
    int links = 1;             // its names, as the system counts them
    // What a dry run's probe of creating it says it cannot tell (a FIFO, a full disk, ...).
    platform::Untold untold = platform::Untold::NOTHING;
};

// The names under which the standard streams live in the file system.
constexpr const char* INPUT_NAME = "<standard input>";
constexpr const char* OUTPUT_NAME = "<standard output>";
constexpr const char* ERROR_NAME = "<standard error>";

struct FakeAccess;

class FakeSystem {
public:
    FakeSystem();
    FakeSystem(const FakeSystem&) = delete;
    FakeSystem& operator=(const FakeSystem&) = delete;
    ~FakeSystem();

    // The run's file services in the current folder.
    const platform::FileServices& services() const;
    // The companions' files of the current folder, as a companion's main has them.
    const platform::CompanionFiles& companionFiles() const { return processFiles; }
    const explain::ExplainSystem& explainSystem() const { return explainTable; }
    // figures-batch's table (fake_batch_system.cpp).
    const batch::BatchSystem& batchSystem();
    // Logs each check of a run as a CHECK record among the calls.
    const textio::IoObserver* checkLog() const { return &checkLog_; }

    // Back to an empty file system with no fault, no log and no open handle.
    void reset();

    // Files by path; a missing path is a missing file.
    std::map<std::string, FakeFile> files;
    FaultPlan fault;
    int readChunk = 0;                // most bytes one read delivers; 0: all that were asked for
    platform::Handle nextHandle = 3;  // the handle the next opening hands out
    std::vector<CallRecord> log;
    int faultsFired = 0;
    // Runs at the start of every call, before any fault; for an interrupt key pressed while the
    // program waits on the system.
    std::function<void(FileCall)> beforeCall;
    FakeProcess process;

    int calls(FileCall call) const;
    bool isOpen(platform::Handle handle) const { return open_.count(handle) != 0; }
    // Contents of a file, or "<missing>".
    std::string contents(const std::string& name) const;
    // What reached standard output and error, and where each write to standard output ended.
    std::string output() const { return written(OUTPUT_NAME); }
    std::string errors() const { return written(ERROR_NAME); }
    std::vector<std::size_t> outputWrites;
    // Whether a handle of the companions' own or of a run is still open (the standard streams
    // aside).
    bool handlesOpen() const;

    bool outputIsTerminal = false;  // standard output a terminal: the batch's lines one by one
    int failThreadAt = 0;           // the n-th thread (from 1) cannot start, with EAGAIN
    unsigned closedAtStart = 0;     // as the companions' files were told

    // The parts of the tables' own: each call is made under the lock, and counted and perhaps
    // failed first (failure: what it returns).
    std::recursive_mutex lock;
    bool faultHits(FileCall call);
    bool fails(FileCall call, const std::string& name, const std::string& folder,
               platform::CallResult* failure);
    int logged(CallRecord record);
    int failed(CallRecord record, int code);
    std::string nameOf(platform::Handle handle) const;
    platform::Handle hand(const std::string& name);
    const std::string* fileOf(platform::Handle handle) const;
    std::size_t* positionOf(platform::Handle handle);
    bool takeBack(platform::Handle handle) { return open_.erase(handle) != 0; }
    int openExisting(const std::string& name, platform::Handle* handle, bool* permanent);
    int createOrTruncate(const std::string& name, platform::Handle* handle, bool* permanent);
    int readSome(platform::Handle handle, unsigned char* into, int capacity, int* count);
    int writeOnce(platform::Handle handle, const unsigned char* from, int count, int* written);
    int release(platform::Handle handle);
    int isDevice(platform::Handle handle, bool* answer);
    int bytesLeft(platform::Handle handle, std::int64_t* left);
    int threadsAsked = 0;
    int temporaries = 0;  // the new files made beside others

private:
    struct OpenFile {
        std::string name;
        std::size_t position = 0;
    };
    std::string written(const char* stream) const;

    std::map<platform::Handle, OpenFile> open_;
    std::map<FileCall, int> counts_;
    int matching_ = 0;
    FakeAccess* own_;
    platform::CompanionFiles processFiles{};
    explain::ExplainSystem explainTable{};
    batch::BatchSystem batchTable{};
    textio::IoObserver checkLog_;
};

// One companions' table over the fake: the folder entered and the run's files in it.
struct FakeAccess {
    FakeSystem* system;
    std::string folder;  // empty: the current folder
    platform::FileServices run{};
    platform::FileServices input{};
    platform::Handle standard[3] = {-1, -1, -1};
    // The host's files that the probe refuses as in use.
    std::vector<platform::FileKey> kept;
};

// The companions' files over an access of the fake.
platform::CompanionFiles companionTable(FakeAccess& access);

}  // namespace support
