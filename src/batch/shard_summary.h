// The record that ends a --json report: which part of which list it is and how its folders
// ended, so that the reports of a job's shards can show from themselves alone that together
// they hold every folder of the list exactly once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/folder_list.h"
#include "batch/report.h"
#include "batch/warning_tally.h"

namespace batch {

// The digest of a list of names: SHA-256 of the names in byte order, each followed by a NUL
// byte, in lower-case hexadecimal. The same names in any order give the same digest.
std::string namesDigest(const FolderList& list);
// The same of names given as bytes.
std::string namesDigest(std::vector<std::string_view> names);

struct ShardSummary {
    std::uint64_t shard = 0;  // part shard of shards, from 0
    std::uint64_t shards = 1;
    std::string list;  // the digest of the whole list the part was cut from
    std::string part;  // the digest of the part's own names
    std::uint64_t folders = 0;
    Tally tally;
    bool compared = false;  // --compare: "differ" and "untold" counted
    bool warned = false;    // --warnings: the folders with each warning
    WarningTally warnings;
};

// {"formatVersion":1,"summary":{"shard":"K/N","list":...,"part":...,"folders":...,
// "complete":...,"stopped":{"CODE":COUNT,...},"notEntered":...,"namedAgain":...,
// "interrupted":...,"timedOut":...,"notStarted":...[,"differ":...,"untold":...]
// [,"warnings":{"NAME":COUNT,...}]}} and a line end.
void appendSummaryRecord(std::string& lines, const ShardSummary& summary);

}  // namespace batch
