// figures-explain: shows how figures reads, walks and sums up a picture, and what it would give.
// Every call to the system goes through the tables it is handed, and every output is checked:
// a report, help or drawing that cannot be written whole ends with its own status and cause.
#include "explain/explain_command.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "command_line/commands.h"
#include "explain/explanation.h"
#include "explain/reports.h"
#include "run/program_entry.h"
#include "text/shown_bytes.h"

namespace explain {
namespace {

// A write that took no byte without telling of a failure: it would take none the next time.
constexpr int WRITE_TOOK_NOTHING = -2;

// A message on standard error; should that fail too, nothing is left to tell it to.
void tell(const ExplainSystem& system, const std::string& message) {
    (void)writeWhole(system, STANDARD_ERROR, "figures-explain: " + message + "\n");
}

int usageError(const ExplainSystem& system, const std::string& problem) {
    (void)writeWhole(system, STANDARD_ERROR,
                     command_line::usageMessage(command_line::EXPLAIN_COMMAND, problem));
    return STATUS_USAGE;
}

// A failure to write what was asked for: the cause, and a status of its own.
int unwritten(const ExplainSystem& system, const std::string& what, int error) {
    std::string cause = error == WRITE_TOOK_NOTHING ? std::string("the output takes no more")
                                                    : system.errorText(system.context, error);
    tell(system, "cannot write " + what + ": " + cause);
    return STATUS_UNWRITTEN;
}

// Asks again while a signal breaks the call off before it does anything.
template <typename Call>
int again(Call call) {
    int error = CALL_INTERRUPTED;
    while (error == CALL_INTERRUPTED) error = call();
    return error;
}

// Writes all the bytes through one of the tables' write calls, going on after short writes.
// A write that takes nothing without a failure is one that will never take more.
template <typename WriteOnce>
int writeAll(const std::string& bytes, WriteOnce writeOnce) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t written = 0;
        int error =
            again([&] { return writeOnce(bytes.data() + done, bytes.size() - done, &written); });
        if (error != 0) return error;
        if (written == 0 || written > bytes.size() - done) return WRITE_TOOK_NOTHING;
        done += written;
    }
    return 0;
}

struct Options {
    bool json = false;
    std::string svgFile;
    bool haveSvg = false;
    std::string color = "auto";
    std::size_t steps = STEPS_SHOWN;
    std::string picture = "test.dat";
};

bool colourWanted(const ExplainSystem& system, const std::string& when) {
    // A console that shows colours only when asked is asked even when they are forced.
    if (when == "always") {
        (void)system.terminalTakesColours(system.context);  // switches a console to colours
        return true;
    }
    if (when == "never") return false;
    const char* noColor = std::getenv("NO_COLOR");
    if (noColor != nullptr && noColor[0] != '\0') return false;
    return system.terminalTakesColours(system.context);
}

// What the system tells of a name (of standard input for "-"): none when there is no such file.
struct Identified {
    int error = 0;
    std::optional<FileIdentity> identity;
};

Identified identify(const ExplainSystem& system, const std::string& name) {
    const char* asked = name == "-" ? nullptr : name.c_str();
    bool found = false;
    FileIdentity identity;
    Identified answer;
    answer.error = again([&] { return system.identify(system.context, asked, &found, &identity); });
    if (answer.error == 0 && found) answer.identity = identity;
    return answer;
}

}  // namespace

int writeWhole(const ExplainSystem& system, int stream, const std::string& text) {
    return writeAll(text, [&](const char* bytes, std::size_t count, std::size_t* written) {
        return system.writeStandard(system.context, stream, bytes, count, written);
    });
}

int writeWholeFile(const ExplainSystem& system, const std::string& name, const std::string& bytes) {
    void* context = system.context;
    DrawingTarget target;
    int error = again([&] { return system.findTarget(context, name.c_str(), &target); });
    if (error != 0) return error;
    platform::Handle handle = 0;
    auto writeTo = [&](platform::Handle into) {
        return writeAll(bytes, [&](const char* from, std::size_t count, std::size_t* written) {
            return system.writeFile(context, into, from, count, written);
        });
    };
    // A close broken off by a signal has still given the handle back.
    auto close = [&](platform::Handle of) {
        int closed = system.closeFile(context, of);
        return closed == CALL_INTERRUPTED ? 0 : closed;
    };
    if (target.exists && !target.replaceable) {
        error = again([&] { return system.openStraight(context, target.path.c_str(), &handle); });
        if (error != 0) return error;
        error = writeTo(handle);
        int closed = close(handle);
        return error != 0 ? error : closed;
    }
    std::string temporary;
    error = again(
        [&] { return system.createBeside(context, target.path.c_str(), &handle, &temporary); });
    if (error != 0) return error;
    error = writeTo(handle);
    if (error == 0) error = again([&] { return system.settle(context, handle, target.mode); });
    int closed = close(handle);
    if (error == 0) error = closed;
    if (error == 0) {
        error =
            again([&] { return system.replace(context, temporary.c_str(), target.path.c_str()); });
    }
    // The new file goes; the old one is as it was.
    if (error != 0) (void)again([&] { return system.removeFile(context, temporary.c_str()); });
    return error;
}

int runExplain(int argc, const char* const* argv, const ExplainSystem& system,
               const platform::ProcessServices& process) {
    // Before the first byte is written: a closed pipe is then a failure to tell, not a signal.
    system.prepareStreams(system.context);
    program::prepareProcess(process);
    command_line::Parsed parsed = command_line::parse(command_line::EXPLAIN_COMMAND, argc, argv);
    if (!parsed.problem.empty()) return usageError(system, parsed.problem);
    Options options;
    for (const command_line::Given& given : parsed.options) {
        switch (given.option->id) {
            case command_line::EXPLAIN_HELP: {
                int error = writeWhole(system, STANDARD_OUTPUT,
                                       command_line::helpText(command_line::EXPLAIN_COMMAND));
                return error == 0 ? STATUS_CLEAN : unwritten(system, "the help", error);
            }
            case command_line::EXPLAIN_VERSION: {
                int error = writeWhole(system, STANDARD_OUTPUT,
                                       std::string("figures-explain ") + FIGURES_VERSION + "\n");
                return error == 0 ? STATUS_CLEAN : unwritten(system, "the version", error);
            }
            case command_line::EXPLAIN_JSON:
                options.json = true;
                break;
            case command_line::EXPLAIN_SVG:
                options.svgFile = given.text;
                options.haveSvg = true;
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
    Identified picture = identify(system, options.picture);
    if (options.haveSvg) {
        // A drawing whose name leads to the picture would destroy it; one that cannot be told
        // apart from it is not drawn either.
        std::string drawingName = "the drawing " + text::quoted(options.svgFile);
        if (picture.error != 0) return unwritten(system, drawingName, picture.error);
        Identified drawing = identify(system, options.svgFile);
        if (drawing.error != 0) return unwritten(system, drawingName, drawing.error);
        if (picture.identity && drawing.identity && *picture.identity == *drawing.identity) {
            return usageError(system, "the drawing " + text::quoted(options.svgFile) +
                                          " would replace the picture; draw into another file");
        }
    }

    const platform::FileServices& files =
        *system.pictureFiles(system.context, options.picture == "-");
    bool isFolder = picture.identity && picture.identity->folder;
    Explanation explanation = explainPicture(options.picture, files, process, isFolder);
    if (options.haveSvg) {
        int error = writeWholeFile(system, options.svgFile, svgReport(explanation));
        if (error != 0)
            return unwritten(system, "the drawing " + text::quoted(options.svgFile), error);
    }
    std::string report =
        options.json ? jsonReport(explanation)
                     : textReport(explanation, colourWanted(system, options.color), options.steps);
    int error = writeWhole(system, STANDARD_OUTPUT, report);
    if (error != 0) return unwritten(system, "the report", error);
    // A note alone (a harmless line end after the last cell) leaves the picture clean.
    bool clean = explanation.outcome.run.end == textio::RUN_COMPLETE && !explanation.hasMistake();
    return clean ? STATUS_CLEAN : STATUS_WARNED;
}

}  // namespace explain
