// figures-batch over a system of fakes: a small fixed job run clean, then again with each call
// of the batch's own system tables failed in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_program.h"
#include "batch/batch_system.h"
#include "platform/process_services.h"
#include "platform/program_codes.h"
#include "support/fake_file_system.h"

namespace {

using platform::CallResult;

// A failure with the error number; its code is what the checking calls hand to the run.
CallResult failing(int error) { return {error, error}; }

enum class Call {
    OPEN_ACCESS,
    READ_LIST,
    WALK_TREE,
    WRITE,
    STREAM_KEY,
    START_THREAD,
    ENTER,
    STATUS,
    CREATION_CODE,
    READ_EXISTING,
};

const char* const CALL_NAMES[] = {"openAccess",   "readWholeFile", "walkTree", "writeSome",
                                  "streamKey",    "startThread",   "enter",    "status",
                                  "creationCode", "readExisting"};

const char GOOD[] = "3 3\r\n#### ####";
const char STOPS[] = "x 3 \r\n###";  // stops with 106

struct FakeFolder {
    std::string name;
    batch::FolderKey key;
    support::FakeFileSystem files;
};

class FakeBatch;

// A worker's access: the run's file services are those of the folder entered.
struct FakeAccess {
    FakeBatch* batch;
    FakeFolder* entered = nullptr;
    platform::FileServices services;
};

class FakeBatch {
public:
    FakeBatch() {
        addFolder("a", GOOD, 1);
        addFolder("b", STOPS, 2);
        addFolder("c", GOOD, 3);
        addFolder("e", GOOD, 4);
        addFolder("t/d", GOOD, 5);
        lists["L"] = "e\n";
    }

    void addFolder(const std::string& name, const char* picture, std::uint64_t inode) {
        auto folder = std::make_unique<FakeFolder>();
        folder->name = name;
        folder->key = {7, inode};
        folder->files.files["test.dat"].bytes = picture;
        folder->files.files["test.res"].bytes = "old";
        folders[name] = std::move(folder);
    }

    // The n-th fallible call (from 1) fails with the error, or writes shortBy bytes fewer.
    int failAt = 0;
    int error = 0;
    int failThreadAt = 0;  // the n-th thread (from 1) cannot start, with EAGAIN
    int threadsAsked = 0;
    std::size_t shortBy = 0;

    std::mutex lock;  // the calls of the worker and of the main thread
    int callCount = 0;
    std::vector<Call> calls;
    int faultsFired = 0;
    std::string failedIn;  // the folder entered when the fault fired, for the checking calls
    std::string out;
    std::string err;
    std::vector<std::size_t> outWrites;  // where each write to standard output ended
    std::map<std::string, std::unique_ptr<FakeFolder>> folders;
    std::map<std::string, std::string> lists;

    // Logs the call; true when it is the one to fail.
    bool fails(Call call) {
        std::lock_guard<std::mutex> hold(lock);
        calls.push_back(call);
        ++callCount;
        if (callCount != failAt) return false;
        ++faultsFired;
        return true;
    }

    const batch::BatchSystem& system() const { return table; }

private:
    static FakeBatch& of(void* context) { return *static_cast<FakeBatch*>(context); }
    static FakeAccess& accessOf(void* context) { return *static_cast<FakeAccess*>(context); }
    static const platform::FileServices& inner(void* context) {
        return accessOf(context).entered->files.services();
    }

    // The run's calls, passed to the folder entered.
    static int openExisting(void* c, const char* name, platform::Handle* h, bool* p) {
        return inner(c).openExisting(inner(c).context, name, h, p);
    }
    static int createOrTruncate(void* c, const char* name, platform::Handle* h, bool* p) {
        return inner(c).createOrTruncate(inner(c).context, name, h, p);
    }
    static int readSome(void* c, platform::Handle h, unsigned char* into, int n, int* got) {
        return inner(c).readSome(inner(c).context, h, into, n, got);
    }
    static int writeOnce(void* c, platform::Handle h, const unsigned char* from, int n, int* put) {
        return inner(c).writeOnce(inner(c).context, h, from, n, put);
    }
    static int release(void* c, platform::Handle h) {
        return inner(c).release(inner(c).context, h);
    }
    static int isDevice(void* c, platform::Handle h, bool* answer) {
        return inner(c).isDevice(inner(c).context, h, answer);
    }
    static int bytesLeft(void* c, platform::Handle h, std::int64_t* left) {
        return inner(c).bytesLeft(inner(c).context, h, left);
    }

    static CallResult enter(void* context, const char* name, batch::FolderKey* key) {
        FakeAccess& access = accessOf(context);
        FakeBatch& batch = *access.batch;
        if (batch.fails(Call::ENTER)) return failing(batch.error);
        auto found = batch.folders.find(name);
        if (found == batch.folders.end()) return failing(ENOENT);
        access.entered = found->second.get();
        *key = access.entered->key;
        return {};
    }
    static const platform::FileServices* files(void* context) {
        return &accessOf(context).services;
    }
    static CallResult status(void* context, const char* name, batch::FolderKey* key) {
        FakeAccess& access = accessOf(context);
        if (access.batch->fails(Call::STATUS)) return failing(access.batch->error);
        if (access.entered->files.files.count(name) == 0) return failing(ENOENT);
        *key = {7, 1000 + access.entered->key.inode};
        return {};
    }
    static CallResult searchable(void* /*context*/) { return {}; }
    static bool isFolder(void* /*context*/, const char* /*name*/) { return false; }
    static void leave(void* context) { accessOf(context).entered = nullptr; }
    // A checking run's questions, answered from the folder's files.
    static CallResult creationCode(void* context, const char* /*name*/, bool* device) {
        FakeAccess& access = accessOf(context);
        *device = false;
        if (access.batch->fails(Call::CREATION_CODE)) {
            access.batch->failedIn = access.entered->name;
            return failing(access.batch->error);
        }
        return {};
    }
    static CallResult readExisting(void* context, const char* name, batch::ExistingFile* file) {
        FakeAccess& access = accessOf(context);
        support::FakeFileSystem& files = access.entered->files;
        *file = {};
        if (access.batch->fails(Call::READ_EXISTING)) {
            access.batch->failedIn = access.entered->name;
            return failing(access.batch->error);
        }
        if (files.files.count(name) == 0) return {};
        std::string bytes = files.contents(name);
        file->kind = batch::ExistingFile::Kind::REGULAR;
        file->length = static_cast<int>(bytes.size());
        std::memcpy(file->bytes, bytes.data(), bytes.size());
        return {};
    }
    static batch::EntryKind entryKind(void* context, const char* name) {
        return accessOf(context).entered->files.files.count(name) != 0 ? batch::EntryKind::REGULAR
                                                                       : batch::EntryKind::NONE;
    }

    static CallResult openAccess(void* context, const std::atomic<bool>* /*stop*/,
                                 const batch::FolderKey* /*kept*/, int /*keptCount*/,
                                 batch::FolderAccess* access) {
        if (of(context).fails(Call::OPEN_ACCESS)) return failing(of(context).error);
        auto* made = new FakeAccess{&of(context), nullptr, {}};
        made->services = {made,      openExisting, createOrTruncate, readSome,
                          writeOnce, release,      isDevice,         bytesLeft};
        *access = {made,  enter,    files,        status,       searchable, leave,
                   false, isFolder, creationCode, readExisting, entryKind};
        return {};
    }
    static void closeAccess(void* /*context*/, batch::FolderAccess* access) {
        delete static_cast<FakeAccess*>(access->context);
        access->context = nullptr;
    }
    static CallResult readWholeFile(void* context, const char* name, std::string* into,
                                    std::size_t /*limit*/) {
        if (of(context).fails(Call::READ_LIST)) return failing(of(context).error);
        auto found = of(context).lists.find(name);
        if (found == of(context).lists.end()) return failing(ENOENT);
        *into += found->second;
        return {};
    }
    static void walkTree(void* context, const char* root, batch::FolderList* list) {
        // A tree that cannot be read is there with its error, as the system's walk adds it.
        if (of(context).fails(Call::WALK_TREE)) {
            list->add(std::string(root), of(context).error);
            return;
        }
        list->add(std::string(root) + "/d");
    }
    static CallResult writeSome(void* context, int stream, const char* bytes, std::size_t count,
                                std::size_t* written) {
        FakeBatch& batch = of(context);
        if (batch.fails(Call::WRITE)) {
            if (batch.shortBy == 0) return failing(batch.error);
            count = count > batch.shortBy ? count - batch.shortBy : 1;
        }
        std::lock_guard<std::mutex> hold(batch.lock);
        (stream == 1 ? batch.out : batch.err).append(bytes, count);
        if (stream == 1) batch.outWrites.push_back(batch.out.size());
        *written = count;
        return {};
    }
    // Standard output a terminal: a line is written for each folder as it ends.
    static bool isTerminal(void* /*context*/, int stream) { return stream == 1; }
    static CallResult streamKey(void* context, int stream, batch::FolderKey* key) {
        if (of(context).fails(Call::STREAM_KEY)) return failing(of(context).error);
        *key = {9, static_cast<std::uint64_t>(stream)};
        return {};
    }
    static const char* reason(void* /*context*/, int error, char* buffer, std::size_t size) {
        (void)std::snprintf(buffer, size, "error %d", error);
        return buffer;
    }
    static unsigned usableCores(void* /*context*/) { return 1; }
    static std::size_t descriptorsLeft(void* /*context*/) { return 0; }
    static bool ownDescriptors(void* /*context*/) { return false; }
    static void catchBreak(void* /*context*/, void (* /*onBreak*/)()) {}
    static CallResult startThread(void* context, void (*body)(void*), void* argument,
                                  void** thread) {
        if (of(context).fails(Call::START_THREAD)) return failing(of(context).error);
        if (++of(context).threadsAsked == of(context).failThreadAt) return failing(EAGAIN);
        *thread = new std::thread(body, argument);
        return {};
    }
    static void joinThread(void* /*context*/, void* thread) {
        auto* running = static_cast<std::thread*>(thread);
        running->join();
        delete running;
    }
    static void wakeThread(void* /*context*/, void* /*thread*/) {}

    batch::BatchSystem table{
        this,           openAccess, closeAccess, readWholeFile, walkTree,    writeSome,
        isTerminal,     streamKey,  reason,      EBADF,         usableCores, descriptorsLeft,
        ownDescriptors, catchBreak, startThread, joinThread,    wakeThread,  nullptr};
};

struct Ended {
    int status;
    std::string out;
    std::string err;  // the summary without its time
};

// The job over the fake; closed: the standard streams the caller left closed.
Ended runJob(FakeBatch& fake, const char* jobs = "1", const std::vector<const char*>& checks = {},
             unsigned closed = 0) {
    std::vector<const char*> words = {"figures-batch", "--all", "-j", jobs, "--from", "L",
                                      "--tree",        "t",     "a",  "b",  "c",      "missing"};
    words.insert(words.begin() + 1, checks.begin(), checks.end());
    std::vector<char*> argv;
    for (const char* word : words) argv.push_back(const_cast<char*>(word));
    int status = batch::batchProgram(fake.system(), batch::startingStreams(fake.system(), closed),
                                     static_cast<int>(argv.size()), argv.data());
    std::string err = fake.err;
    // The time and the rate differ from run to run.
    std::size_t timing = err.rfind("; ");
    if (timing != std::string::npos && err.find(" s, ", timing) != std::string::npos) {
        err.erase(timing);
    }
    return {status, fake.out, err};
}

const char CLEAN_OUT[] =
    "a: 1 1\n"
    "b: Runtime error 106 at 0001:0005. a count in the header of test.dat is not a number "
    "(status 106)\n"
    "c: 1 1\n"
    "e: 1 1\n"
    "missing: not entered: error 2\n"
    "t/d: 1 1\n";
const char CLEAN_ERR[] =
    "figures-batch: 6 folders: 4 complete, 1 stopped (1 with 106), 1 not entered";

// The summary, without its time, that a report of all six folders tells.
std::string summaryOf(const std::string& out) {
    int complete = 0;
    int stopped = 0;
    int notEntered = 0;
    for (std::size_t at = 0; at < out.size(); at = out.find('\n', at) + 1) {
        std::string line = out.substr(at, out.find('\n', at) - at);
        complete += line.find(": 1 1") != std::string::npos;
        stopped += line.find(": Runtime error 106") != std::string::npos;
        notEntered += line.find(": not entered: ") != std::string::npos;
    }
    return "figures-batch: 6 folders: " + std::to_string(complete) + " complete, " +
           std::to_string(stopped) + " stopped" + (stopped > 0 ? " (1 with 106)" : "") + ", " +
           std::to_string(notEntered) + " not entered";
}

// What the report's line of the folder says of its files: "run", "untouched" or "" (no line).
std::string fateIn(const std::string& out, const std::string& name) {
    std::size_t at = out.rfind(name + ": ", 0) == 0 ? 0 : out.find("\n" + name + ": ");
    if (at == std::string::npos) return "";
    if (at != 0) ++at;
    std::string said = out.substr(at + name.size() + 2, 12);
    return said.rfind("not entered", 0) == 0 ? "untouched" : "run";
}

TEST(BatchFaults, CleanJob) {
    FakeBatch fake;
    Ended clean = runJob(fake);
    EXPECT_EQ(clean.status, 1);
    EXPECT_EQ(clean.out, CLEAN_OUT);
    EXPECT_EQ(clean.err, CLEAN_ERR);
    EXPECT_EQ(fake.folders["a"]->files.contents("test.res"), "1 1\r\n");
    EXPECT_EQ(fake.folders["b"]->files.contents("test.res"), "");
    // Every file that a run opened, it released: a stopped one too.
    for (auto& [name, folder] : fake.folders) {
        for (platform::Handle h = 3; h < folder->files.nextHandle; ++h) {
            EXPECT_FALSE(folder->files.isOpen(h)) << name << " handle " << h;
        }
    }
}

// A checking job compares each result with the old one and changes no file.
TEST(BatchFaults, CheckingJob) {
    FakeBatch fake;
    fake.folders["c"]->files.files["test.res"].bytes = "1 1\r\n";
    fake.folders["e"]->files.files.erase("test.res");
    Ended checked = runJob(fake, "1", {"--compare"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.out,
              "a: 1 1; differs: run \"1\" SP \"1\" CR LF, on disk \"old\"\n"
              "b: Runtime error 106 at 0001:0005. a count in the header of test.dat is not a "
              "number (status 106); differs: run empty, on disk \"old\"\n"
              "c: 1 1; same\n"
              "e: 1 1; differs: run \"1\" SP \"1\" CR LF, on disk none\n"
              "missing: not entered: error 2\n"
              "t/d: 1 1; differs: run \"1\" SP \"1\" CR LF, on disk \"old\"\n");
    EXPECT_NE(checked.err.find(", 4 differ from their test.res"), std::string::npos) << checked.err;
    // With the warnings, each picture's mistakes under its line, and their count.
    FakeBatch warned;
    Ended mistakes = runJob(warned, "1", {"--compare", "--warnings"});
    std::size_t lines = 0;
    for (std::size_t at = 0;
         (at = mistakes.out.find("\n  no-byte-after-count: ", at)) != std::string::npos; ++at) {
        ++lines;
    }
    EXPECT_EQ(lines, 4U) << mistakes.out;
    EXPECT_NE(warned.err.find("\nfigures-batch: folders with each warning: 4 no-byte-after-count"),
              std::string::npos)
        << warned.err;
    for (const char* name : {"a", "b", "d"}) {
        const auto& folder = fake.folders[name == std::string("d") ? "t/d" : name];
        EXPECT_EQ(folder->files.contents("test.res"), "old") << name;
    }
    EXPECT_EQ(fake.folders["e"]->files.files.count("test.res"), 0U);
    for (auto& [name, folder] : fake.folders) {
        for (platform::Handle h = 3; h < folder->files.nextHandle; ++h) {
            EXPECT_FALSE(folder->files.isOpen(h)) << name << " handle " << h;
        }
    }
}

// A checking job's own questions failed in turn, each with several answers: the folder asked
// tells the failure (a run stopped where creating test.res would fail, or a test.res on disk
// that cannot be read), every other folder's line is as in the clean checking job, and no file
// changes.
TEST(BatchFaults, CheckingCallsFailedInTurn) {
    const std::vector<const char*> checking = {"--compare"};
    FakeBatch cleanFake;
    Ended clean = runJob(cleanFake, "1", checking);
    auto linesOf = [](const std::string& out) {
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < out.size(); at = out.find('\n', at) + 1) {
            lines.push_back(out.substr(at, out.find('\n', at) - at));
        }
        return lines;
    };
    const std::vector<std::string> cleanLines = linesOf(clean.out);
    struct Failure {
        Call call;
        int error;
        const char* told;  // what the folder's line says of it
    };
    const Failure failures[] = {
        {Call::CREATION_CODE, platform::CODE_ACCESS_DENIED, "Runtime error 005 at 0001:0004."},
        {Call::CREATION_CODE, platform::CODE_FILE_IN_USE, "Runtime error 032 at 0001:0004."},
        {Call::CREATION_CODE, platform::CODE_DISK_FULL, "Runtime error 101 at 0001:0004."},
        {Call::READ_EXISTING, EACCES, "on disk unreadable: error 13"},
        {Call::READ_EXISTING, EIO, "on disk unreadable: error 5"},
    };
    int trials = 0;
    for (const Failure& failure : failures) {
        for (std::size_t at = 0; at < cleanFake.calls.size(); ++at) {
            if (cleanFake.calls[at] != failure.call) continue;
            SCOPED_TRACE(std::string(CALL_NAMES[static_cast<int>(failure.call)]) + " " +
                         std::to_string(failure.error) + ", call " + std::to_string(at + 1));
            FakeBatch fake;
            fake.failAt = static_cast<int>(at) + 1;
            fake.error = failure.error;
            Ended end = runJob(fake, "1", checking);
            ++trials;
            ASSERT_EQ(fake.faultsFired, 1);
            EXPECT_EQ(end.status, 1);
            std::vector<std::string> lines = linesOf(end.out);
            ASSERT_EQ(lines.size(), cleanLines.size()) << end.out;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (lines[i].rfind(fake.failedIn + ": ", 0) == 0) {
                    EXPECT_NE(lines[i].find(failure.told), std::string::npos) << lines[i];
                } else {
                    EXPECT_EQ(lines[i], cleanLines[i]);
                }
            }
            for (auto& [name, folder] : fake.folders) {
                EXPECT_EQ(folder->files.contents("test.res"),
                          cleanFake.folders[name]->files.contents("test.res"))
                    << name;
                for (platform::Handle h = 3; h < folder->files.nextHandle; ++h) {
                    EXPECT_FALSE(folder->files.isOpen(h)) << name << " handle " << h;
                }
            }
        }
    }
    EXPECT_EQ(trials, 25);  // five folders entered, each asked both questions once
}

// A standard stream that the caller left closed: the report cannot be written there, and a
// closed output is no terminal, so its lines wait for the end and every folder runs.
TEST(BatchFaults, ClosedStreamsCutTheReport) {
    struct Case {
        const char* name;
        unsigned closed;
        Ended want;
    };
    const Case cases[] = {
        {"output",
         platform::closedStream(1),
         {3, "",
          "figures-batch: the report cannot be written to standard output: error 9\n" +
              std::string(CLEAN_ERR) + "; the report was cut"}},
        {"error", platform::closedStream(2), {3, CLEAN_OUT, ""}},
        {"input", platform::closedStream(0), {1, CLEAN_OUT, CLEAN_ERR}},
    };
    FakeBatch cleanFake;
    (void)runJob(cleanFake);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBatch fake;
        Ended end = runJob(fake, "1", {}, c.closed);
        EXPECT_EQ(end.status, c.want.status);
        EXPECT_EQ(end.out, c.want.out);
        EXPECT_EQ(end.err, c.want.err);
        for (auto& [name, folder] : fake.folders) {
            EXPECT_EQ(folder->files.contents("test.res"),
                      cleanFake.folders[name]->files.contents("test.res"))
                << name;
        }
    }
}

// A thread that cannot start leaves the batch to those that did, said on standard error; with
// none, nothing is run.
TEST(BatchFaults, GoesOnWithTheWorkersThatStarted) {
    struct Case {
        const char* jobs;
        int failing;
        int status;
        const char* said;  // before the summary
    };
    const Case cases[] = {
        {"3", 2, 1,
         "figures-batch: 1 of 3 workers started (error 11); the batch goes on with them\n"},
        {"3", 3, 1,
         "figures-batch: 2 of 3 workers started (error 11); the batch goes on with them\n"},
        {"2", 1, 2, "figures-batch: no worker could start: error 11\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.jobs) + " jobs, thread " + std::to_string(c.failing));
        FakeBatch fake;
        fake.failThreadAt = c.failing;
        Ended end = runJob(fake, c.jobs);
        EXPECT_EQ(end.status, c.status);
        if (c.status == 2) {
            EXPECT_EQ(end.err, c.said);
            EXPECT_EQ(end.out, "");
            EXPECT_EQ(fake.folders["a"]->files.contents("test.res"), "old");
            continue;
        }
        EXPECT_EQ(end.err, c.said + std::string(CLEAN_ERR));
        // Lines come in the order the workers finish; each folder once, as in the clean job.
        std::vector<std::string> lines;
        std::vector<std::string> cleanLines;
        for (std::size_t at = 0; at < end.out.size(); at = end.out.find('\n', at) + 1) {
            lines.push_back(end.out.substr(at, end.out.find('\n', at) - at));
        }
        std::string clean = CLEAN_OUT;
        for (std::size_t at = 0; at < clean.size(); at = clean.find('\n', at) + 1) {
            cleanLines.push_back(clean.substr(at, clean.find('\n', at) - at));
        }
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, cleanLines);
    }
}

TEST(BatchFaults, EveryCallFailedInTurn) {
    FakeBatch cleanFake;
    Ended clean = runJob(cleanFake);
    ASSERT_EQ(clean.out, CLEAN_OUT);
    const std::vector<Call> calls = cleanFake.calls;
    std::map<std::string, std::string> cleanResults;
    for (auto& [name, folder] : cleanFake.folders) {
        cleanResults[name] = folder->files.contents("test.res");
    }

    struct ErrorClass {
        const char* name;
        int error;
        std::size_t shortBy;
    };
    const ErrorClass classes[] = {
        {"missing", ENOENT, 0},      {"accessDenied", EACCES, 0}, {"notFolder", ENOTDIR, 0},
        {"tooManyFiles", EMFILE, 0}, {"noMemory", ENOMEM, 0},     {"diskFull", ENOSPC, 0},
        {"brokenPipe", EPIPE, 0},    {"ioError", EIO, 0},         {"badHandle", EBADF, 0},
        {"shortWrite", 0, 3},
    };
    int trials = 0;
    for (const ErrorClass& e : classes) {
        for (std::size_t at = 0; at < calls.size(); ++at) {
            Call call = calls[at];
            if (e.shortBy != 0 && call != Call::WRITE) continue;
            SCOPED_TRACE(std::string(e.name) + ", call " + std::to_string(at + 1) + ", " +
                         CALL_NAMES[static_cast<int>(call)]);
            FakeBatch fake;
            fake.failAt = static_cast<int>(at) + 1;
            fake.error = e.error;
            fake.shortBy = e.shortBy;
            Ended end = runJob(fake);
            ++trials;
            EXPECT_EQ(fake.faultsFired, 1);
            // Up to the failing call, the batch did what the clean one did.
            ASSERT_GT(fake.calls.size(), at);
            for (std::size_t i = 0; i <= at; ++i) ASSERT_EQ(fake.calls[i], calls[i]) << i;

            std::string reason = "error " + std::to_string(e.error);
            // The clean report's lines before the one that the failed write carried.
            std::size_t writesBefore = 0;
            for (std::size_t i = 0; i < at; ++i) writesBefore += calls[i] == Call::WRITE;
            std::size_t kept =
                writesBefore == 0
                    ? 0
                    : cleanFake.outWrites[std::min(writesBefore, cleanFake.outWrites.size()) - 1];
            bool outWrite = writesBefore < cleanFake.outWrites.size();

            Ended want = clean;
            bool noFolderTouched = false;
            switch (call) {
                case Call::OPEN_ACCESS:
                case Call::START_THREAD:
                    want = {2, "", "figures-batch: no worker could start: " + reason + "\n"};
                    noFolderTouched = true;
                    break;
                case Call::READ_LIST:
                    want = {2, "",
                            "figures-batch: cannot read 'L': " + reason +
                                "\nTry 'figures-batch --help'.\n"};
                    noFolderTouched = true;
                    break;
                case Call::WALK_TREE: {
                    std::string out = CLEAN_OUT;
                    out.replace(out.find("t/d: 1 1\n"), 9, "t: not entered: " + reason + "\n");
                    want = {1, out, summaryOf(out)};
                    break;
                }
                case Call::ENTER: {
                    std::string out = CLEAN_OUT;
                    std::size_t line = 0;
                    int enters = 0;
                    for (std::size_t i = 0; i < at; ++i) enters += calls[i] == Call::ENTER;
                    for (int i = 0; i < enters; ++i) line = out.find('\n', line) + 1;
                    std::size_t colon = out.find(':', line);
                    out.replace(colon, out.find('\n', line) - colon, ": not entered: " + reason);
                    want.out = out;
                    want.err = summaryOf(out);
                    break;
                }
                case Call::STATUS:
                    break;  // a result file not asked about is created as always
                case Call::CREATION_CODE:
                case Call::READ_EXISTING:
                    ADD_FAILURE() << "a checking call in a plain job";
                    break;
                case Call::STREAM_KEY:
                    break;  // a stream that cannot be told apart is not guarded
                case Call::WRITE:
                    if (e.shortBy != 0) break;
                    if (outWrite) {
                        // No new folder starts once the report is cut.
                        want.out = clean.out.substr(0, kept);
                        want.status = 3;
                        ASSERT_NE(end.err.find("figures-batch: the report cannot be written to "
                                               "standard output: " +
                                               reason + "\n"),
                                  std::string::npos)
                            << end.err;
                        EXPECT_NE(end.err.find("; the report was cut"), std::string::npos);
                        want.err = end.err;
                    } else {
                        want = {3, CLEAN_OUT, ""};
                    }
                    break;
            }
            EXPECT_EQ(end.status, want.status);
            EXPECT_EQ(end.out, want.out);
            EXPECT_EQ(end.err, want.err);
            // Every folder holds what the clean batch left there, or what it held before: run
            // without a line in the report is only the folder whose line could not be written.
            int ranWithoutLine = 0;
            for (auto& [name, folder] : fake.folders) {
                SCOPED_TRACE(name);
                EXPECT_EQ(folder->files.contents("test.dat"),
                          cleanFake.folders[name]->files.contents("test.dat"));
                std::string result = folder->files.contents("test.res");
                std::string fate = noFolderTouched ? "untouched" : fateIn(want.out, name);
                if (fate == "untouched") {
                    EXPECT_EQ(result, "old");
                } else if (fate == "run") {
                    EXPECT_EQ(result, cleanResults[name]);
                } else {
                    EXPECT_TRUE(result == cleanResults[name] || result == "old") << result;
                    ranWithoutLine += result != "old";
                }
            }
            EXPECT_LE(ranWithoutLine, 1);
        }
    }
    std::printf("batch calls failed in turn: %d\n", trials);
}

}  // namespace
