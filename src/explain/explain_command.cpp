// figures-explain: shows how figures reads, walks and sums up a picture, and what it would give.
// Every call to the system goes through the tables it is handed, and every output is checked:
// a report, help or drawing that cannot be written whole ends with its own status and cause.
#include "explain/explain_command.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "command_line/commands.h"
#include "explain/explanation.h"
#include "explain/picture_fix.h"
#include "explain/reports.h"
#include "platform/program_codes.h"
#include "run/program_entry.h"
#include "text/shown_bytes.h"

namespace explain {
namespace {

// A write that took no byte without telling of a failure: it would take none the next time. No
// system's number, so its words are the command's own.
constexpr int WRITE_TOOK_NOTHING = -2;
constexpr CallResult TOOK_NOTHING{platform::CODE_DISK_FULL, WRITE_TOOK_NOTHING};
// Why a file that may be written cannot be replaced whole: its folder, where the new file is
// made, refuses it.
constexpr const char* FOLDER_REFUSES =
    "the file may be written but its folder may not, and the new file that takes its place "
    "is made there";

// The command's tables: figures-explain's own calls and the companions' files.
struct SystemTables {
    const ExplainSystem& own;
    const platform::CompanionFiles& files;
};

CallResult writeWhole(const SystemTables& system, int stream, const std::string& text) {
    return explain::writeWhole(system.files, stream, text);
}

// A message on standard error; should that fail too, nothing is left to tell it to.
void tell(const SystemTables& system, const std::string& message) {
    (void)writeWhole(system, STANDARD_ERROR, "figures-explain: " + message + "\n");
}

int usageError(const SystemTables& system, const std::string& problem) {
    (void)writeWhole(system, STANDARD_ERROR,
                     command_line::usageMessage(command_line::EXPLAIN_COMMAND, problem));
    return STATUS_USAGE;
}

// A failure to write what was asked for: the cause, and a status of its own.
int unwritten(const SystemTables& system, const std::string& what, CallResult failure,
              bool folderRefused = false) {
    char buffer[256];
    std::string cause =
        failure.error == WRITE_TOOK_NOTHING
            ? std::string("the output takes no more")
            : system.files.errorWords(system.files.context, failure.error, buffer, sizeof buffer);
    if (folderRefused) cause = std::string(FOLDER_REFUSES) + " (" + cause + ")";
    tell(system, "cannot write " + what + ": " + cause);
    return STATUS_UNWRITTEN;
}

// Writes all the bytes through one of the tables' write calls, going on after short writes.
// A write that takes nothing without a failure is one that will never take more.
template <typename WriteOnce>
CallResult writeAll(const std::string& bytes, WriteOnce writeOnce) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t written = 0;
        CallResult result = writeOnce(bytes.data() + done, bytes.size() - done, &written);
        if (result.failed()) return result;
        if (written == 0 || written > bytes.size() - done) return TOOK_NOTHING;
        done += written;
    }
    return {};
}

struct Options {
    bool json = false;
    std::string svgFile;
    bool haveSvg = false;
    std::string fixFile;
    bool haveFix = false;
    std::string color = "auto";
    std::size_t steps = STEPS_SHOWN;
    std::string picture = program::PICTURE_NAME;
};

bool colourWanted(const SystemTables& system, const std::string& when) {
    const ExplainSystem& own = system.own;
    // A console that shows colours only when asked is asked even when they are forced.
    if (when == "always") {
        (void)own.terminalTakesColours(own.context);  // switches a console to colours
        return true;
    }
    if (when == "never") return false;
    const char* noColor = std::getenv("NO_COLOR");
    if (noColor != nullptr && noColor[0] != '\0') return false;
    return own.terminalTakesColours(own.context);
}

// The same file. A system may not tell the device (Wine, for a redirected standard input); the
// file's number alone then decides, which may refuse a drawing on another device but never lets
// one replace the picture.
bool sameFile(const platform::FileStatus& one, const platform::FileStatus& other) {
    return one.key.file == other.key.file &&
           (!one.deviceKnown || !other.deviceKnown || one.key.device == other.key.device);
}

// What the system tells of a name (of standard input for "-"): none when it leads to no file
// that can be told apart from others.
struct Identified {
    CallResult result;
    std::optional<platform::FileStatus> status;
};

Identified identify(const SystemTables& system, const std::string& name) {
    const platform::CompanionFiles& files = system.files;
    platform::FileStatus status;
    Identified answer;
    if (name == "-") {
        // Standard input that the caller left closed, or that is closed now, is no file.
        platform::Handle input = 0;
        if (files.standardHandle(files.context, STANDARD_INPUT, &input).failed()) return answer;
        answer.result = files.handleStatus(files.context, input, &status);
        if (answer.result.code == platform::CODE_INVALID_HANDLE) answer.result = {};
    } else {
        answer.result = files.status(files.context, name.c_str(), &status);
    }
    if (!answer.result.failed() && status.kind != platform::FileKind::NONE && status.identified) {
        answer.status = status;
    }
    return answer;
}

}  // namespace

CallResult writeWhole(const platform::CompanionFiles& files, int stream, const std::string& text) {
    platform::Handle handle = 0;
    CallResult error = files.standardHandle(files.context, stream, &handle);
    if (error.failed()) return error;
    return writeAll(text, [&](const char* bytes, std::size_t count, std::size_t* written) {
        return files.write(files.context, handle, bytes, count, written);
    });
}

CallResult writeWholeFile(const ExplainSystem& system, const platform::CompanionFiles& files,
                          const std::string& name, const std::string& bytes, bool* folderRefused) {
    void* context = system.context;
    if (folderRefused != nullptr) *folderRefused = false;
    DrawingTarget target;
    CallResult error = system.findTarget(context, name.c_str(), &target);
    if (error.failed()) return error;
    platform::Handle handle = 0;
    auto writeTo = [&](platform::Handle into) {
        return writeAll(bytes, [&](const char* from, std::size_t count, std::size_t* written) {
            return files.write(files.context, into, from, count, written);
        });
    };
    if (target.exists && !target.replaceable) {
        error = files.openWriting(files.context, target.path.c_str(), &handle);
        if (error.failed()) return error;
        error = writeTo(handle);
        // A file written in place keeps none of its old bytes past the new ones.
        if (!error.failed() && target.ordinary) error = system.cut(context, handle, bytes.size());
        CallResult closed = files.close(files.context, handle);
        return error.failed() ? error : closed;
    }
    std::string temporary;
    error = system.createBeside(context, target.path.c_str(), &handle, &temporary);
    if (error.failed()) {
        if (folderRefused != nullptr) {
            *folderRefused = target.exists && error.code == platform::CODE_ACCESS_DENIED;
        }
        return error;
    }
    error = writeTo(handle);
    if (!error.failed()) error = system.settle(context, handle, target);
    CallResult closed = files.close(files.context, handle);
    if (!error.failed()) error = closed;
    if (!error.failed()) error = system.replace(context, temporary.c_str(), target.path.c_str());
    // The new file goes; the old one is as it was.
    if (error.failed()) (void)system.removeFile(context, temporary.c_str());
    return error;
}

int runExplain(int argc, const char* const* argv, const ExplainSystem& ownSystem,
               const platform::CompanionFiles& files, const platform::ProcessServices& process) {
    const SystemTables system{ownSystem, files};
    // Before the first byte is written: a closed pipe is then a failure to tell, not a signal.
    files.closedAtStart(files.context, program::prepareProcess(process));
    command_line::Parsed parsed = command_line::parse(command_line::EXPLAIN_COMMAND, argc, argv);
    if (!parsed.problem.empty()) return usageError(system, parsed.problem);
    Options options;
    for (const command_line::Given& given : parsed.options) {
        switch (given.option->id) {
            case command_line::EXPLAIN_HELP: {
                CallResult error = writeWhole(
                    system, STANDARD_OUTPUT, command_line::helpText(command_line::EXPLAIN_COMMAND));
                return error.failed() ? unwritten(system, "the help", error) : STATUS_CLEAN;
            }
            case command_line::EXPLAIN_VERSION: {
                CallResult error =
                    writeWhole(system, STANDARD_OUTPUT,
                               std::string("figures-explain ") + FIGURES_VERSION + "\n");
                return error.failed() ? unwritten(system, "the version", error) : STATUS_CLEAN;
            }
            case command_line::EXPLAIN_JSON:
                options.json = true;
                break;
            case command_line::EXPLAIN_SVG:
                options.svgFile = given.text;
                options.haveSvg = true;
                break;
            case command_line::EXPLAIN_FIX:
                options.fixFile = given.text;
                options.haveFix = true;
                break;
            case command_line::EXPLAIN_STEPS:
                options.steps = given.number == command_line::ALL
                                    ? EVERY_STEP
                                    : static_cast<std::size_t>(given.number);
                break;
            case command_line::EXPLAIN_COLOR:
                options.color = given.text;
                break;
            default:
                break;
        }
    }
    if (!parsed.operands.empty()) options.picture = parsed.operands[0];
    bool fixToOutput = options.haveFix && options.fixFile == "-";
    if (fixToOutput && options.json) {
        return usageError(system,
                          "--fix - and --json would both write to standard output; give "
                          "--fix a file");
    }
    Identified picture = identify(system, options.picture);
    // A file written whose name leads to the picture would destroy it; one that cannot be told
    // apart from it is not written either. The fix may replace the picture named as such.
    std::optional<platform::FileStatus> drawn;
    auto guard = [&](const std::string& file, const std::string& what, bool mayBePicture,
                     std::optional<platform::FileStatus>* status) -> std::optional<int> {
        std::string shown = what + " " + text::quoted(file);
        if (picture.result.failed()) return unwritten(system, shown, picture.result);
        Identified target = identify(system, file);
        if (target.result.failed()) return unwritten(system, shown, target.result);
        if (status != nullptr) *status = target.status;
        bool named = mayBePicture && file == options.picture;
        if (!named && picture.status && target.status &&
            sameFile(*picture.status, *target.status)) {
            return usageError(system, shown + " would replace the picture; " +
                                          (mayBePicture ? "name the picture itself to mend it "
                                                          "in place, or write into another file"
                                                        : "draw into another file"));
        }
        return std::nullopt;
    };
    if (options.haveSvg) {
        if (std::optional<int> refused = guard(options.svgFile, "the drawing", false, &drawn)) {
            return *refused;
        }
    }
    if (options.haveFix && !fixToOutput) {
        std::optional<platform::FileStatus> fixed;
        if (std::optional<int> refused = guard(options.fixFile, "the fix", true, &fixed)) {
            return *refused;
        }
        bool sameAsDrawing = options.haveSvg && (options.svgFile == options.fixFile ||
                                                 (drawn && fixed && sameFile(*drawn, *fixed)));
        if (sameAsDrawing) {
            return usageError(system, "the drawing and the fix would be one file, " +
                                          text::quoted(options.fixFile));
        }
    }

    const platform::FileServices& pictureFiles =
        options.picture == "-" ? *files.inputFiles(files.context) : *files.runFiles(files.context);
    bool isFolder = picture.status && picture.status->kind == platform::FileKind::FOLDER;
    // The test.res figures would write, beside the picture, asked about as a dry run asks.
    ResultProbe probe{&files, resultBeside(options.picture)};
    Explanation explanation =
        explainPicture(options.picture, pictureFiles, process, isFolder, probe);
    if (options.haveSvg) {
        bool folderRefused = false;
        CallResult error = writeWholeFile(ownSystem, files, options.svgFile, svgReport(explanation),
                                          &folderRefused);
        if (error.failed()) {
            return unwritten(system, "the drawing " + text::quoted(options.svgFile), error,
                             folderRefused);
        }
    }
    std::optional<Bytes> fix = options.haveFix ? pictureToWrite(explanation) : std::nullopt;
    if (fixToOutput) {
        if (!fix) {
            std::string name = options.picture == "-" ? std::string("standard input")
                                                      : text::shownName(options.picture);
            std::string told = "no fix for " + name + ": " + unwrittenWhy(explanation) + "\n";
            for (const Warning& warning : explanation.warnings) {
                told += std::string("  ") + warning.name() + " (" +
                        severityName(warning.severity()) + "): " + warning.text + "\n";
            }
            tell(system, told.substr(0, told.size() - 1));
            return STATUS_WARNED;
        }
        CallResult error =
            writeWhole(system, STANDARD_OUTPUT, std::string(fix->begin(), fix->end()));
        return error.failed() ? unwritten(system, "the fix", error) : STATUS_CLEAN;
    }
    // A picture with nothing to mend, named as the fix's file, is left as it is.
    bool overItself =
        options.fixFile == options.picture && explanation.fix.state == FixState::NOT_NEEDED;
    if (fix && !overItself) {
        bool folderRefused = false;
        CallResult error = writeWholeFile(ownSystem, files, options.fixFile,
                                          std::string(fix->begin(), fix->end()), &folderRefused);
        if (error.failed()) {
            return unwritten(system, "the fix " + text::quoted(options.fixFile), error,
                             folderRefused);
        }
    }
    std::string report =
        options.json ? jsonReport(explanation)
                     : textReport(explanation, colourWanted(system, options.color), options.steps);
    CallResult error = writeWhole(system, STANDARD_OUTPUT, report);
    if (error.failed()) return unwritten(system, "the report", error);
    if (options.haveFix) return fix ? STATUS_CLEAN : STATUS_WARNED;
    // A note alone (a harmless line end after the last cell) leaves the picture clean; a run
    // that only writing could tell is not known to complete.
    bool clean = explanation.outcome.run.end == textio::RUN_COMPLETE &&
                 explanation.outcome.untold == platform::Untold::NOTHING &&
                 !explanation.hasMistake();
    return clean ? STATUS_CLEAN : STATUS_WARNED;
}

}  // namespace explain
