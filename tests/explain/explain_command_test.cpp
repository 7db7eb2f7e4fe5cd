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

// One job: the arguments, the picture under its name (- for standard input), and the drawing
// already there.
struct Job {
    const char* name;
    std::vector<const char*> arguments;
    const char* picture;
    const char* oldDrawing;  // null: none
    bool device = false;     // the drawing's name is a device, written straight
};

const char* const PICTURE = "2 5 \r\n##  #    #";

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
    system.files[picture].bytes = PICTURE;
    // The picture and a link to it, "same.svg", are one file.
    system.files[picture].inode = 1;
    if (job.oldDrawing != nullptr) system.files["walk.svg"].bytes = job.oldDrawing;
    if (job.device) system.files["walk.svg"].isDevice = true;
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
    };
    const int errors[] = {ENOSPC, EPIPE, EBADF, EIO, EACCES, EFBIG, EROFS, ENOENT, EAGAIN};
    int trials = 0;
    for (const Job& job : jobs) {
        Ran clean = run(job, support::FaultPlan{});
        ASSERT_EQ(clean.status, explain::STATUS_CLEAN) << job.name << ": " << clean.errors;
        ASSERT_FALSE(clean.output.empty()) << job.name;
        EXPECT_EQ(clean.errors, "") << job.name;
        bool draws = job.arguments.size() > 2;
        ASSERT_EQ(clean.files.count("walk.svg"), draws ? 1U : 0U) << job.name;
        if (draws) {
            EXPECT_EQ(clean.files.at("walk.svg").rfind("<?xml", 0), 0U) << job.name;
        }
        EXPECT_EQ(clean.files.size(), draws ? 1U : 0U) << job.name << ": a file is left over";
        auto made = [&clean](FileCall kind) {
            return std::any_of(clean.log.begin(), clean.log.end(),
                               [kind](const support::CallRecord& r) { return r.kind == kind; });
        };
        EXPECT_EQ(made(FileCall::OPEN_WRITING), job.device) << job.name;
        EXPECT_EQ(made(FileCall::CREATE_BESIDE), draws && !job.device) << job.name;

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
            std::string what = reports ? "the report" : "the drawing 'walk.svg'";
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
                    EXPECT_EQ(ran.status, explain::STATUS_WARNED) << told;
                    EXPECT_EQ(ran.errors, "") << told;
                    EXPECT_NE(ran.output.find(std::string("Runtime error 162") + where),
                              std::string::npos)
                        << told << ": " << ran.output;
                    EXPECT_EQ(ran.files.size(), clean.files.size()) << told;
                    EXPECT_EQ(ran.picture, PICTURE) << told;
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
                EXPECT_EQ(ran.picture, PICTURE) << at;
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
                EXPECT_EQ(ran.picture, PICTURE) << told;
                // The report is the clean one as far as it got: nothing before the failure is
                // lost or changed, and nothing is told before the drawing is in place.
                EXPECT_EQ(clean.output.rfind(ran.output, 0), 0U) << told;
                if (!reports) {
                    EXPECT_EQ(ran.output, "") << told;
                }
                // The drawing is as it was before (none, or the old one), or the whole new
                // one once the report is being written; no other file is left.
                std::map<std::string, std::string> before;
                if (job.oldDrawing != nullptr) before["walk.svg"] = job.oldDrawing;
                if (reports) {
                    EXPECT_EQ(ran.files, clean.files) << told;
                } else if (job.device) {
                    // A device keeps what it took: the drawing as far as it got.
                    ASSERT_EQ(ran.files.size(), 1U) << told;
                    EXPECT_EQ(clean.files.at("walk.svg").rfind(ran.files.at("walk.svg"), 0), 0U)
                        << told;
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
