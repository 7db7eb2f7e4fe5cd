// figures-batch's command line: what it asks for, or the usage error that ends the program.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "batch/report.h"

namespace batch {

struct Options {
    std::vector<std::string> folders;
    std::vector<std::string> fromFiles;
    std::vector<std::string> trees;
    bool nulSeparated = false;
    bool sharded = false;
    std::size_t shard = 0;
    std::size_t shards = 1;
    unsigned jobs = 0;
    ReportStyle style = ReportStyle::FAILURES;
    bool quiet = false;
    // Checking: nothing written, each folder's result compared with its test.res.
    bool compare = false;
    // Each folder's picture looked at for likely mistakes, as figures-explain does.
    bool warnings = false;
};

// Ends the program with the usage status and the problem on standard error.
[[noreturn]] void usageError(const std::string& problem);

// The options of the command line; --help and --version are answered here and end the program.
Options parseOptions(int argc, char** argv);

}  // namespace batch
