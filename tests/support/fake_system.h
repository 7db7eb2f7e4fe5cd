// One in-memory system behind every table the programs are handed: the run's file services,
// the companions' files, figures-explain's and figures-batch's own calls and the process. Files
// live in one file system by path ("a/test.dat"), the standard streams among them; folders are
// the paths that hold files. Any call can be made to fail, and every one is logged.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "batch/batch_system.h"
#include "explain/explain_system.h"
#include "platform/companion_files.h"
#include "support/fake_file_system.h"
#include "support/fake_process.h"

namespace support {

// The calls of the companions' files and the companions' own tables (the run's file calls are
// the file system's, FileCall).
enum class SystemCall : std::uint8_t {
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
    CREATION,
    FIND_TARGET,
    CREATE_BESIDE,
    SETTLE,
    REPLACE,
    REMOVE_FILE,
    OPEN_ACCESS,
    WALK_TREE,
    START_THREAD,
};

const char* callName(SystemCall call);

// One call as the log keeps it: what it was and what it was about (a name, or a stream's
// number), and the folder entered at the time.
struct SystemRecord {
    SystemCall call;
    std::string about;
    std::string folder;
};

// How the chosen call goes wrong.
struct SystemFault {
    int at = 0;  // the at-th call of the log (from 1) fails; 0: none
    platform::CallResult failure;
    // A write instead takes half of what it is given (at least one byte), or nothing.
    bool halfWritten = false;
    bool nothingWritten = false;
};

// The names under which the standard streams live in the file system.
constexpr const char* INPUT_NAME = "<standard input>";
constexpr const char* OUTPUT_NAME = "<standard output>";
constexpr const char* ERROR_NAME = "<standard error>";

class FakeSystem {
public:
    FakeSystem();
    FakeSystem(const FakeSystem&) = delete;
    FakeSystem& operator=(const FakeSystem&) = delete;
    ~FakeSystem();

    // The companions' files of the current folder, as a companion's main has them.
    const platform::CompanionFiles& files() const { return processFiles; }
    const explain::ExplainSystem& explainSystem() const { return explainTable; }
    const batch::BatchSystem& batchSystem() const { return batchTable; }

    FakeFileSystem fs;
    FakeProcess process;

    // What reached standard output and error, and where each write to standard output ended.
    std::string output() const { return written(OUTPUT_NAME); }
    std::string errors() const { return written(ERROR_NAME); }
    std::vector<std::size_t> outputWrites;

    SystemFault fault;
    std::vector<SystemRecord> log;
    int faultsFired = 0;
    bool outputIsTerminal = false;  // standard output a terminal: the batch's lines one by one
    int failThreadAt = 0;           // the n-th thread (from 1) cannot start, with EAGAIN
    unsigned closedAtStart = 0;     // as the companions' files were told

    // Whether a handle of the companions' own is still open (the standard streams aside).
    bool handlesOpen() const;

    // Logs the call; true (with its failure) when it is the one to fail.
    bool fails(SystemCall call, const std::string& about, const std::string& folder,
               platform::CallResult* failure);

    std::mutex lock;  // every call, from every thread
    int threadsAsked = 0;
    int temporaries = 0;  // the new files made beside others

private:
    std::string written(const char* stream) const {
        auto found = fs.files.find(stream);
        return found == fs.files.end() ? "" : found->second.bytes;
    }

    platform::CompanionFiles processFiles{};
    explain::ExplainSystem explainTable{};
    batch::BatchSystem batchTable{};
};

}  // namespace support
