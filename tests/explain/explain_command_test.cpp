// figures-explain's command over a system of fakes: every call of its system table failed in
// turn, with each kind of failure, on a small job with a drawing and a report.
#include "explain/explain_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "explain/explain_system.h"
#include "platform/program_codes.h"
#include "support/fake_file_system.h"
#include "support/fake_process.h"

namespace {

using explain::ExplainSystem;
using platform::CallResult;
using platform::Handle;

// A failure with the number; its code is not what the command reports.
CallResult failure(int error) {
    return error == 0 ? CallResult{} : CallResult{platform::CODE_GENERAL_FAILURE, error};
}

enum class SystemCall {
    WRITE_STANDARD,
    IDENTIFY,
    FIND_TARGET,
    OPEN_STRAIGHT,
    CREATE_BESIDE,
    WRITE_FILE,
    SETTLE,
    CLOSE_FILE,
    REPLACE,
    REMOVE_FILE
};

// How the chosen call goes wrong: with an error number, or by taking fewer bytes.
struct Fault {
    int error = 0;
    bool halfWritten = false;  // a write takes half of what it is given, at least one byte
    bool nothingWritten = false;
};

// The drawing's folder and the standard streams in memory; the picture lives in the file fakes.
// Each call that can fail counts, and the one numbered failAt fails.
struct FakeSystem {
    std::map<std::string, std::string> files;
    std::map<Handle, std::string> open;
    std::set<std::string> devices;
    Handle nextHandle = 10;
    int temporaries = 0;
    std::string output, errors;
    support::FakeFileSystem pictures;
    std::vector<SystemCall> log;
    int failAt = 0;
    Fault fault;
    ExplainSystem table{};

    FakeSystem();

    static FakeSystem& of(void* context) { return *static_cast<FakeSystem*>(context); }

    // Done to go on; else what the failing call returns.
    CallResult call(SystemCall kind) {
        log.push_back(kind);
        if (static_cast<int>(log.size()) != failAt) return {};
        return failure(fault.error);
    }
    [[nodiscard]] bool failing() const { return static_cast<int>(log.size()) == failAt; }

    CallResult write(SystemCall kind, std::string& into, const char* bytes, std::size_t count,
                     std::size_t* written) {
        if (CallResult error = call(kind); error.failed()) return error;
        if (failing() && fault.nothingWritten) count = 0;
        if (failing() && fault.halfWritten) count = count > 1 ? count / 2 : count;
        into.append(bytes, count);
        *written = count;
        return CallResult{};
    }
};

FakeSystem::FakeSystem() {
    table.context = this;
    table.closedAtStart = [](void*, unsigned) {};
    table.writeStandard = [](void* c, int stream, const char* bytes, std::size_t count,
                             std::size_t* written) {
        FakeSystem& s = of(c);
        std::string& into = stream == explain::STANDARD_OUTPUT ? s.output : s.errors;
        return s.write(SystemCall::WRITE_STANDARD, into, bytes, count, written);
    };
    table.terminalTakesColours = [](void*) { return false; };
    table.identify = [](void* c, const char* name, bool* found, explain::FileIdentity* identity) {
        FakeSystem& s = of(c);
        if (CallResult error = s.call(SystemCall::IDENTIFY); error.failed()) return error;
        std::string asked = name == nullptr ? "-" : name;
        *found = s.pictures.files.contains(asked) || s.files.contains(asked);
        // The picture and a link to it, "same.svg", are one file.
        std::uint64_t number = asked == "same.svg" ? 1 : std::hash<std::string>{}(asked);
        if (s.pictures.files.contains(asked)) number = 1;
        *identity = explain::FileIdentity{7, number, true, false};
        return CallResult{};
    };
    table.findTarget = [](void* c, const char* name, explain::DrawingTarget* target) {
        FakeSystem& s = of(c);
        if (CallResult error = s.call(SystemCall::FIND_TARGET); error.failed()) return error;
        target->path = name;
        target->exists = s.files.contains(name);
        target->replaceable = !s.devices.contains(name);
        target->mode = 0644;
        return CallResult{};
    };
    table.openStraight = [](void* c, const char* path, Handle* handle) {
        FakeSystem& s = of(c);
        if (CallResult error = s.call(SystemCall::OPEN_STRAIGHT); error.failed()) return error;
        *handle = s.nextHandle++;
        s.open[*handle] = path;
        return CallResult{};
    };
    table.createBeside = [](void* c, const char* path, Handle* handle, std::string* temporary) {
        FakeSystem& s = of(c);
        if (CallResult error = s.call(SystemCall::CREATE_BESIDE); error.failed()) return error;
        *temporary = "." + std::string(path) + "." + std::to_string(++s.temporaries);
        s.files[*temporary] = "";
        *handle = s.nextHandle++;
        s.open[*handle] = *temporary;
        return CallResult{};
    };
    table.writeFile = [](void* c, Handle handle, const char* bytes, std::size_t count,
                         std::size_t* written) {
        FakeSystem& s = of(c);
        if (!s.open.contains(handle)) return failure(EBADF);
        return s.write(SystemCall::WRITE_FILE, s.files[s.open[handle]], bytes, count, written);
    };
    table.settle = [](void* c, Handle handle, unsigned /*mode*/) {
        FakeSystem& s = of(c);
        if (!s.open.contains(handle)) return failure(EBADF);
        return s.call(SystemCall::SETTLE);
    };
    table.closeFile = [](void* c, Handle handle) {
        FakeSystem& s = of(c);
        // A failing close has given the handle back all the same.
        CallResult error = s.call(SystemCall::CLOSE_FILE);
        return s.open.erase(handle) == 1 ? error : failure(EBADF);
    };
    table.replace = [](void* c, const char* temporary, const char* path) {
        FakeSystem& s = of(c);
        if (CallResult error = s.call(SystemCall::REPLACE); error.failed()) return error;
        if (!s.files.contains(temporary)) return failure(ENOENT);
        s.files[path] = s.files[temporary];
        s.files.erase(temporary);
        return CallResult{};
    };
    table.removeFile = [](void* c, const char* path) {
        FakeSystem& s = of(c);
        if (CallResult error = s.call(SystemCall::REMOVE_FILE); error.failed()) return error;
        return s.files.erase(path) == 1 ? CallResult{} : failure(ENOENT);
    };
    table.errorText = [](void* /*context*/, int error) {
        return std::string(std::strerror(error));
    };
    table.pictureFiles = [](void* c, bool /*standardInput*/) { return &of(c).pictures.services(); };
}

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
    std::map<std::string, std::string> files;
    std::string picture;
    std::vector<SystemCall> log;
};

Ran run(const Job& job, int failAt, const Fault& fault) {
    FakeSystem system;
    system.pictures.files[job.picture].bytes = PICTURE;
    if (job.oldDrawing != nullptr) system.files["walk.svg"] = job.oldDrawing;
    if (job.device) system.devices.insert("walk.svg");
    system.failAt = failAt;
    system.fault = fault;
    support::FakeProcess process;
    std::vector<const char*> argv{"figures-explain"};
    argv.insert(argv.end(), job.arguments.begin(), job.arguments.end());
    int status = explain::runExplain(static_cast<int>(argv.size()), argv.data(), system.table,
                                     process.services());
    EXPECT_TRUE(system.open.empty()) << job.name << ": a handle is left open";
    return Ran{status,
               system.output,
               system.errors,
               system.files,
               system.pictures.files[job.picture].bytes,
               system.log};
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
    for (const Job& job : jobs) {
        Ran clean = run(job, 0, Fault{});
        ASSERT_EQ(clean.status, explain::STATUS_CLEAN) << job.name << ": " << clean.errors;
        ASSERT_FALSE(clean.output.empty()) << job.name;
        EXPECT_EQ(clean.errors, "") << job.name;
        bool draws = job.arguments.size() > 2;
        ASSERT_EQ(clean.files.count("walk.svg"), draws ? 1U : 0U) << job.name;
        if (draws) {
            EXPECT_EQ(clean.files.at("walk.svg").rfind("<?xml", 0), 0U) << job.name;
        }
        EXPECT_EQ(clean.files.size(), draws ? 1U : 0U) << job.name << ": a file is left over";
        auto made = [&clean](SystemCall kind) {
            return std::find(clean.log.begin(), clean.log.end(), kind) != clean.log.end();
        };
        EXPECT_EQ(made(SystemCall::OPEN_STRAIGHT), job.device) << job.name;
        EXPECT_EQ(made(SystemCall::CREATE_BESIDE), draws && !job.device) << job.name;

        for (std::size_t call = 1; call <= clean.log.size(); ++call) {
            SystemCall kind = clean.log[call - 1];
            bool writes = kind == SystemCall::WRITE_STANDARD || kind == SystemCall::WRITE_FILE;
            std::string what =
                kind == SystemCall::WRITE_STANDARD ? "the report" : "the drawing 'walk.svg'";
            std::string at = std::string(job.name) + ", call " + std::to_string(call);

            // Short writes go on: as if nothing happened. Without a drawing the picture's name
            // is asked about only for a warning, which an unanswered question leaves out.
            std::vector<Fault> harmless;
            if (writes) harmless.push_back(Fault{0, true, false});
            bool onlyAsked = kind == SystemCall::IDENTIFY && !draws;
            for (int error : errors) {
                if (onlyAsked) harmless.push_back(Fault{error, false, false});
            }
            for (const Fault& fault : harmless) {
                Ran ran = run(job, static_cast<int>(call), fault);
                EXPECT_EQ(ran.status, clean.status) << at << ": " << ran.errors;
                EXPECT_EQ(ran.output, clean.output) << at;
                EXPECT_EQ(ran.errors, "") << at;
                EXPECT_EQ(ran.files, clean.files) << at;
                EXPECT_EQ(ran.picture, PICTURE) << at;
            }

            std::vector<std::pair<Fault, std::string>> failures;
            for (int error : errors) {
                if (!onlyAsked)
                    failures.emplace_back(Fault{error, false, false}, std::strerror(error));
            }
            if (writes) failures.emplace_back(Fault{0, false, true}, "the output takes no more");
            for (const auto& [fault, cause] : failures) {
                Ran ran = run(job, static_cast<int>(call), fault);
                std::string told = at + " failing with " + cause;
                EXPECT_EQ(ran.status, explain::STATUS_UNWRITTEN) << told;
                EXPECT_EQ(ran.errors, "figures-explain: cannot write " + what + ": " + cause + "\n")
                    << told;
                EXPECT_EQ(ran.picture, PICTURE) << told;
                // The report is the clean one as far as it got: nothing before the failure is
                // lost or changed, and nothing is told before the drawing is in place.
                EXPECT_EQ(clean.output.rfind(ran.output, 0), 0U) << told;
                if (kind != SystemCall::WRITE_STANDARD) {
                    EXPECT_EQ(ran.output, "") << told;
                }
                // The drawing is as it was before (none, or the old one), or the whole new
                // one once the report is being written; no other file is left.
                std::map<std::string, std::string> before;
                if (job.oldDrawing != nullptr) before["walk.svg"] = job.oldDrawing;
                if (kind == SystemCall::WRITE_STANDARD) {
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
}

// A drawing whose name leads to the picture is refused before anything is written.
TEST(ExplainCommand, ADrawingNeverTakesThePicturesPlace) {
    FakeSystem system;
    system.pictures.files["picture.dat"].bytes = PICTURE;
    system.files["same.svg"] = "";
    support::FakeProcess process;
    const char* argv[] = {"figures-explain", "--svg", "same.svg", "picture.dat"};
    EXPECT_EQ(explain::runExplain(4, argv, system.table, process.services()),
              explain::STATUS_USAGE);
    EXPECT_NE(system.errors.find("would replace the picture"), std::string::npos) << system.errors;
    EXPECT_EQ(system.output, "");
    EXPECT_EQ(system.files.at("same.svg"), "");
    EXPECT_EQ(system.pictures.files["picture.dat"].bytes, PICTURE);
}

}  // namespace
