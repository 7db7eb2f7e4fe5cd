// figures-batch's command line.
#include "batch/batch_options.h"

#include <string>

#include "batch/batch_program.h"
#include "batch/batch_system.h"
#include "command_line/commands.h"

namespace batch {

// The status comes back as the return value so that a caller can tell the problem and set its
// status in one statement. A failed write of the message changes nothing: the status is still
// EXIT_USAGE.
int usageError(const platform::CompanionFiles& files, const std::string& problem) {
    std::string text = command_line::usageMessage(command_line::BATCH_COMMAND, problem);
    (void)writeAll(files, 2, text.data(), text.size());
    return EXIT_USAGE;
}

// Works in three steps: the parser splits the words, the loop copies each option into the fields,
// and the checks across options come last, so they hold in whatever order the options were given.
// Lists such as fromFiles grow with each repeat, while a single value such as jobs keeps the last
// one given. On false, options may be partly filled and only status counts.
bool parseOptions(const platform::CompanionFiles& files, int argc, char** argv, Options& options,
                  int& status) {
    // What --help and --version write: 0, or 3 with the cause when it could not be written.
    auto answer = [&](const std::string& text) {
        CallResult written = writeAll(files, 1, text.data(), text.size());
        status = 0;
        if (written.failed()) {
            std::string told = std::string("figures-batch: cannot write to standard output: ") +
                               reasonOf(files, written.error) + "\n";
            (void)writeAll(files, 2, told.data(), told.size());
            status = EXIT_REPORT_CUT;
        }
        // False even when the text was written with status 0, since the caller must end here and
        // run nothing.
        return false;
    };
    command_line::Parsed parsed = command_line::parse(command_line::BATCH_COMMAND, argc, argv);
    // Tested before any option is looked at, so a problem from the parser wins over --help and
    // --version.
    if (!parsed.problem.empty()) {
        status = usageError(files, parsed.problem);
        return false;
    }
    options.folders = parsed.operands;
    for (const command_line::Given& given : parsed.options) {
        switch (given.option->id) {
            case command_line::BATCH_HELP:
                // Returns from inside the loop: later options are not applied, and the checks
                // below, such as the one for a missing folder, are skipped.
                return answer(command_line::helpText(command_line::BATCH_COMMAND));
            case command_line::BATCH_VERSION:
                return answer(std::string("figures-batch ") + FIGURES_VERSION + "\n");
            case command_line::BATCH_FROM:
                options.fromFiles.push_back(given.text);
                break;
            case command_line::BATCH_NULL:
                options.nulSeparated = true;
                break;
            case command_line::BATCH_TREE:
                options.trees.push_back(given.text);
                break;
            case command_line::BATCH_SHARD:
                options.sharded = true;
                options.shard = given.number;
                options.shards = given.of;
                break;
            case command_line::BATCH_JOBS:
                options.jobs = static_cast<unsigned>(given.number);
                break;
            case command_line::BATCH_ALL:
                // The JSON has every folder already, whichever comes first.
                if (options.style != ReportStyle::JSON) options.style = ReportStyle::ALL;
                break;
            case command_line::BATCH_JSON:
                options.style = ReportStyle::JSON;
                break;
            case command_line::BATCH_QUIET:
                options.quiet = true;
                break;
            case command_line::BATCH_COMPARE:
                options.compare = true;
                break;
            case command_line::BATCH_WARNINGS:
                options.warnings = true;
                break;
            case command_line::BATCH_FOLDER_TIME:
                options.folderTime = given.number;
                break;
            case command_line::BATCH_COLLECT:
                options.collect = given.number;
                break;
            default:
                break;
        }
    }
    if (options.collect != 0) {
        // The reports say how their folders ran: nothing runs, and no option of a run applies.
        for (const command_line::Given& given : parsed.options) {
            // The first option other than these two is the one named: --quiet --json --collect 2
            // passes over --quiet and is refused for --json.
            int id = given.option->id;
            if (id != command_line::BATCH_COLLECT && id != command_line::BATCH_QUIET) {
                status = usageError(files,
                                    std::string("--collect cannot go with ") + given.option->name);
                return false;
            }
        }
        // With --collect the operands are report files. Their number is not compared with N here.
        if (options.folders.empty()) {
            status = usageError(files, "no report given (--collect N REPORT...)");
            return false;
        }
        return true;
    }
    // One source of any kind is enough. Only its presence on the command line is tested, so a list
    // file that turns out to be empty still passes.
    if (options.folders.empty() && options.fromFiles.empty() && options.trees.empty()) {
        status = usageError(files, "no folder given (FOLDER, --from FILE or --tree ROOT)");
        return false;
    }
    return true;
}

}  // namespace batch
