// The warnings of each folder, and their count.
#include "batch/warning_tally.h"

#include <algorithm>
#include <set>
#include <utility>

#include "batch/report.h"
#include "run/program_run.h"
#include "text/shown_bytes.h"

namespace batch {

// Collects the warnings about one folder's picture, writes them as text lines or JSON, and counts
// how many folders have each. The vector gatherWarnings fills is what the append functions and
// WarningTally::count read. Tallies made apart are merged with add, and warningSummaryLine turns
// the total into one line.
void gatherWarnings(const platform::CompanionFiles& access, std::vector<explain::Warning>& into) {
    into.clear();
    // A picture that cannot be looked at is left to the run, which tells why.
    platform::FileStatus picture;
    (void)access.status(access.context, program::PICTURE_NAME, &picture);
    // Returns with the vector already cleared, so a reused one carries nothing over from the
    // folder before.
    if (picture.kind == platform::FileKind::DEVICE || picture.kind == platform::FileKind::OTHER) {
        return;
    }
    // test.res asked about as figures-explain asks, so that the run stops where its would.
    explain::Explanation explanation = explain::explainPicture(
        program::PICTURE_NAME, *access.runFiles(access.context), explain::hostedProcess(),
        picture.kind == platform::FileKind::FOLDER, {&access, program::RESULT_NAME});
    into = std::move(explanation.warnings);
}

// Tests the same severity as appendMistakes, which therefore appends nothing when this is false.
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

// Starts with a comma, so it must follow a member of an open object. Repeated warnings stay
// repeated here, unlike in WarningTally::count; no warnings give an empty array.
void appendWarningNames(std::string& lines, const std::vector<explain::Warning>& warnings) {
    lines += ",\"warnings\":[";
    bool first = true;
    for (const explain::Warning& warning : warnings) {
        if (!first) lines += ',';
        first = false;
        appendJsonString(lines, warning.name(), std::char_traits<char>::length(warning.name()));
    }
    lines += ']';
}

void WarningTally::count(const std::vector<explain::Warning>& warnings) {
    // A folder counts once for each warning, however often it is given.
    std::set<std::string> kinds;
    // The set drops repeats: warnings A, A, B raise A by one and B by one.
    for (const explain::Warning& warning : warnings) kinds.insert(warning.name());
    for (const std::string& kind : kinds) ++folders[kind];
}

// Sums count by count, so the two tallies must cover different folders; one counted in both would
// count twice.
void WarningTally::add(const WarningTally& other) {
    for (const auto& [kind, count] : other.folders) folders[kind] += count;
}

std::string warningSummaryLine(const WarningTally& tally) {
    std::vector<std::pair<std::string, std::size_t>> counts(tally.folders.begin(),
                                                            tally.folders.end());
    // The map hands its entries over in name order and the stable sort keeps that order among
    // equal counts: a 2, b 5, c 2 becomes "5 b, 2 a, 2 c". The line is thus the same whatever
    // order the folders were counted in.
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
