// figures-batch over the fake system: a small fixed job run clean, then again with each call of
// the batch's tables failed in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "batch/batch_program.h"
#include "batch/batch_system.h"
#include "platform/process_services.h"
#include "platform/program_codes.h"
#include "support/fake_system.h"

namespace {

using platform::CallResult;
using support::FileCall;

// A picture that runs to the end with the result 1 1. The line end follows its second count at
// once, without the space that STOPS has there. Four folders hold it, which matches the four
// no-byte-after-count warnings that CheckingJob expects.
const char GOOD[] = "3 3\r\n#### ####";
const char STOPS[] = "x 3 \r\n###";  // stops with 106

const char* const FOLDERS[] = {"a", "b", "c", "e", "t/d"};

// The job's folders, each with its picture and an old result, and the list L naming e.
struct FakeBatch : support::FakeSystem {
    FakeBatch() {
        for (const char* folder : FOLDERS) {
            std::string name = folder;
            files[name + "/test.dat"].bytes = name == "b" ? STOPS : GOOD;
            files[name + "/test.res"].bytes = "old";
        }
        files["L"].bytes = "e\n";
        // Standard output a terminal: a line is written for each folder as it ends.
        outputIsTerminal = true;
    }
    std::string result(const std::string& folder) const { return contents(folder + "/test.res"); }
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
    const platform::CompanionFiles& files = fake.companionFiles();
    files.closedAtStart(files.context, closed);
    int status =
        batch::batchProgram(fake.batchSystem(), files, static_cast<int>(argv.size()), argv.data());
    std::string err = fake.errors();
    // The time and the rate differ from run to run.
    std::size_t timing = err.rfind("; ");
    if (timing != std::string::npos && err.find(" s, ", timing) != std::string::npos) {
        err.erase(timing);
    }
    EXPECT_FALSE(fake.handlesOpen()) << "a handle is left open";
    return {status, fake.output(), err};
}

// In order of names, not of the command line: e comes from the list and t/d from the tree, yet
// both stand among the others. GoesOnWithTheWorkersThatStarted relies on these lines being sorted.
const char CLEAN_OUT[] =
    "a: 1 1\n"
    "b: Runtime error 106 at 0001:0005. a count in the header of test.dat is not a number "
    "(status 106)\n"
    "c: 1 1\n"
    "e: 1 1\n"
    "missing: not entered: error 2\n"
    "t/d: 1 1\n";
// Complete are a, c, e and t/d; b is the one stopped, and "missing" the one not entered. There is
// no line end because runJob cuts the text from the time on.
const char CLEAN_ERR[] =
    "figures-batch: 6 folders: 4 complete, 1 stopped (1 with 106), 1 not entered";

// The summary, without its time, that a report of all six folders tells.
std::string summaryOf(const std::string& out) {
    int complete = 0;
    int stopped = 0;
    int notEntered = 0;
    // Each step goes to just after the next line end, so the report must end with one, as
    // CLEAN_OUT and the texts made from it do.
    for (std::size_t at = 0; at < out.size(); at = out.find('\n', at) + 1) {
        std::string line = out.substr(at, out.find('\n', at) - at);
        complete += line.find(": 1 1") != std::string::npos;
        stopped += line.find(": Runtime error 106") != std::string::npos;
        notEntered += line.find(": not entered: ") != std::string::npos;
    }
    // The codes are named only when a folder stopped. With b not entered, the text is "4 complete,
    // 0 stopped, 2 not entered".
    return "figures-batch: 6 folders: " + std::to_string(complete) + " complete, " +
           std::to_string(stopped) + " stopped" + (stopped > 0 ? " (1 with 106)" : "") + ", " +
           std::to_string(notEntered) + " not entered";
}

// What the report's line of the folder says of its files: "run", "untouched" or "" (no line).
std::string fateIn(const std::string& out, const std::string& name) {
    // The name is looked for only at the start of a line: at the very beginning, or after a line
    // end. Otherwise "a" could be found in the middle of another line.
    std::size_t at = out.rfind(name + ": ", 0) == 0 ? 0 : out.find("\n" + name + ": ");
    if (at == std::string::npos) return "";
    // The match began at the line end before the name; step over it.
    if (at != 0) ++at;
    // Past the name and the ": " after it; 12 characters are enough for "not entered", which has
    // 11.
    std::string said = out.substr(at + name.size() + 2, 12);
    return said.rfind("not entered", 0) == 0 ? "untouched" : "run";
}

TEST(BatchFaults, CleanJob) {
    FakeBatch fake;
    Ended clean = runJob(fake);
    EXPECT_EQ(clean.status, 1);
    EXPECT_EQ(clean.out, CLEAN_OUT);
    EXPECT_EQ(clean.err, CLEAN_ERR);
    EXPECT_EQ(fake.result("a"), "1 1\r\n");
    EXPECT_EQ(fake.result("b"), "");
}

// A checking job compares each result with the old one and changes no file.
TEST(BatchFaults, CheckingJob) {
    FakeBatch fake;
    fake.files["c/test.res"].bytes = "1 1\r\n";
    fake.files.erase("e/test.res");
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
    for (const char* name : {"a", "b", "t/d"}) EXPECT_EQ(fake.result(name), "old") << name;
    EXPECT_EQ(fake.files.count("e/test.res"), 0U);
    // With the warnings, each picture's mistakes under its line, and their count.
    FakeBatch warned;
    Ended mistakes = runJob(warned, "1", {"--compare", "--warnings"});
    std::size_t lines = 0;
    for (std::size_t at = 0;
         (at = mistakes.out.find("\n  no-byte-after-count: ", at)) != std::string::npos; ++at) {
        ++lines;
    }
    EXPECT_EQ(lines, 4U) << mistakes.out;
    EXPECT_NE(
        warned.errors().find("\nfigures-batch: folders with each warning: 4 no-byte-after-count"),
        std::string::npos)
        << warned.errors();
}

// A folder whose test.res only writing could tell: its line says why, whatever its run did,
// the summary counts it, and the status is 1 even where every other folder is the same.
TEST(BatchFaults, CheckingJobTellsWhatItCannot) {
    FakeBatch fake;
    for (const char* folder : {"a", "c", "e", "t/d"}) {
        fake.files[std::string(folder) + "/test.res"].bytes = "1 1\r\n";
    }
    fake.files["b/test.res"].bytes = "";
    fake.files["c/test.res"].untold = platform::Untold::FIFO;
    Ended checked = runJob(fake, "1", {"--compare"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.out.find("c: 1 1; cannot be told without writing: test.res is a FIFO: the "
                               "line would go to whatever reads it, or the run would wait for a "
                               "reader\n"),
              std::string::npos)
        << checked.out;
    EXPECT_EQ(checked.out.find("a: 1 1; same\n"), 0U) << checked.out;
    EXPECT_NE(checked.err.find(", 0 differ from their test.res, 1 cannot be told without writing"),
              std::string::npos)
        << checked.err;
    EXPECT_EQ(fake.result("c"), "1 1\r\n");
}

// Folders that share a file, as a checking job foretells them: c's picture is a's result, which
// c reads as a's run would leave it, and e's result is a's too; one that cannot be told makes
// the later ones that share it cannot be told either.
TEST(BatchFaults, CheckingJobForetellsSharedFiles) {
    FakeBatch fake;
    for (const char* file : {"a/test.res", "c/test.dat", "e/test.res"}) fake.files[file].inode = 9;
    // c's own picture stops with 106; a's line makes it one that completes.
    fake.files["c/test.dat"].bytes = STOPS;
    Ended told = runJob(fake, "1", {"--compare"});
    EXPECT_NE(told.out.find("\nc: 1 1; differs: run \"1\" SP \"1\" CR LF, on disk \"old\"\n"),
              std::string::npos)
        << told.out;
    // e's test.res holds a's line by then: the same.
    EXPECT_NE(told.out.find("\ne: 1 1; same\n"), std::string::npos) << told.out;
    FakeBatch untold;
    for (const char* file : {"a/test.res", "c/test.dat", "e/test.res"}) {
        untold.files[file].inode = 9;
    }
    untold.files["a/test.res"].untold = platform::Untold::FIFO;
    Ended checked = runJob(untold, "1", {"--compare"});
    const std::string earlier =
        "cannot be told without writing: an earlier folder of the list writes this folder's "
        "test.dat or test.res, and what it leaves there cannot be told\n";
    EXPECT_NE(checked.out.find("\nc: 1 1; " + earlier), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("\ne: 1 1; " + earlier), std::string::npos) << checked.out;
    EXPECT_NE(checked.err.find(", 3 cannot be told without writing"), std::string::npos)
        << checked.err;
}

// The fault that fails the call at the log's index, as the n-th of its kind.
support::FaultPlan faultAt(const std::vector<support::CallRecord>& log, std::size_t at,
                           CallResult failure, int shortBy = 0) {
    FileCall kind = log[at].kind;
    int occurrence = static_cast<int>(
        std::count_if(log.begin(), log.begin() + static_cast<long>(at) + 1,
                      [kind](const support::CallRecord& r) { return r.kind == kind; }));
    return {kind, occurrence, failure.code, false, shortBy, failure.error};
}

std::vector<std::string> linesOf(const std::string& out) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < out.size(); at = out.find('\n', at) + 1) {
        lines.push_back(out.substr(at, out.find('\n', at) - at));
    }
    return lines;
}

// A checking job's own questions failed in turn, each with several answers: the folder asked
// tells the failure (a run stopped where creating test.res would fail, or a test.res on disk
// that cannot be read), every other folder's line is as in the clean checking job, and no file
// changes.
TEST(BatchFaults, CheckingCallsFailedInTurn) {
    const std::vector<const char*> checking = {"--compare"};
    FakeBatch cleanFake;
    Ended clean = runJob(cleanFake, "1", checking);
    const std::vector<std::string> cleanLines = linesOf(clean.out);
    struct Failure {
        FileCall call;
        CallResult failure;
        const char* told;  // what the folder's line says of it
    };
    const Failure failures[] = {
        {FileCall::CREATION,
         {platform::CODE_ACCESS_DENIED, EACCES},
         "Runtime error 005 at 0001:0004."},
        {FileCall::CREATION,
         {platform::CODE_FILE_IN_USE, ETXTBSY},
         "Runtime error 032 at 0001:0004."},
        {FileCall::CREATION, {platform::CODE_DISK_FULL, ENOSPC}, "Runtime error 101 at 0001:0004."},
        {FileCall::PROBE_WRITE,
         {platform::CODE_DISK_FULL, ENOSPC},
         "Runtime error 101 at 0001:000C."},
        {FileCall::READ_START,
         {platform::CODE_ACCESS_DENIED, EACCES},
         "on disk unreadable: error 13"},
        {FileCall::READ_START,
         {platform::CODE_GENERAL_FAILURE, EIO},
         "on disk unreadable: error 5"},
    };
    int trials = 0;
    for (const Failure& failure : failures) {
        for (std::size_t at = 0; at < cleanFake.log.size(); ++at) {
            if (cleanFake.log[at].kind != failure.call) continue;
            SCOPED_TRACE(std::string(support::callName(failure.call)) + " " +
                         std::to_string(failure.failure.error) + ", call " +
                         std::to_string(at + 1));
            FakeBatch fake;
            fake.fault = faultAt(cleanFake.log, at, failure.failure);
            Ended end = runJob(fake, "1", checking);
            ++trials;
            ASSERT_EQ(fake.faultsFired, 1);
            EXPECT_EQ(end.status, 1);
            std::string failedIn = cleanFake.log[at].folder;
            std::vector<std::string> lines = linesOf(end.out);
            ASSERT_EQ(lines.size(), cleanLines.size()) << end.out;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (lines[i].rfind(failedIn + ": ", 0) == 0) {
                    EXPECT_NE(lines[i].find(failure.told), std::string::npos) << lines[i];
                } else {
                    EXPECT_EQ(lines[i], cleanLines[i]);
                }
            }
            for (const char* folder : FOLDERS) {
                EXPECT_EQ(fake.result(folder), cleanFake.result(folder)) << folder;
            }
        }
    }
    // Five folders entered, each asked both questions once, and the line of the four that
    // write it tried once.
    EXPECT_EQ(trials, 29);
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
        for (const char* folder : FOLDERS) {
            EXPECT_EQ(fake.result(folder), cleanFake.result(folder)) << folder;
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
            EXPECT_EQ(fake.result("a"), "old");
            continue;
        }
        EXPECT_EQ(end.err, c.said + std::string(CLEAN_ERR));
        // Lines come in the order the workers finish; each folder once, as in the clean job.
        std::vector<std::string> lines = linesOf(end.out);
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, linesOf(CLEAN_OUT));
    }
}

TEST(BatchFaults, EveryCallFailedInTurn) {
    FakeBatch cleanFake;
    Ended clean = runJob(cleanFake);
    ASSERT_EQ(clean.out, CLEAN_OUT);
    const std::vector<support::CallRecord> calls = cleanFake.log;

    struct ErrorClass {
        const char* name;
        int error;
        bool shortWrite;
    };
    const ErrorClass classes[] = {
        {"missing", ENOENT, false},    {"accessDenied", EACCES, false},
        {"notFolder", ENOTDIR, false}, {"tooManyFiles", EMFILE, false},
        {"noMemory", ENOMEM, false},   {"diskFull", ENOSPC, false},
        {"brokenPipe", EPIPE, false},  {"ioError", EIO, false},
        {"badHandle", EBADF, false},   {"shortWrite", 0, true},
    };
    int trials = 0;
    for (const ErrorClass& e : classes) {
        for (std::size_t at = 0; at < calls.size(); ++at) {
            const support::CallRecord& call = calls[at];
            // The run's own calls are the run's test's.
            if (support::isRunCall(call.kind)) continue;
            // A stream's handle asked for just before a write fails as that write.
            bool writes = call.kind == FileCall::WRITE ||
                          (call.kind == FileCall::STANDARD_HANDLE && at + 1 < calls.size() &&
                           calls[at + 1].kind == FileCall::WRITE);
            if (e.shortWrite && call.kind != FileCall::WRITE) continue;
            SCOPED_TRACE(std::string(e.name) + ", call " + std::to_string(at + 1) + ", " +
                         support::callName(call.kind) + " " + call.name);
            FakeBatch fake;
            fake.fault = e.shortWrite
                             ? faultAt(calls, at, {}, 3)
                             : faultAt(calls, at, {platform::CODE_GENERAL_FAILURE, e.error});
            Ended end = runJob(fake);
            ++trials;
            EXPECT_EQ(fake.faultsFired, 1);
            // Up to the failing call, the batch did what the clean one did.
            ASSERT_GT(fake.log.size(), at);
            for (std::size_t i = 0; i <= at; ++i) {
                ASSERT_EQ(fake.log[i].kind, calls[i].kind) << i;
                ASSERT_EQ(fake.log[i].name, calls[i].name) << i;
            }

            std::string reason = "error " + std::to_string(e.error);
            // The clean report's lines before the one that the failed write carried.
            std::size_t writesBefore = 0;
            for (std::size_t i = 0; i < at; ++i) {
                writesBefore +=
                    calls[i].kind == FileCall::WRITE && calls[i].name == support::OUTPUT_NAME;
            }
            std::size_t kept = writesBefore == 0 ? 0 : cleanFake.outputWrites[writesBefore - 1];
            bool outWrite = call.name == support::OUTPUT_NAME || call.name == "1";

            Ended want = clean;
            bool noFolderTouched = false;
            switch (call.kind) {
                case FileCall::OPEN_ACCESS:
                case FileCall::START_THREAD:
                    want = {2, "", "figures-batch: no worker could start: " + reason + "\n"};
                    noFolderTouched = true;
                    break;
                case FileCall::OPEN_READING:
                case FileCall::READ:
                    ASSERT_EQ(call.name, "L");
                    want = {2, "",
                            "figures-batch: cannot read 'L': " + reason +
                                " (see figures-batch --help)\n"};
                    noFolderTouched = true;
                    break;
                case FileCall::WALK_TREE: {
                    std::string out = CLEAN_OUT;
                    out.replace(out.find("t/d: 1 1\n"), 9, "t: not entered: " + reason + "\n");
                    want = {1, out, summaryOf(out)};
                    break;
                }
                case FileCall::ENTER: {
                    std::string out = CLEAN_OUT;
                    std::size_t line = out.find(call.name + ": ");
                    std::size_t colon = out.find(':', line);
                    out.replace(colon, out.find('\n', line) - colon, ": not entered: " + reason);
                    want.out = out;
                    want.err = summaryOf(out);
                    break;
                }
                case FileCall::CLOSE:          // the list's, which is read whole already
                case FileCall::STATUS:         // a result file not asked about is created as always
                case FileCall::IDENTITY:       // a file not told apart is shared with no folder
                case FileCall::HANDLE_STATUS:  // a stream not told apart is not guarded
                    break;
                case FileCall::STANDARD_HANDLE:
                case FileCall::WRITE:
                    // Standard output asked whether it is there, at the start: a report that
                    // waits for the end, as clean.
                    if (!writes || e.shortWrite) break;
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
                default:
                    ADD_FAILURE() << "a call the plain job does not make";
                    break;
            }
            EXPECT_EQ(end.status, want.status);
            EXPECT_EQ(end.out, want.out);
            EXPECT_EQ(end.err, want.err);
            // Every folder holds what the clean batch left there, or what it held before: run
            // without a line in the report is only the folder whose line could not be written.
            int ranWithoutLine = 0;
            for (const char* folder : FOLDERS) {
                SCOPED_TRACE(folder);
                EXPECT_EQ(fake.contents(std::string(folder) + "/test.dat"),
                          cleanFake.contents(std::string(folder) + "/test.dat"));
                std::string result = fake.result(folder);
                std::string fate = noFolderTouched ? "untouched" : fateIn(want.out, folder);
                if (fate == "untouched") {
                    EXPECT_EQ(result, "old");
                } else if (fate == "run") {
                    EXPECT_EQ(result, cleanFake.result(folder));
                } else {
                    EXPECT_TRUE(result == cleanFake.result(folder) || result == "old") << result;
                    ranWithoutLine += result != "old";
                }
            }
            EXPECT_LE(ranWithoutLine, 1);
        }
    }
    std::printf("batch calls failed in turn: %d\n", trials);
}

}  // namespace
