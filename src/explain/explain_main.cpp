// figures-explain: shows how figures reads, walks and sums up a picture, and what it would give.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "explain/explain_system.h"
#include "explain/explanation.h"
#include "explain/reports.h"
#include "platform/system_services.h"

namespace {

constexpr int STATUS_CLEAN = 0;
constexpr int STATUS_WARNED = 1;
constexpr int STATUS_USAGE = 2;
constexpr int STATUS_UNWRITTEN = 3;

const char* const USAGE =
    "Usage: figures-explain [OPTIONS] [PICTURE]\n"
    "Shows how figures reads PICTURE (default: test.dat in the current folder; -: standard\n"
    "input), walks its figures and sums up their sizes, warns of likely mistakes, and tells\n"
    "what figures would write to test.res or the stop message it would give. Nothing on disk\n"
    "is changed but the drawing asked for.\n"
    "\n"
    "  --json            one JSON object instead of the text\n"
    "  --svg FILE        also draw the walk into FILE as SVG (never PICTURE itself)\n"
    "  --color[=WHEN]    colour the text: auto (on a terminal, unless NO_COLOR is set),\n"
    "                    always (also --color alone) or never\n"
    "  -h, --help        show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Exit status: 0 for a complete run without warnings, 1 for warnings or a run that\n"
    "stops, 2 for bad usage, 3 when the report or the drawing cannot be written.\n";

int usageError(const std::string& problem) {
    (void)std::fprintf(stderr, "figures-explain: %s (see figures-explain --help)\n",
                       problem.c_str());
    return STATUS_USAGE;
}

// A failure to write what was asked for: the cause, and a status of its own.
int unwritten(const std::string& what, const std::string& cause) {
    (void)std::fprintf(stderr, "figures-explain: cannot write %s: %s\n", what.c_str(),
                       cause.c_str());
    return STATUS_UNWRITTEN;
}

// An argument as a message quotes it: in quotes when it is plain, else in the report's words
// for bytes.
std::string quoted(const std::string& argument) {
    std::string shown = explain::shownName(argument);
    return shown == argument ? "'" + argument + "'" : shown;
}

// Writes all of text to standard output; the cause of a failure, or empty.
std::string writeOut(const std::string& text) {
    errno = 0;
    bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) == 0 && written) return {};
    return errno != 0 ? explain::lastErrorText() : std::string("a short write");
}

struct Options {
    bool json = false;
    std::string svgFile;
    bool haveSvg = false;
    std::string color = "auto";
    std::string picture = "test.dat";
    bool havePicture = false;
};

bool colourWanted(const std::string& when) {
    // A console that shows colours only when asked is asked even when they are forced.
    if (when == "always") {
        (void)explain::terminalTakesColours();  // switches a console to colours
        return true;
    }
    if (when == "never") return false;
    const char* noColor = std::getenv("NO_COLOR");
    if (noColor != nullptr && noColor[0] != '\0') return false;
    return explain::terminalTakesColours();
}

// Whether the drawing's name leads to the picture itself, which it would destroy.
bool drawsOverPicture(const Options& options) {
    std::optional<explain::FileIdentity> drawing = explain::identifyFile(options.svgFile);
    if (!drawing) return false;
    std::optional<explain::FileIdentity> picture = options.picture == "-"
                                                       ? explain::identifyStandardInput()
                                                       : explain::identifyFile(options.picture);
    return picture && *picture == *drawing;
}

}  // namespace

int main(int argc, char** argv) {
    explain::writeStandardOutputAsBytes();
    Options options;
    bool optionsEnded = false;
    for (int index = 1; index < argc; ++index) {
        std::string argument = argv[index];
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
                std::string cause = writeOut(USAGE);
                return cause.empty() ? STATUS_CLEAN : unwritten("the help", cause);
            } else if (argument == "--version") {
                std::string cause =
                    writeOut(std::string("figures-explain ") + FIGURES_VERSION + "\n");
                return cause.empty() ? STATUS_CLEAN : unwritten("the version", cause);
            } else if (argument == "--json") {
                options.json = true;
            } else if (argument == "--svg" || argument.rfind("--svg=", 0) == 0) {
                if (argument == "--svg") {
                    if (++index == argc) return usageError("--svg needs a file name");
                    options.svgFile = argv[index];
                } else {
                    options.svgFile = argument.substr(6);
                }
                if (options.svgFile.empty()) return usageError("--svg needs a file name");
                options.haveSvg = true;
            } else if (argument == "--color") {
                options.color = "always";
            } else if (argument.rfind("--color=", 0) == 0) {
                options.color = argument.substr(8);
                if (options.color != "auto" && options.color != "always" &&
                    options.color != "never") {
                    return usageError("--color takes auto, always or never, not " +
                                      quoted(options.color));
                }
            } else {
                return usageError("unknown option " + quoted(argument));
            }
            continue;
        }
        if (options.havePicture) {
            return usageError("one PICTURE only, but " + quoted(argument) + " follows " +
                              quoted(options.picture));
        }
        options.picture = argument;
        options.havePicture = true;
    }
    if (options.haveSvg && drawsOverPicture(options)) {
        return usageError("the drawing " + quoted(options.svgFile) +
                          " would replace the picture; draw into another file");
    }

    const platform::FileServices& files =
        options.picture == "-" ? explain::standardInputServices() : platform::systemFileServices();
    explain::Explanation explanation = explain::explainPicture(options.picture, files);
    if (options.haveSvg) {
        std::string cause =
            explain::writeWholeFile(options.svgFile, explain::svgReport(explanation));
        if (!cause.empty()) return unwritten("the drawing " + quoted(options.svgFile), cause);
    }
    std::string report = options.json
                             ? explain::jsonReport(explanation)
                             : explain::textReport(explanation, colourWanted(options.color));
    std::string cause = writeOut(report);
    if (!cause.empty()) return unwritten("the report", cause);
    bool clean =
        explanation.outcome.run.end == textio::RUN_COMPLETE && explanation.warnings.empty();
    return clean ? STATUS_CLEAN : STATUS_WARNED;
}
