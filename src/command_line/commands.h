// The companions' tables of options: what figures-explain and figures-batch take, and the words
// their help, manual pages, README and completions give for it.
#pragma once

#include "command_line/command_line.h"

namespace command_line {

enum ExplainOption : int {
    EXPLAIN_JSON,
    EXPLAIN_SVG,
    EXPLAIN_COLOR,
    EXPLAIN_STEPS,
    EXPLAIN_HELP,
    EXPLAIN_VERSION
};

enum BatchOption : int {
    BATCH_FROM,
    BATCH_NULL,
    BATCH_TREE,
    BATCH_SHARD,
    BATCH_JOBS,
    BATCH_ALL,
    BATCH_JSON,
    BATCH_QUIET,
    BATCH_COMPARE,
    BATCH_WARNINGS,
    BATCH_FOLDER_TIME,
    BATCH_COLLECT,
    BATCH_HELP,
    BATCH_VERSION
};

// The most runs at a time that figures-batch starts.
constexpr std::uint64_t MOST_JOBS = 4096;
// The longest time in seconds that figures-batch --folder-time gives a folder.
constexpr std::uint64_t MOST_FOLDER_SECONDS = 1'000'000;

extern const Command EXPLAIN_COMMAND;
extern const Command BATCH_COMMAND;

}  // namespace command_line
