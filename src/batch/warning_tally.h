// --warnings: figures-explain's warnings for each folder's picture, gathered from the folder's
// own run, in its report, and how many folders have each.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "explain/explanation.h"

namespace batch {

// The longest corrected picture the JSON carries: every picture of the grid's size fits.
constexpr std::size_t FIX_LISTED = 4096;

bool hasMistake(const std::vector<explain::Warning>& warnings);

// The mistakes, one line each, indented under the folder's line.
void appendMistakes(std::string& lines, const std::vector<explain::Warning>& warnings);

// ,"warnings":[NAME,...],"fix":BYTES: the corrected picture, or null when none is offered (no
// mistake, or no fix for it), beside "fixLeftOut":LENGTH for one longer than FIX_LISTED.
void appendWarningNames(std::string& lines, const std::vector<explain::Warning>& warnings,
                        const explain::Fix* fix);

// The folders with each warning.
struct WarningTally {
    std::map<std::string, std::size_t> folders;

    void count(const std::vector<explain::Warning>& warnings);
    void add(const WarningTally& other);
};

// One line: each warning with its count of folders, the most common first.
std::string warningSummaryLine(const WarningTally& tally);

}  // namespace batch
