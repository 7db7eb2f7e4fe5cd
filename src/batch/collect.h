// figures-batch --collect: the --json reports of a job's shards joined into the one report of
// the whole list, once they show from themselves alone that every shard ran to its end over
// the same list and that their folders are the list's, each exactly once; else the shards
// that must run again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/batch_program.h"
#include "batch/batch_system.h"

namespace batch {

// One report as read: the name it was given by and its bytes.
struct ReportFile {
    std::string name;
    std::string bytes;
};

struct Collected {
    bool complete = false;
    // Complete: every folder's record in the list's order, then the summary of the whole list,
    // as one run over the list without --shard would write them.
    std::string report;
    // Not complete: the shards to run again, as sbatch --array takes them ("0-2,5").
    std::string again;
    // Lines for standard error: each report left out and each shard refused, with why, then
    // the summary.
    std::string told;
};

// The reports of a job of shards parts, in any order, each shard's as often as it ran.
Collected collectReports(std::uint64_t shards, const std::vector<ReportFile>& files);

// The whole command: the reports read by name ("-": standard input), the report or the shards
// to run again on standard output, the rest on standard error; the status to end with.
int collectProgram(const platform::CompanionFiles& files, std::uint64_t shards,
                   const std::vector<std::string>& names);

}  // namespace batch
