// figures-explain's command over the fake system: every call of its tables failed in turn, with
// each kind of failure, on a small job with a drawing and a report.
#include "explain/explain_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/program_codes.h"
#include "support/fake_system.h"

namespace {

using platform::CallResult;
using support::FileCall;

const char* const PICTURE = "2 5 \r\n##  #    #";

// One job: the arguments, the picture under its name (- for standard input), and the file it
// writes (a drawing, or the fix) as it was before.
struct Job {
    const char* name;
    std::vector<const char*> arguments;
    const char* picture;
    const char* oldDrawing;  // null: none
    bool device = false;     // the file's name is a device, written straight
    const char* target = "walk.svg";
    bool fix = false;             // the file is the fix, or with target "-", standard output
    const char* bytes = PICTURE;  // the picture's
    int links = 1;                // the file's names: with more, it is written in place
};

struct Ran {
    int status;
    std::string output, errors;
    std::map<std::string, std::string> files;  // but the picture and the standard streams
    std::string picture;
    std::vector<support::CallRecord> log;
    int faultsFired;  // the companions' and figures-explain's calls
};

// The job over a fresh fake system whose fault is the one given.
Ran run(const Job& job, const support::FaultPlan& fault) {
    support::FakeSystem system;
    std::string picture = std::string(job.picture) == "-" ? support::INPUT_NAME : job.picture;
    system.files[picture].bytes = job.bytes;
    // The picture and a link to it, "same.svg", are one file.
    system.files[picture].inode = 1;
    if (job.oldDrawing != nullptr) system.files[job.target].bytes = job.oldDrawing;
    if (job.device) system.files[job.target].isDevice = true;
    if (job.links > 1) system.files[job.target].links = job.links;
    system.fault = fault;
    std::vector<const char*> argv{"figures-explain"};
    argv.insert(argv.end(), job.arguments.begin(), job.arguments.end());
    int status =
        explain::runExplain(static_cast<int>(argv.size()), argv.data(), system.explainSystem(),
                            system.companionFiles(), system.process.services());
    EXPECT_FALSE(system.handlesOpen()) << job.name << ": a handle is left open";
    Ran ran{status, system.output(),   system.errors(), {}, system.contents(picture),
            {},     system.faultsFired};
    for (const support::CallRecord& record : system.log) {
        if (!support::isRunCall(record.kind)) ran.log.push_back(record);
    }
    for (const auto& [name, file] : system.files) {
        if (name != picture && name != support::OUTPUT_NAME && name != support::ERROR_NAME) {
            ran.files[name] = file.bytes;
        }
    }
    return ran;
}

TEST(ExplainCommand, EveryCallOfTheSystemFailedInTurn) {
    const Job jobs[] = {
        {"a drawing over an old one",
         {"--svg", "walk.svg", "picture.dat"},
         "picture.dat",
         "old drawing"},
        {"a new drawing and JSON",
         {"--json", "--svg", "walk.svg", "picture.dat"},
         "picture.dat",
         nullptr},
        {"JSON of standard input", {"--json", "-"}, "-", nullptr},
        {"a drawing onto a device", {"--svg", "walk.svg", "picture.dat"}, "picture.dat", "", true},
        // The fix of a picture with no space after its counts.
        {"a fix over an old one",
         {"--fix", "fixed.dat", "picture.dat"},
         "picture.dat",
         "old fix",
         false,
         "fixed.dat",
         true,
         "2 5\r\n##  #    #"},
        {"a new fix and JSON",
         {"--json", "--fix", "fixed.dat", "picture.dat"},
         "picture.dat",
         nullptr,
         false,
         "fixed.dat",
         true,
         "2 5\r\n##  #    #"},
        {"a fix over a file of two names, in place",
         {"--fix", "fixed.dat", "picture.dat"},
         "picture.dat",
         "an old fix, longer than the new one",
         false,
         "fixed.dat",
         true,
         "2 5\r\n##  #    #",
         2},
        {"a fix to standard output",
         {"--fix", "-", "picture.dat"},
         "picture.dat",
         nullptr,
         false,
         "-",
         true,
         "2 5\r\n##  #    #"},
    };
    const int errors[] = {ENOSPC, EPIPE, EBADF, EIO, EACCES, EFBIG, EROFS, ENOENT, EAGAIN};
    int trials = 0;
    for (const Job& job : jobs) {
        Ran clean = run(job, support::FaultPlan{});
        ASSERT_EQ(clean.status, explain::STATUS_CLEAN) << job.name << ": " << clean.errors;
        ASSERT_FALSE(clean.output.empty()) << job.name;
        EXPECT_EQ(clean.errors, "") << job.name;
        bool toOutput = std::string(job.target) == "-";
        bool draws = job.arguments.size() > 2 && !toOutput;
        ASSERT_EQ(clean.files.count(job.target), draws ? 1U : 0U) << job.name;
        if (draws) {
            EXPECT_EQ(clean.files.at(job.target).rfind(job.fix ? "2 5 \r\n##" : "<?xml", 0), 0U)
                << job.name;
        }
        if (job.fix) {
            EXPECT_EQ(draws ? clean.files.at(job.target) : clean.output,
                      std::string("2 5 \r\n##  #    #"))
                << job.name;
        }
        EXPECT_EQ(clean.files.size(), draws ? 1U : 0U) << job.name << ": a file is left over";
        auto made = [&clean](FileCall kind) {
            return std::any_of(clean.log.begin(), clean.log.end(),
                               [kind](const support::CallRecord& r) { return r.kind == kind; });
        };
        bool inPlace = job.device || job.links > 1;
        EXPECT_EQ(made(FileCall::OPEN_WRITING), inPlace) << job.name;
        EXPECT_EQ(made(FileCall::CUT), job.links > 1) << job.name;
        EXPECT_EQ(made(FileCall::CREATE_BESIDE), draws && !inPlace) << job.name;

        for (std::size_t call = 1; call <= clean.log.size(); ++call) {
            const support::CallRecord& record = clean.log[call - 1];
            FileCall kind = record.kind;
            // The call as the fault plan counts it: the n-th of its kind.
            int occurrence = static_cast<int>(
                std::count_if(clean.log.begin(), clean.log.begin() + static_cast<long>(call),
                              [kind](const support::CallRecord& r) { return r.kind == kind; }));
            auto failing = [&](int error, int shortBy) {
                return support::FaultPlan{
                    kind,  occurrence, error == 0 ? 0 : platform::CODE_GENERAL_FAILURE,
                    false, shortBy,    error};
            };
            bool writes = kind == FileCall::WRITE;
            // The report: standard output's handle, and the writes to it.
            bool reports = record.name == support::OUTPUT_NAME ||
                           (kind == FileCall::STANDARD_HANDLE && record.name == "1");
            std::string what = reports   ? (toOutput ? "the fix" : "the report")
                               : job.fix ? "the fix '" + std::string(job.target) + "'"
                                         : "the drawing 'walk.svg'";
            std::string at = std::string(job.name) + ", call " + std::to_string(call) + ", " +
                             support::callName(kind) + " " + record.name;

            // The dry run's questions about test.res: a failure is the run's own stop, where
            // creating or closing test.res would meet it, which the report tells whole.
            if (kind == FileCall::CREATION || kind == FileCall::PROBE_WRITE) {
                const char* where =
                    kind == FileCall::CREATION ? " at 0001:0004." : " at 0001:000C.";
                for (int error : errors) {
                    Ran ran = run(job, failing(error, 0));
                    ++trials;
                    std::string told = at + " failing with " + std::to_string(error);
                    EXPECT_EQ(ran.faultsFired, 1) << told;
                    // The fix, proven in memory, is written all the same once the run has read the
                    // picture: a run stopped creating test.res has not.
                    bool fixed = job.fix && kind == FileCall::PROBE_WRITE;
                    EXPECT_EQ(ran.status, fixed ? explain::STATUS_CLEAN : explain::STATUS_WARNED)
                        << told;
                    // The stop is told in the report, or, with the fix on standard output, on
                    // standard error when there is no fix; the fix alone goes out.
                    bool fixToOutput = job.fix && toOutput;
                    const std::string& telling = fixToOutput ? ran.errors : ran.output;
                    const std::string& quiet = fixToOutput ? ran.output : ran.errors;
                    if (!(fixToOutput && fixed)) {
                        EXPECT_NE(telling.find(std::string("Runtime error 162") + where),
                                  std::string::npos)
                            << told << ": " << telling;
                        EXPECT_EQ(quiet, "") << told;
                    } else {
                        EXPECT_EQ(ran.output, "2 5 \r\n##  #    #") << told;
                        EXPECT_EQ(ran.errors, "") << told;
                    }
                    // Without the fix, a new fix file is not made.
                    bool unmade = job.fix && !fixed && job.oldDrawing == nullptr && !fixToOutput;
                    EXPECT_EQ(ran.files.size(), clean.files.size() - (unmade ? 1 : 0)) << told;
                    EXPECT_EQ(ran.picture, job.bytes) << told;
                }
                continue;
            }

            // Short writes go on: as if nothing happened. Without a drawing the picture's name
            // is asked about only for a warning, which an unanswered question leaves out.
            std::vector<support::FaultPlan> harmless;
            if (writes) harmless.push_back(failing(0, 1));
            bool onlyAsked = !draws && !reports;
            for (int error : errors) {
                if (onlyAsked) harmless.push_back(failing(error, 0));
            }
            for (const support::FaultPlan& fault : harmless) {
                Ran ran = run(job, fault);
                ++trials;
                EXPECT_EQ(ran.faultsFired, 1) << at;
                EXPECT_EQ(ran.status, clean.status) << at << ": " << ran.errors;
                EXPECT_EQ(ran.output, clean.output) << at;
                EXPECT_EQ(ran.errors, "") << at;
                EXPECT_EQ(ran.files, clean.files) << at;
                EXPECT_EQ(ran.picture, job.bytes) << at;
            }

            std::vector<std::pair<support::FaultPlan, std::string>> failures;
            for (int error : errors) {
                if (!onlyAsked)
                    failures.emplace_back(failing(error, 0), "error " + std::to_string(error));
            }
            // A write that takes nothing at all.
            if (writes) failures.emplace_back(failing(0, 1 << 30), "the output takes no more");
            for (const auto& [fault, cause] : failures) {
                Ran ran = run(job, fault);
                ++trials;
                EXPECT_EQ(ran.faultsFired, 1) << at;
                std::string told = at + " failing with " + cause;
                EXPECT_EQ(ran.status, explain::STATUS_UNWRITTEN) << told;
                EXPECT_EQ(ran.errors, "figures-explain: cannot write " + what + ": " + cause + "\n")
                    << told;
                EXPECT_EQ(ran.picture, job.bytes) << told;
                // The report is the clean one as far as it got: nothing before the failure is
                // lost or changed, and nothing is told before the file written is in place.
                EXPECT_EQ(clean.output.rfind(ran.output, 0), 0U) << told;
                if (!reports) {
                    EXPECT_EQ(ran.output, "") << told;
                }
                // The file written is as it was before (none, or the old one), or the whole new
                // one once the report is being written; no other file is left.
                std::map<std::string, std::string> before;
                if (job.oldDrawing != nullptr) before[job.target] = job.oldDrawing;
                if (reports) {
                    EXPECT_EQ(ran.files, clean.files) << told;
                } else if (job.device) {
                    // A device keeps what it took: the drawing as far as it got.
                    ASSERT_EQ(ran.files.size(), 1U) << told;
                    EXPECT_EQ(clean.files.at(job.target).rfind(ran.files.at(job.target), 0), 0U)
                        << told;
                } else if (job.links > 1) {
                    // Written in place: the new bytes as far as they got over the old ones, or
                    // the whole new file once it is cut to its length.
                    ASSERT_EQ(ran.files.size(), 1U) << told;
                    const std::string& now = ran.files.at(job.target);
                    const std::string& whole = clean.files.at(job.target);
                    std::size_t same = 0;
                    while (same < now.size() && same < whole.size() && now[same] == whole[same]) {
                        ++same;
                    }
                    if (now != whole) {
                        EXPECT_EQ(now.substr(same), std::string(job.oldDrawing).substr(same))
                            << told;
                    }
                } else {
                    EXPECT_EQ(ran.files, before) << told;
                }
            }
        }
    }
    std::printf("explain calls failed in turn: %d\n", trials);
}

// A drawing whose name leads to the picture is refused before anything is written.
TEST(ExplainCommand, ADrawingNeverTakesThePicturesPlace) {
    support::FakeSystem system;
    system.files["picture.dat"].bytes = PICTURE;
    system.files["picture.dat"].inode = 1;
    system.files["same.svg"].inode = 1;
    const char* argv[] = {"figures-explain", "--svg", "same.svg", "picture.dat"};
    EXPECT_EQ(explain::runExplain(4, argv, system.explainSystem(), system.companionFiles(),
                                  system.process.services()),
              explain::STATUS_USAGE);
    EXPECT_NE(system.errors().find("would replace the picture"), std::string::npos)
        << system.errors();
    EXPECT_EQ(system.output(), "");
    EXPECT_EQ(system.contents("same.svg"), "");
    EXPECT_EQ(system.contents("picture.dat"), PICTURE);
}

// What --fix writes, and where it refuses to: the picture's mistakes mended into the file or on
// standard output, the picture itself only when named, nothing where no fix can be offered.
TEST(ExplainCommand, TheFixIsWrittenOnlyWhereItMay) {
    const std::string mistaken = "2 5\r\n##  #    #";
    struct Case {
        const char* name;
        std::vector<const char*> arguments;
        std::string picture;
        int status;
        std::map<std::string, std::string> files;  // after, the picture's own name among them
        const char* output;                        // in what standard output holds
        const char* errors;                        // the start of what standard error holds
        support::FaultPlan fault{};
    };
    const Case cases[] = {
        {"mended into a file",
         {"--fix", "fixed.dat", "picture.dat"},
         mistaken,
         explain::STATUS_CLEAN,
         {{"picture.dat", mistaken}, {"fixed.dat", PICTURE}},
         "  fix: the corrected picture, 16 bytes",
         ""},
        {"mended on standard output",
         {"--fix", "-", "picture.dat"},
         mistaken,
         explain::STATUS_CLEAN,
         {{"picture.dat", mistaken}},
         PICTURE,
         ""},
        {"mended in place, the picture named",
         {"--fix", "picture.dat", "picture.dat"},
         mistaken,
         explain::STATUS_CLEAN,
         {{"picture.dat", PICTURE}},
         "Warnings\n  no-byte-after-count (mistake)",
         ""},
        {"no fix: nothing written",
         {"--fix", "fixed.dat", "picture.dat"},
         "2 5 \r\n##  #",
         explain::STATUS_WARNED,
         {{"picture.dat", "2 5 \r\n##  #"}},
         "  fix: none, since the cells after the header are 5 of the 2 x 5 = 10 counted",
         ""},
        {"no fix on standard output: the warnings on standard error",
         {"--fix", "-", "picture.dat"},
         "2 5 \r\n##  #",
         explain::STATUS_WARNED,
         {{"picture.dat", "2 5 \r\n##  #"}},
         "",
         "figures-explain: no fix for picture.dat: the cells after the header are 5 of the 2 x 5 "
         "= 10 counted: which cells were meant is unknown\n  data-short (mistake): the data ends "
         "after 5 of the 10 cells (at offset 11): the other 5 are past the end of the data, and "
         "such cells are filled; add the missing cells, a space for each empty one\n"},
        {"a picture with no mistake, too long to copy, on standard output",
         {"--fix", "-", "picture.dat"},
         "1 1 " + std::string(20000, ' ') + "\r\n#",
         explain::STATUS_WARNED,
         {{"picture.dat", "1 1 " + std::string(20000, ' ') + "\r\n#"}},
         "",
         "figures-explain: no fix for picture.dat: the picture has no mistake to mend, but its "
         "bytes up to the last cell were not all kept to write it as it is: the file holds 20007 "
         "bytes, more than the 16384 that figures-explain mends\n"},
        {"a picture with no mistake, copied",
         {"--fix", "fixed.dat", "picture.dat"},
         PICTURE,
         explain::STATUS_CLEAN,
         {{"picture.dat", PICTURE}, {"fixed.dat", PICTURE}},
         "Warnings\n  none\n",
         ""},
        {"the picture by another name",
         {"--fix", "same.dat", "picture.dat"},
         mistaken,
         explain::STATUS_USAGE,
         {{"picture.dat", mistaken}, {"same.dat", ""}},
         "",
         "figures-explain: the fix 'same.dat' would replace the picture; name the picture itself"},
        {"standard output taken twice",
         {"--json", "--fix", "-", "picture.dat"},
         mistaken,
         explain::STATUS_USAGE,
         {{"picture.dat", mistaken}},
         "",
         "figures-explain: --fix - and --json would both write to standard output"},
        {"the drawing's own file",
         {"--svg", "out", "--fix", "out", "picture.dat"},
         mistaken,
         explain::STATUS_USAGE,
         {{"picture.dat", mistaken}},
         "",
         "figures-explain: the drawing and the fix would be one file, 'out'"},
        {"the drawing's own file by another name",
         {"--svg", "drawn.svg", "--fix", "linked.svg", "picture.dat"},
         mistaken,
         explain::STATUS_USAGE,
         {{"picture.dat", mistaken}, {"drawn.svg", "old"}, {"linked.svg", "old"}},
         "",
         "figures-explain: the drawing and the fix would be one file, 'linked.svg'"},
        {"a folder that refuses the new file",
         {"--fix", "old.dat", "picture.dat"},
         mistaken,
         explain::STATUS_UNWRITTEN,
         {{"picture.dat", mistaken}, {"old.dat", "old"}},
         "",
         "figures-explain: cannot write the fix 'old.dat': the file may be written but its folder "
         "may not, and the new file that takes its place is made there (error 13)",
         {FileCall::CREATE_BESIDE, 1, platform::CODE_ACCESS_DENIED, false, 0, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::FakeSystem system;
        system.files["picture.dat"].bytes = c.picture;
        system.files["picture.dat"].inode = 1;
        // A second name of the picture, and an old file, where the case has them.
        if (c.files.contains("same.dat")) system.files["same.dat"].inode = 1;
        if (c.files.contains("old.dat")) system.files["old.dat"].bytes = "old";
        // And two names of one old drawing.
        if (c.files.contains("linked.svg")) {
            for (const char* name : {"drawn.svg", "linked.svg"}) {
                system.files[name].bytes = "old";
                system.files[name].inode = 2;
            }
        }
        system.fault = c.fault;
        std::vector<const char*> argv{"figures-explain"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(
            explain::runExplain(static_cast<int>(argv.size()), argv.data(), system.explainSystem(),
                                system.companionFiles(), system.process.services()),
            c.status);
        std::map<std::string, std::string> files;
        for (const auto& [name, file] : system.files) {
            if (name != support::OUTPUT_NAME && name != support::ERROR_NAME)
                files[name] = file.bytes;
        }
        EXPECT_EQ(files, c.files);
        EXPECT_NE(system.output().find(c.output), std::string::npos) << system.output();
        if (std::string(c.output).empty()) {
            EXPECT_EQ(system.output(), "");
        }
        EXPECT_EQ(system.errors().rfind(c.errors, 0), 0U) << system.errors();
        if (std::string(c.errors).empty()) {
            EXPECT_EQ(system.errors(), "");
        }
        EXPECT_FALSE(system.handlesOpen());
    }
}

// A standard stream that the caller left closed stays closed: the report cannot be written to
// a closed output, and a closed input is no picture.
TEST(ExplainCommand, StreamsClosedAtStartStayClosed) {
    struct Case {
        const char* name;
        unsigned closed;
        std::vector<const char*> arguments;
        int status;
        const char* errors;  // the start of what standard error says
    };
    const Case cases[] = {
        {"output",
         platform::closedStream(1),
         {"picture.dat"},
         explain::STATUS_UNWRITTEN,
         "figures-explain: cannot write the report: error 9\n"},
        {"input", platform::closedStream(0), {"--json", "-"}, explain::STATUS_WARNED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::FakeSystem system;
        system.files["picture.dat"].bytes = PICTURE;
        system.files[support::INPUT_NAME].bytes = PICTURE;
        system.process.closedStreams = c.closed;
        std::vector<const char*> argv{"figures-explain"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(
            explain::runExplain(static_cast<int>(argv.size()), argv.data(), system.explainSystem(),
                                system.companionFiles(), system.process.services()),
            c.status);
        EXPECT_EQ(system.errors(), c.errors);
        if (c.closed == platform::closedStream(0)) {
            // The run stops at its first check, with the code of a handle that is not there.
            EXPECT_NE(system.output().find("\"message\":\"Runtime error 006 at 0001:0003."),
                      std::string::npos)
                << system.output();
        } else {
            EXPECT_EQ(system.output(), "");
        }
    }
}

}  // namespace
