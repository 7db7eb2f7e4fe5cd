// figures-batch's command line.
#include "batch/batch_options.h"

#include <cerrno>
#include <cstdlib>

#include "batch/batch_system.h"

#ifndef FIGURES_VERSION
#define FIGURES_VERSION "unknown"
#endif

namespace batch {

namespace {

constexpr int EXIT_USAGE = 2;

const char USAGE[] =
    "Usage: figures-batch [OPTIONS] FOLDER...\n"
    "Runs figures in every folder, in one process, and reports the folders that did not complete.\n"
    "\n"
    "  --from FILE     also the folders named in FILE, one a line ('-': standard input)\n"
    "  -0, --null      names in FILE end with a NUL byte, not a line end\n"
    "  --tree ROOT     also every folder under ROOT that holds a test.dat, in sorted order\n"
    "  --shard K/N     only the K-th of N parts (K from 0) of the sorted list\n"
    "  -j, --jobs N    runs at a time (default: the cores the process may use)\n"
    "  --all           a line for every folder, with the result of the complete ones\n"
    "  --json          one JSON object per folder\n"
    "  -q, --quiet     no progress line on a terminal\n"
    "  --compare       write nothing; compare each result with the test.res on disk\n"
    "  --warnings      figures-explain's warnings for each picture (the text: its mistakes)\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 when every folder completed, 1 when any stopped or could not be entered\n"
    "or (--compare) would leave a test.res other than the one on disk, 2 for bad usage,\n"
    "255 after an interrupt.\n";

bool parseCount(const char* text, unsigned long long& value) {
    if (*text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return *end == '\0' && errno == 0;
}

}  // namespace

void usageError(const std::string& problem) {
    std::string text = "figures-batch: " + problem + "\nTry 'figures-batch --help'.\n";
    writeAll(2, text.data(), text.size());
    std::exit(EXIT_USAGE);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    bool optionsEnded = false;
    for (int at = 1; at < argc; ++at) {
        std::string word = argv[at];
        if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
            options.folders.push_back(word);
            continue;
        }
        std::string value;
        bool hasValue = false;
        if (word.rfind("--", 0) == 0 && word.find('=') != std::string::npos) {
            value = word.substr(word.find('=') + 1);
            word = word.substr(0, word.find('='));
            hasValue = true;
        }
        bool valueTaken = false;
        auto refuseValue = [&] {
            if (hasValue) usageError(word + " takes no value");
        };
        auto takeValue = [&]() -> std::string {
            valueTaken = true;
            if (hasValue) return value;
            if (at + 1 >= argc) usageError(word + " needs a value");
            return argv[++at];
        };
        if (word == "--") {
            optionsEnded = true;
        } else if (word == "--help") {
            refuseValue();
            writeAll(1, USAGE, sizeof USAGE - 1);
            std::exit(0);
        } else if (word == "--version") {
            refuseValue();
            std::string text = std::string("figures-batch ") + FIGURES_VERSION + "\n";
            writeAll(1, text.data(), text.size());
            std::exit(0);
        } else if (word == "--from") {
            options.fromFiles.push_back(takeValue());
        } else if (word == "-0" || word == "--null") {
            options.nulSeparated = true;
        } else if (word == "--tree") {
            options.trees.push_back(takeValue());
        } else if (word == "--shard") {
            std::string part = takeValue();
            std::size_t slash = part.find('/');
            unsigned long long k = 0;
            unsigned long long n = 0;
            if (slash == std::string::npos || !parseCount(part.substr(0, slash).c_str(), k) ||
                !parseCount(part.substr(slash + 1).c_str(), n) || n == 0 || k >= n) {
                usageError("--shard wants K/N with 0 <= K < N, not '" + part + "'");
            }
            options.sharded = true;
            options.shard = static_cast<std::size_t>(k);
            options.shards = static_cast<std::size_t>(n);
        } else if (word == "-j" || word == "--jobs") {
            std::string count = takeValue();
            unsigned long long jobs = 0;
            if (!parseCount(count.c_str(), jobs) || jobs == 0 || jobs > 4096) {
                usageError("--jobs wants a number from 1 to 4096, not '" + count + "'");
            }
            options.jobs = static_cast<unsigned>(jobs);
        } else if (word == "--all") {
            if (options.style != ReportStyle::JSON) options.style = ReportStyle::ALL;
        } else if (word == "--json") {
            options.style = ReportStyle::JSON;
        } else if (word == "-q" || word == "--quiet") {
            options.quiet = true;
        } else if (word == "--compare") {
            options.compare = true;
        } else if (word == "--warnings") {
            options.warnings = true;
        } else {
            usageError("unknown option '" + word + "'");
        }
        if (!valueTaken) refuseValue();
    }
    if (options.folders.empty() && options.fromFiles.empty() && options.trees.empty()) {
        usageError("no folder given (FOLDER, --from FILE or --tree ROOT)");
    }
    return options;
}

}  // namespace batch
