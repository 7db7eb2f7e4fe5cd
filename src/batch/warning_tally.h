// --warnings: figures-explain's warnings for each folder's picture, from its own gathering,
// and how many folders have each.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "batch/batch_system.h"
#include "explain/explanation.h"

namespace batch {

// The warnings figures-explain gives for the test.dat of the folder the companions' files have
// entered.
// A picture that is no regular file (a pipe, a device) is read by the run alone, since a
// second reading could wait or take other bytes: it has none.
void gatherWarnings(const platform::CompanionFiles& access, std::vector<explain::Warning>& into);

bool hasMistake(const std::vector<explain::Warning>& warnings);

// The mistakes, one line each, indented under the folder's line.
void appendMistakes(std::string& lines, const std::vector<explain::Warning>& warnings);

// ,"warnings":[NAME,...]
void appendWarningNames(std::string& lines, const std::vector<explain::Warning>& warnings);

// The folders with each warning.
struct WarningTally {
    std::map<std::string, std::size_t> folders;

    void count(const std::vector<explain::Warning>& warnings);
    void add(const WarningTally& other);
};

// One line: each warning with its count of folders, the most common first.
std::string warningSummaryLine(const WarningTally& tally);

}  // namespace batch
