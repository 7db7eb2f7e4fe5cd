// Joining the shards' reports.
#include "batch/collect.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "batch/batch_list.h"
#include "batch/batch_options.h"
#include "batch/json_reader.h"
#include "batch/report.h"
#include "batch/shard_summary.h"
#include "text/shown_bytes.h"

namespace batch {
namespace {

// All the reports together, as for the folder lists: the records of some millions of folders.
constexpr std::size_t REPORTS_BYTES_LIMIT = std::size_t{1} << 30;

// A folder's record: its name and its line as the report holds it, line end and all.
struct Record {
    // An own copy of the name as the JSON reader decoded it, while the line stays a view into the
    // report's bytes.
    std::string name;
    std::string_view line;
};

// Points into the caller's ReportFile, both here and through the records' lines, so the files must
// outlive every Report. Moving a Report leaves those views valid, because the bytes are not held
// in it.
struct Report {
    const ReportFile* file = nullptr;
    ShardSummary summary;
    std::vector<Record> records;
    std::string run;  // what the reports of one run share: the list and the checks made
};

// Decimal digits alone that fit in 64 bits, as a count.
bool digitsValue(const std::string& text, std::uint64_t& value) {
    // Dresses the text as a JSON number, so that a count inside a string or a key passes the same
    // check as one written as a number.
    JsonValue number;
    number.kind = JsonValue::Kind::NUMBER;
    number.text = text;
    return number.count(value);
}

// Takes the result of find() as it comes: a missing key is a failed read, which makes the key a
// required one.
bool readWide(const JsonValue* value, std::uint64_t& count) {
    return value != nullptr && value->count(count);
}

// The second bound matters where std::size_t is narrower than 64 bits: a count too large is
// refused there rather than cut by the cast. On failure the caller's count is left as it was.
bool readCount(const JsonValue* value, std::size_t& count) {
    std::uint64_t wide = 0;
    if (!readWide(value, wide) || wide > SIZE_MAX) return false;
    count = static_cast<std::size_t>(wide);
    return true;
}

// Only lower-case digits pass, since digests are compared as text and the same digest in capitals
// would count as another one.
bool isDigest(const JsonValue* value) {
    return value != nullptr && value->kind == JsonValue::Kind::STRING && value->text.size() == 64 &&
           std::all_of(value->text.begin(), value->text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// "K/N" as the summary writes it.
bool readPart(const JsonValue* value, std::uint64_t& part, std::uint64_t& parts) {
    // "3/8" gives part 3 of 8. "8/8" and "0/0" are refused by part < parts, so a summary that was
    // read has at least one shard and a shard number below it. In "1/2/3" the text after the first
    // slash is "2/3", which is not digits alone.
    if (value == nullptr || value->kind != JsonValue::Kind::STRING) return false;
    std::size_t slash = value->text.find('/');
    return slash != std::string::npos && digitsValue(value->text.substr(0, slash), part) &&
           digitsValue(value->text.substr(slash + 1), parts) && part < parts;
}

// The summary record's counts, as appendSummaryRecord writes them.
bool readSummary(const JsonValue& record, ShardSummary& summary) {
    // On false the summary may be filled in part, so the callers must not use it then. readReport
    // also calls this on a line that is no folder's record, to learn whether it is a summary.
    const JsonValue* inner =
        record.kind == JsonValue::Kind::OBJECT ? record.find("summary") : nullptr;
    if (inner == nullptr || inner->kind != JsonValue::Kind::OBJECT) return false;
    Tally& tally = summary.tally;
    const JsonValue* stopped = inner->find("stopped");
    if (!readPart(inner->find("shard"), summary.shard, summary.shards) ||
        !isDigest(inner->find("list")) || !isDigest(inner->find("part")) ||
        !readWide(inner->find("folders"), summary.folders) ||
        !readCount(inner->find("complete"), tally.complete) ||
        !readCount(inner->find("notEntered"), tally.notEntered) ||
        !readCount(inner->find("namedAgain"), tally.sameFolder) ||
        !readCount(inner->find("interrupted"), tally.interrupted) ||
        !readCount(inner->find("timedOut"), tally.timedOut) ||
        !readCount(inner->find("notStarted"), tally.notStarted) || stopped == nullptr ||
        stopped->kind != JsonValue::Kind::OBJECT) {
        return false;
    }
    // Both were found and checked by isDigest above, so neither find() can give null here.
    summary.list = inner->find("list")->text;
    summary.part = inner->find("part")->text;
    // The object's keys and items run in parallel: the key is a code as text, its item the number
    // of folders stopped with it. {"7": 2} adds 2 to stopped[7]. A key of 65536 is refused, since
    // the cast to 16 bits would count it as 0.
    for (std::size_t i = 0; i < stopped->keys.size(); ++i) {
        std::uint64_t number = 0;
        std::size_t folders = 0;
        if (!digitsValue(stopped->keys[i], number) || number > UINT16_MAX ||
            !readCount(&stopped->items[i], folders)) {
            return false;
        }
        tally.stopped[static_cast<std::uint16_t>(number)] += folders;
    }
    // The key's presence, not its value, says that the run compared: a differ of 0 still sets
    // compared. This has to come before untold, which is accepted from a comparing run alone.
    if (const JsonValue* differ = inner->find("differ"); differ != nullptr) {
        if (!readCount(differ, tally.differ)) return false;
        summary.compared = true;
    }
    // Left out by a figures-batch that could tell every folder: then none was untold.
    if (const JsonValue* untold = inner->find("untold"); untold != nullptr) {
        if (!summary.compared || !readCount(untold, tally.untold)) return false;
    }
    // An empty object also sets warned: the warnings were asked for and none was found. That keeps
    // such a report in the same run as shards that did find some.
    if (const JsonValue* warnings = inner->find("warnings"); warnings != nullptr) {
        if (warnings->kind != JsonValue::Kind::OBJECT) return false;
        for (std::size_t i = 0; i < warnings->keys.size(); ++i) {
            std::size_t folders = 0;
            if (!readCount(&warnings->items[i], folders)) return false;
            summary.warnings.folders[warnings->keys[i]] += folders;
        }
        summary.warned = true;
    }
    return true;
}

bool readFolder(const JsonValue& record, std::string& name) {
    const JsonValue* folder =
        record.kind == JsonValue::Kind::OBJECT ? record.find("folder") : nullptr;
    if (folder == nullptr || folder->kind != JsonValue::Kind::STRING) return false;
    name = folder->text;
    return true;
}

std::string number(std::uint64_t value) { return std::to_string(value); }

// Nothing for a record of the form this figures-batch writes; else its form, in words.
std::string otherVersion(const JsonValue& record) {
    // Calls find() on the record directly, so the caller must have made sure that it is an object.
    const JsonValue* version = record.find(FORMAT_VERSION_KEY);
    std::uint64_t value = 0;
    if (version == nullptr) return "without a format version (an earlier figures-batch wrote it)";
    // A number that differs from this version falls through to the last line, where it is shown as
    // the report wrote it.
    if (version->count(value) && value == JSON_FORMAT_VERSION) return "";
    if (version->kind != JsonValue::Kind::NUMBER) return "with a format version that is no number";
    return "of format version " + version->text;
}

std::string partOf(const ShardSummary& summary) {
    return number(summary.shard) + "/" + number(summary.shards);
}

// Reads the report: true when it is whole, a shard run to its end whose records are the
// folders its summary names; else false, with why in words.
bool readReport(const ReportFile& file, std::uint64_t shards, Report& report, std::string& why) {
    // The checks go from the file's form to its meaning, and the first that fails gives the
    // reason. On false the report is filled only in part, and collectReports drops it.
    report.file = &file;
    const std::string& bytes = file.bytes;
    if (bytes.empty()) {
        why = "empty";
        return false;
    }
    // Splitting into lines below relies on this: with no line end after the last line, find()
    // would give npos, npos + 1 is 0, and the loop would start again from the first byte.
    if (bytes.back() != '\n') {
        why = "its last line is cut short: a shard that did not finish";
        return false;
    }
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        // The line end belongs to its line, so "a\nb\n" gives "a\n" and "b\n", and the loop ends
        // when at reaches 4, the size.
        std::size_t end = bytes.find('\n', at) + 1;
        lines.emplace_back(bytes.data() + at, end - at);
        at = end;
    }
    JsonValue record;
    // The summary is read first though it stands last: without it the shard did not finish, and
    // its records need not be looked at.
    if (!readJson(lines.back(), record) || record.kind != JsonValue::Kind::OBJECT ||
        record.find("summary") == nullptr) {
        why = "no summary at its end: a shard that did not finish";
        return false;
    }
    // Asked before the counts are read, so that a summary with other fields is reported as one of
    // another version and not as a shard that did not finish.
    if (std::string other = otherVersion(record); !other.empty()) {
        why = "a report " + other + "; this figures-batch joins those of format version " +
              number(JSON_FORMAT_VERSION) + " alone: run its shard again with it";
        return false;
    }
    if (!readSummary(record, report.summary)) {
        why = "no summary at its end: a shard that did not finish";
        return false;
    }
    const ShardSummary& summary = report.summary;
    report.records.reserve(lines.size() - 1);
    // Stops before the last line, the summary. The record variable is used again for each line,
    // which is possible because readSummary has copied what it needs.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        std::string name;
        // A summary found among the folders' records means that one report ended there and another
        // followed. What is read into earlier serves only to choose between the two reasons.
        if (!readJson(lines[i], record) || !readFolder(record, name)) {
            ShardSummary earlier;
            why = "line " + number(i + 1) +
                  (readSummary(record, earlier)
                       ? " ends another report: two runs wrote into this one file"
                       : " is no folder's record of figures-batch");
            return false;
        }
        // Each record carries its own version, so lines of another form are found even under a
        // summary of the right one.
        if (std::string other = otherVersion(record); !other.empty()) {
            why = "line " + number(i + 1) + " is a folder's record " + other +
                  ", and its summary's of format version " + number(JSON_FORMAT_VERSION);
            return false;
        }
        report.records.push_back({std::move(name), lines[i]});
    }
    // Shards cut by another count hold other folders: part 1 of 8 cannot stand in for part 1 of
    // 10.
    if (summary.shards != shards) {
        why = "a report of shard " + partOf(summary) + ", not of " + number(shards) + " shards";
        return false;
    }
    // Only folders that the run never finished because it was broken off refuse the report.
    // Folders that stopped with a code or ran out of time are results, and they are joined like
    // the complete ones.
    if (summary.tally.interrupted > 0 || summary.tally.notStarted > 0) {
        why = "shard " + partOf(summary) + " was interrupted (" +
              number(summary.tally.interrupted) + " interrupted, " +
              number(summary.tally.notStarted) + " not started)";
        return false;
    }
    // Views into report.records, which must not change while they are in use.
    std::vector<std::string_view> names;
    names.reserve(report.records.size());
    for (const Record& one : report.records) names.emplace_back(one.name);
    // The count is checked beside the digest, and it gives the message its two numbers.
    if (report.records.size() != summary.folders || namesDigest(names) != summary.part) {
        why = "its " + number(report.records.size()) + " folders' records are not the " +
              number(summary.folders) + " folders that its summary names";
        return false;
    }
    // A shard that entered none of its folders wrote into none: no run to trust or to doubt.
    const Tally& tally = summary.tally;
    // Complete, stopped and timed out together are the folders that were entered and run. With 5
    // folders all not entered the sum is 0 and the report is refused; with 4 not entered and 1
    // complete it passes. A shard without folders passes too, because its notEntered is 0.
    std::size_t stopped = 0;
    for (const auto& [code, count] : tally.stopped) stopped += count;
    if (tally.complete + stopped + tally.timedOut == 0 && tally.notEntered > 0) {
        why = "none of the " + number(summary.folders) + " folders of shard " + partOf(summary) +
              " could be entered: does its node see the tree?";
        return false;
    }
    // Equal text means the same list and the same checks. The digest has a fixed length of 64
    // characters, so the words added after it cannot be mistaken for a part of it.
    report.run =
        summary.list + (summary.compared ? " compared" : "") + (summary.warned ? " warned" : "");
    return true;
}

// The shards from 0 to shards - 1 that are not good, as sbatch --array takes them: "0-2,5".
std::string shardsLeft(std::uint64_t shards, const std::set<std::uint64_t>& good) {
    // Walks the good shards in the set's rising order and writes the gaps between them. With 6
    // shards and {3, 4} good, shard 3 closes the gap "0-2", shard 4 moves next to 5, and the end
    // adds "5": "0-2,5". With none good the one gap is the whole range.
    std::string ranges;
    auto add = [&ranges](std::uint64_t first, std::uint64_t last) {
        if (!ranges.empty()) ranges += ',';
        ranges += number(first);
        if (last > first) ranges += "-" + number(last);
    };
    std::uint64_t next = 0;  // the first shard not yet looked at
    for (std::uint64_t shard : good) {
        if (shard > next) add(next, shard - 1);
        next = shard + 1;
    }
    if (next < shards) add(next, shards - 1);
    return ranges;
}

std::string noteOf(const ReportFile& file, const std::string& why) {
    return "figures-batch: " + text::shownName(file.name) + ": " + why + "; left out\n";
}

}  // namespace

// Narrows the reports step by step: those whole in themselves, those of the one run, one for each
// shard, and last the shards whose names together make the list. What falls out at a step is told
// and ends up in the shards to run again.
Collected collectReports(std::uint64_t shards, const std::vector<ReportFile>& files) {
    Collected collected;
    // Filled completely before the steps below take pointers to its elements and views of their
    // names; adding to it later could leave them dangling.
    std::vector<Report> whole;
    for (const ReportFile& file : files) {
        Report report;
        std::string why;
        if (readReport(file, shards, report, why)) {
            whole.push_back(std::move(report));
        } else {
            collected.told += noteOf(file, why);
        }
    }

    // The run is the one that most shards' reports are of; when two are as common, neither.
    std::map<std::string, std::set<std::uint64_t>> shardsOfRun;
    // A set, so that a shard run five times counts once: the run is chosen by the shards it
    // covers, not by the number of its reports.
    for (const Report& report : whole) shardsOfRun[report.run].insert(report.summary.shard);
    // Points to a key of shardsOfRun, which a map keeps in place, and stays null when no report
    // was whole.
    const std::string* run = nullptr;
    std::size_t most = 0;
    bool tied = false;
    for (const auto& [key, covered] : shardsOfRun) {
        // A tie counts only at the highest number: sizes 2, 2, 3 set tied at the second and clear
        // it at the third, while 3, 2, 2 never set it.
        if (covered.size() > most) {
            run = &key;
            most = covered.size();
            tied = false;
        } else if (covered.size() == most) {
            tied = true;
        }
    }
    if (tied) {
        collected.told += "figures-batch: the reports are of " + number(shardsOfRun.size()) +
                          " runs, as many shards each (other lists, or other checks): none is "
                          "taken\n";
        run = nullptr;
    }

    // Each shard's reports of the run; all of them must be equal.
    std::map<std::uint64_t, const Report*> taken;
    std::set<std::uint64_t> refused;
    for (const Report& report : whole) {
        // After a tie, or with no whole report, run is null and each report is passed over without
        // a note of its own.
        if (run == nullptr || report.run != *run) {
            if (run != nullptr) {
                collected.told += noteOf(*report.file,
                                         "of another run than the other shards' "
                                         "(another list, or other checks)");
            }
            continue;
        }
        std::uint64_t shard = report.summary.shard;
        // The first report of a shard stays in taken, and later ones are compared with it alone,
        // which is enough to show that all are equal. Equal copies are dropped without a word. The
        // insert into refused succeeds once per shard, so a third report that differs adds no
        // second message.
        auto [at, first] = taken.emplace(shard, &report);
        if (!first && at->second->file->bytes != report.file->bytes &&
            refused.insert(shard).second) {
            collected.told += "figures-batch: shard " + number(shard) + ": its reports " +
                              text::shownName(at->second->file->name) + " and " +
                              text::shownName(report.file->name) +
                              " differ, so two runs wrote its folders: make sure that no run of "
                              "it is left, remove its reports and run it again\n";
        }
    }

    // Every shard there and good: their names together must be the list's, each once.
    std::set<std::uint64_t> good;
    for (const auto& [shard, report] : taken) {
        if (!refused.contains(shard)) good.insert(shard);
    }
    std::vector<const Record*> records;
    // Shard numbers are below shards, as readPart and readReport have checked, so this size means
    // that each one is there. It also means that none in taken was refused, so the loops over
    // taken below meet good shards only.
    if (good.size() == shards) {
        std::vector<std::string_view> names;
        for (const auto& [shard, report] : taken) {
            for (const Record& record : report->records) {
                names.emplace_back(record.name);
                records.push_back(&record);
            }
        }
        // The first shard's list digest serves for all, since reports in taken share the run's
        // text and the digest is part of it.
        if (namesDigest(names) != taken.begin()->second->summary.list) {
            // A name in two shards names both; else the cut itself is not known to be wrong in
            // any one shard, and all run again.
            std::unordered_map<std::string_view, std::uint64_t> shardOf;
            for (const auto& [shard, report] : taken) {
                for (const Record& record : report->records) {
                    // Keeps the first shard that held the name. A name repeated within one shard
                    // is no fault here, but one found in shards 1 and 4 takes both out of good, so
                    // "1,4" is run again.
                    auto [at, first] = shardOf.emplace(record.name, shard);
                    if (!first && at->second != shard) {
                        good.erase(at->second);
                        good.erase(shard);
                    }
                }
            }
            if (good.size() == shards) good.clear();
            collected.told +=
                "figures-batch: the shards' folders are not the list's, each once: they were "
                "cut from it in other ways (a node that could not enter its folders?)\n";
        }
    }

    // Reached by missing, refused and wrongly cut shards alike. The report stays empty and
    // complete stays false.
    if (good.size() < shards) {
        collected.again = shardsLeft(shards, good);
        collected.told += "figures-batch: " + number(good.size()) + " of " + number(shards) +
                          " shards complete; to run again: " + collected.again + "\n";
        return collected;
    }

    // The one report, in the list's order: the shards' records by name, the shards' own order
    // kept among equal names.
    std::stable_sort(records.begin(), records.end(), [](const Record* one, const Record* other) {
        // std::string compares bytes as unsigned values, so a name beginning with a byte above 127
        // comes after those beginning with ASCII.
        return one->name < other->name;
    });
    ShardSummary all;
    const ShardSummary& any = taken.begin()->second->summary;
    // The joined report covers the whole list, so its part is the list itself and both digests are
    // the same.
    all.list = all.part = any.list;
    all.compared = any.compared;
    all.warned = any.warned;
    for (const auto& [shard, report] : taken) {
        all.folders += report->summary.folders;
        all.tally.add(report->summary.tally);
        all.warnings.add(report->summary.warnings);
    }
    // Each line brings its own line end, so the records are copied byte for byte with nothing put
    // between them.
    for (const Record* record : records) collected.report += record->line;
    // Must follow the records: a report's summary is its last line, where readReport looks for it.
    appendSummaryRecord(collected.report, all);
    collected.complete = true;
    collected.told += "figures-batch: " + number(shards) +
                      (shards == 1 ? " shard, " : " shards, ") + number(all.folders) +
                      (all.folders == 1 ? " folder: " : " folders: ") +
                      tallyWords(all.tally, all.compared) + "\n";
    if (all.warned) collected.told += warningSummaryLine(all.warnings);
    return collected;
}

int collectProgram(const platform::CompanionFiles& files, std::uint64_t shards,
                   const std::vector<std::string>& names) {
    std::vector<ReportFile> reports;
    // One allowance for all the reports together: after a report of 700 MiB, 324 MiB are left for
    // the rest.
    std::size_t room = REPORTS_BYTES_LIMIT;
    for (const std::string& name : names) {
        ReportFile report{name, {}};
        if (CallResult read = readWholeFile(files, name, report.bytes, room); read.failed()) {
            return usageError(
                files, "cannot read " + text::quoted(name) + ": " + reasonOf(files, read.error));
        }
        // Must come before the subtraction, which would wrap round to a huge allowance if the
        // report were larger than the room.
        if (report.bytes.size() > room) return usageError(files, "the reports are too large");
        room -= report.bytes.size();
        reports.push_back(std::move(report));
    }
    Collected collected = collectReports(shards, reports);
    // Standard output gets either the report or the shard ranges, never both; the status tells a
    // script which of them it has.
    std::string out = collected.complete ? std::move(collected.report) : collected.again + "\n";
    // Written before the messages, so that a failure here can still be added to what goes to
    // standard error.
    CallResult written = writeAll(files, 1, out.data(), out.size());
    std::string told = std::move(collected.told);
    if (written.failed()) {
        told += "figures-batch: the report cannot be written to standard output: " +
                reasonOf(files, written.error) + "\n";
    }
    bool toldAll = !writeAll(files, 2, told.data(), told.size()).failed();
    // A failed write outweighs the result: even a complete join ends with this status when its
    // report or its messages did not get out.
    if (written.failed() || !toldAll) return EXIT_REPORT_CUT;
    return collected.complete ? EXIT_ALL_COMPLETE : EXIT_SOME_FAILED;
}

}  // namespace batch
