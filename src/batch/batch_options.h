// figures-batch's command line: what it asks for, or the usage error that ends the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/report.h"
#include "platform/companion_files.h"

namespace batch {

struct Options {
    std::vector<std::string> folders;
    std::vector<std::string> fromFiles;
    std::vector<std::string> trees;
    bool nulSeparated = false;
    bool sharded = false;
    std::uint64_t shard = 0;
    std::uint64_t shards = 1;
    unsigned jobs = 0;
    ReportStyle style = ReportStyle::FAILURES;
    bool quiet = false;
    // Checking: nothing written, each folder's result compared with its test.res.
    bool compare = false;
    // Each folder's picture looked at for likely mistakes, as figures-explain does.
    bool warnings = false;
    // The seconds a folder's run may take before it is interrupted; 0: no end.
    std::uint64_t folderTime = 0;
    // --collect: the reports of that many shards (the folders are their files) joined.
    std::uint64_t collect = 0;
};

// The status of bad usage, after telling the problem on standard error.
int usageError(const platform::CompanionFiles& files, const std::string& problem);

// The options of the command line: true, or false with the status to end with at once (after
// --help or --version answered on standard output, or a usage error told).
bool parseOptions(const platform::CompanionFiles& files, int argc, char** argv, Options& options,
                  int& status);

}  // namespace batch
