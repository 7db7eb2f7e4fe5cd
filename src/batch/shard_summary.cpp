// The summary record of a --json report.
#include "batch/shard_summary.h"

#include <algorithm>

#include "batch/sha256.h"

namespace batch {
namespace {

// Computes the digests that identify a list of folder names and writes the JSON record that ends a
// shard's report. The two namesDigest overloads must hash the same bytes for the same names,
// however these arrive. appendSummaryRecord takes digests and counts ready-made and appends them
// as one line to the caller's string.
void appendNumber(std::string& lines, std::uint64_t value) { lines += std::to_string(value); }

// The comma comes first, so another member must already stand before this one; the key goes in
// unescaped.
void appendCount(std::string& lines, const char* key, std::uint64_t value) {
    lines += ",\"";
    lines += key;
    lines += "\":";
    appendNumber(lines, value);
}

}  // namespace

std::string namesDigest(std::vector<std::string_view> names) {
    std::sort(names.begin(), names.end());
    Sha256 digest;
    // The byte added after each name keeps the boundaries: "ab", "c" and "a", "bc" would otherwise
    // hash alike.
    for (std::string_view name : names) {
        digest.add(name.data(), name.size());
        digest.add("", 1);
    }
    return digest.finishHex();
}

std::string namesDigest(const FolderList& list) {
    if (list.sorted()) {
        Sha256 digest;
        // Hashes one byte past each name, its closing NUL, to match the digest of the sorting
        // path.
        for (std::size_t i = 0; i < list.size(); ++i)
            digest.add(list.name(i), list.nameLength(i) + 1);
        return digest.finishHex();
    }
    // These views point into the list's storage, which must stay unchanged until the digest is
    // made.
    std::vector<std::string_view> names;
    names.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        names.emplace_back(list.name(i), list.nameLength(i));
    return namesDigest(std::move(names));
}

void appendSummaryRecord(std::string& lines, const ShardSummary& summary) {
    const Tally& tally = summary.tally;
    appendRecordStart(lines);
    lines += R"("summary":{"shard":")";
    appendNumber(lines, summary.shard);
    lines += '/';
    appendNumber(lines, summary.shards);
    lines += R"(","list":")";
    lines += summary.list;
    lines += R"(","part":")";
    lines += summary.part;
    lines += '"';
    appendCount(lines, "folders", summary.folders);
    appendCount(lines, "complete", tally.complete);
    // JSON keys must be strings, so codes are quoted: code 2 counted 3 times gives "2":3.
    lines += R"(,"stopped":{)";
    bool first = true;
    for (const auto& [code, count] : tally.stopped) {
        if (!first) lines += ',';
        first = false;
        lines += '"';
        appendNumber(lines, code);
        lines += "\":";
        appendNumber(lines, count);
    }
    lines += '}';
    appendCount(lines, "notEntered", tally.notEntered);
    appendCount(lines, "namedAgain", tally.sameFolder);
    appendCount(lines, "interrupted", tally.interrupted);
    appendCount(lines, "timedOut", tally.timedOut);
    appendCount(lines, "notStarted", tally.notStarted);
    if (summary.compared) {
        appendCount(lines, "differ", tally.differ);
        appendCount(lines, "untold", tally.untold);
    }
    // An empty map still writes {}, which tells "none found" from "not asked for".
    if (summary.warned) {
        lines += R"(,"warnings":{)";
        first = true;
        for (const auto& [name, count] : summary.warnings.folders) {
            if (!first) lines += ',';
            first = false;
            appendJsonString(lines, name.data(), name.size());
            lines += ':';
            appendNumber(lines, count);
        }
        lines += '}';
    }
    lines += "}}\n";
}

}  // namespace batch
