// figures-explain: shows how figures reads, walks and sums up a picture, and what it would give.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "explain/explanation.h"
#include "explain/reports.h"
#include "explain/terminal.h"
#include "platform/system_services.h"

namespace {

constexpr int STATUS_CLEAN = 0;
constexpr int STATUS_WARNED = 1;
constexpr int STATUS_USAGE = 2;

const char* const USAGE =
    "Usage: figures-explain [OPTIONS] [PICTURE]\n"
    "Shows how figures reads PICTURE (default: test.dat in the current folder), walks its\n"
    "figures and sums up their sizes, warns of likely mistakes, and tells what figures would\n"
    "write to test.res or the stop message it would give. Nothing on disk is changed.\n"
    "\n"
    "  --json            one JSON object instead of the text\n"
    "  --svg FILE        also draw the walk into FILE as SVG\n"
    "  --color=WHEN      colour the text: auto (on a terminal, unless NO_COLOR is set),\n"
    "                    always or never\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Exit status: 0 for a complete run without warnings, 1 for warnings or a run that\n"
    "stops, 2 for bad usage.\n";

int usageError(const std::string& problem) {
    (void)std::fprintf(stderr, "figures-explain: %s (see figures-explain --help)\n",
                       problem.c_str());
    return STATUS_USAGE;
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
        (void)explain::standardOutputIsTerminal();
        return true;
    }
    if (when == "never") return false;
    const char* noColor = std::getenv("NO_COLOR");
    if (noColor != nullptr && noColor[0] != '\0') return false;
    return explain::standardOutputIsTerminal();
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
            } else if (argument == "--help") {
                (void)std::fputs(USAGE, stdout);
                return STATUS_CLEAN;
            } else if (argument == "--version") {
                std::printf("figures-explain %s\n", FIGURES_VERSION);
                return STATUS_CLEAN;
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
            } else if (argument.rfind("--color=", 0) == 0) {
                options.color = argument.substr(8);
                if (options.color != "auto" && options.color != "always" &&
                    options.color != "never") {
                    return usageError("--color takes auto, always or never, not '" + options.color +
                                      "'");
                }
            } else {
                return usageError("unknown option '" + argument + "'");
            }
            continue;
        }
        if (options.havePicture) {
            return usageError("one PICTURE only, but '" + argument + "' follows '" +
                              options.picture + "'");
        }
        options.picture = argument;
        options.havePicture = true;
    }

    explain::Explanation explanation =
        explain::explainPicture(options.picture, platform::systemFileServices());
    if (options.haveSvg) {
        std::ofstream svg(options.svgFile, std::ios::binary | std::ios::trunc);
        svg << explain::svgReport(explanation);
        svg.flush();
        if (!svg) {
            return usageError("cannot write the SVG file '" + options.svgFile +
                              "': " + std::strerror(errno));
        }
    }
    std::string report = options.json
                             ? explain::jsonReport(explanation)
                             : explain::textReport(explanation, colourWanted(options.color));
    if (std::fwrite(report.data(), 1, report.size(), stdout) != report.size() ||
        std::fflush(stdout) != 0) {
        return usageError("cannot write the report");
    }
    bool clean =
        explanation.outcome.run.end == textio::RUN_COMPLETE && explanation.warnings.empty();
    return clean ? STATUS_CLEAN : STATUS_WARNED;
}
