// The warnings of each folder, and their count.
#include "batch/warning_tally.h"

#include <algorithm>
#include <set>
#include <utility>

#include "batch/report.h"
#include "text/shown_bytes.h"

namespace batch {

bool hasMistake(const std::vector<explain::Warning>& warnings) {
    return std::any_of(warnings.begin(), warnings.end(), [](const explain::Warning& warning) {
        return warning.severity() == explain::Severity::MISTAKE;
    });
}

void appendMistakes(std::string& lines, const std::vector<explain::Warning>& warnings) {
    for (const explain::Warning& warning : warnings) {
        if (warning.severity() != explain::Severity::MISTAKE) continue;
        lines += "  ";
        text::appendShownName(lines, warning.name(),
                              std::char_traits<char>::length(warning.name()));
        lines += ": ";
        text::appendShownName(lines, warning.text.data(), warning.text.size());
        lines += '\n';
    }
}

void appendWarningNames(std::string& lines, const std::vector<explain::Warning>& warnings,
                        const explain::Fix* fix) {
    lines += ",\"warnings\":[";
    bool first = true;
    for (const explain::Warning& warning : warnings) {
        if (!first) lines += ',';
        first = false;
        appendJsonString(lines, warning.name(), std::char_traits<char>::length(warning.name()));
    }
    lines += "],\"fix\":";
    if (fix == nullptr || fix->state != explain::FixState::OFFERED) {
        lines += "null";
    } else if (fix->picture.size() > FIX_LISTED) {
        lines += "null,\"fixLeftOut\":" + std::to_string(fix->picture.size());
    } else {
        appendJsonString(lines, reinterpret_cast<const char*>(fix->picture.data()),
                         fix->picture.size());
    }
}

void WarningTally::count(const std::vector<explain::Warning>& warnings) {
    // A folder counts once for each warning, however often it is given.
    std::set<std::string> kinds;
    for (const explain::Warning& warning : warnings) kinds.insert(warning.name());
    for (const std::string& kind : kinds) ++folders[kind];
}

void WarningTally::add(const WarningTally& other) {
    for (const auto& [kind, count] : other.folders) folders[kind] += count;
}

std::string warningSummaryLine(const WarningTally& tally) {
    std::vector<std::pair<std::string, std::size_t>> counts(tally.folders.begin(),
                                                            tally.folders.end());
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto& one, const auto& other) { return one.second > other.second; });
    std::string line = "figures-batch: folders with each warning: ";
    if (counts.empty()) line += "none";
    bool first = true;
    for (const auto& [kind, count] : counts) {
        if (!first) line += ", ";
        first = false;
        line += std::to_string(count);
        line += ' ';
        line += kind;
    }
    line += '\n';
    return line;
}

}  // namespace batch
