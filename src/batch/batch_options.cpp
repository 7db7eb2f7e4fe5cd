// figures-batch's command line.
#include "batch/batch_options.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "batch/batch_program.h"
#include "batch/batch_system.h"
#include "text/shown_bytes.h"

namespace batch {

namespace {

const char USAGE[] =
    "Usage: figures-batch [OPTIONS] FOLDER...\n"
    "Runs figures in every folder, in one process, and reports the folders that did not complete,\n"
    "in the list's order.\n"
    "\n"
    "  --from FILE     also the folders named in FILE, one a line ('-': standard input)\n"
    "  -0, --null      names in FILE end with a NUL byte, not a line end\n"
    "  --tree ROOT     also every folder under ROOT that holds a test.dat, in sorted order\n"
    "  --shard K/N     only the K-th of N parts (K from 0) of the sorted list, the names of\n"
    "                  one folder in one part\n"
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

int usageError(const platform::CompanionFiles& files, const std::string& problem) {
    std::string text = "figures-batch: " + problem + "\nTry 'figures-batch --help'.\n";
    (void)writeAll(files, 2, text.data(), text.size());
    return EXIT_USAGE;
}

bool parseOptions(const platform::CompanionFiles& files, int argc, char** argv, Options& options,
                  int& status) {
    // The first problem found; the command line is not read further.
    bool refused = false;
    auto refuse = [&](const std::string& problem) {
        if (!refused) status = usageError(files, problem);
        refused = true;
    };
    // What --help and --version write: 0, or 3 with the cause when it could not be written.
    auto answer = [&](const char* bytes, std::size_t count) {
        CallResult written = writeAll(files, 1, bytes, count);
        status = 0;
        if (written.failed()) {
            std::string text = std::string("figures-batch: cannot write to standard output: ") +
                               reasonOf(files, written.error) + "\n";
            (void)writeAll(files, 2, text.data(), text.size());
            status = EXIT_REPORT_CUT;
        }
        return false;
    };
    bool optionsEnded = false;
    for (int at = 1; at < argc && !refused; ++at) {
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
            if (hasValue) refuse(word + " takes no value");
            return !refused;
        };
        auto takeValue = [&]() -> std::string {
            valueTaken = true;
            if (hasValue) return value;
            if (at + 1 >= argc) {
                refuse(word + " needs a value");
                return {};
            }
            return argv[++at];
        };
        if (word == "--") {
            optionsEnded = true;
        } else if (word == "--help") {
            if (!refuseValue()) return false;
            return answer(USAGE, sizeof USAGE - 1);
        } else if (word == "--version") {
            if (!refuseValue()) return false;
            std::string text = std::string("figures-batch ") + FIGURES_VERSION + "\n";
            return answer(text.data(), text.size());
        } else if (word == "--from") {
            options.fromFiles.push_back(takeValue());
        } else if (word == "-0" || word == "--null") {
            options.nulSeparated = true;
        } else if (word == "--tree") {
            options.trees.push_back(takeValue());
        } else if (word == "--shard") {
            std::string part = takeValue();
            if (refused) break;
            std::size_t slash = part.find('/');
            unsigned long long k = 0;
            unsigned long long n = 0;
            if (slash == std::string::npos || !parseCount(part.substr(0, slash).c_str(), k) ||
                !parseCount(part.substr(slash + 1).c_str(), n) || n == 0 || k >= n) {
                refuse("--shard wants K/N with 0 <= K < N, not " + text::quoted(part));
            }
            options.sharded = true;
            options.shard = static_cast<std::size_t>(k);
            options.shards = static_cast<std::size_t>(n);
        } else if (word == "-j" || word == "--jobs") {
            std::string count = takeValue();
            if (refused) break;
            unsigned long long jobs = 0;
            if (!parseCount(count.c_str(), jobs) || jobs == 0 || jobs > 4096) {
                refuse("--jobs wants a number from 1 to 4096, not " + text::quoted(count));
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
            refuse("unknown option " + text::quoted(word));
        }
        if (!valueTaken && !refused) refuseValue();
    }
    if (!refused && options.folders.empty() && options.fromFiles.empty() && options.trees.empty()) {
        refuse("no folder given (FOLDER, --from FILE or --tree ROOT)");
    }
    return !refused;
}

}  // namespace batch
