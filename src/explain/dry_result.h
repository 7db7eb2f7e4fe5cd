// test.res for a dry run, the one stand-in that figures-explain and figures-batch --compare both
// run the real run over: the run's file services with test.res kept in memory. Given a probe,
// the file is created, truncated and written as the system would let the run (asked through the
// companions' files, which change nothing), so that the run stops where a real one would; where
// the probe cannot tell, it says why, and the run goes on as if the writing went through.
// Without one every creation succeeds (a picture in memory, with no folder to ask about).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/companion_files.h"
#include "platform/file_services.h"

namespace explain {

// Where a dry run asks about test.res: the companions' files over the folder the run's files
// name their files in, and the name of the test.res it asks about there.
struct ResultProbe {
    const platform::CompanionFiles* files = nullptr;
    std::string name;
};

class DryResult {
public:
    // Over the services every other file of the run goes through, which must outlive this.
    explicit DryResult(const platform::FileServices& services);
    DryResult(const DryResult&) = delete;
    DryResult& operator=(const DryResult&) = delete;
    ~DryResult() { finish(); }

    // From the next run on, asks the probe (its files must outlive this); none: every creation
    // succeeds.
    void askAbout(const ResultProbe& asked);
    [[nodiscard]] const ResultProbe& asked() const { return probe; }

    // The services the run gets.
    [[nodiscard]] const platform::FileServices& services() const { return table; }

    // Forgets the last run's file.
    void clear();
    // A stopped run leaves its files open: lets the probe's spare file go.
    void finish();
    // Says the run's file cannot be told, for a reason of the caller's own (an earlier folder
    // that writes it).
    void cannotTell(platform::Untold why) { untoldWhy = why; }

    [[nodiscard]] bool created() const { return wasCreated; }
    [[nodiscard]] const std::vector<unsigned char>& result() const { return bytes; }
    // What the name led to when the run created it, as the probe found it.
    [[nodiscard]] platform::FileKind kind() const { return found.kind; }
    // Why the dry run cannot tell what the run would do with its file, or NOTHING.
    [[nodiscard]] platform::Untold untold() const { return untoldWhy; }

private:
    static constexpr platform::Handle RESULT_HANDLE = -2;  // no system hands this out

    static DryResult& of(void* context) { return *static_cast<DryResult*>(context); }
    static int openExisting(void* context, const char* name, platform::Handle* handle,
                            bool* permanent);
    static int createOrTruncate(void* context, const char* name, platform::Handle* handle,
                                bool* permanent);
    static int readSome(void* context, platform::Handle handle, unsigned char* into, int capacity,
                        int* count);
    static int writeOnce(void* context, platform::Handle handle, const unsigned char* from,
                         int count, int* written);
    static int release(void* context, platform::Handle handle);
    static int isDevice(void* context, platform::Handle handle, bool* answer);
    static int bytesLeft(void* context, platform::Handle handle, std::int64_t* left);

    const platform::FileServices& inner;
    platform::FileServices table;
    ResultProbe probe;
    platform::CreationProbe found;
    bool probing = false;  // found holds a probe whose spare file may be open
    bool wasCreated = false;
    bool open = false;
    platform::Untold untoldWhy = platform::Untold::NOTHING;
    std::vector<unsigned char> bytes;
};

// The words for why a dry run cannot tell what the run would do with the file named: "test.res
// is a FIFO: the line would go to whatever reads it, or the run would wait for a reader".
std::string untoldWords(platform::Untold why, const std::string& file);

// The test.res a dry run of the picture asks about: the one in the picture's folder (the current
// folder's for standard input, "-").
std::string resultBeside(const std::string& picture);

}  // namespace explain
