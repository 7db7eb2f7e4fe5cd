// Joining the shards' reports: a table of jobs, each a set of report files as the shards of
// one list leave them (lost, cut short, run twice, over another list, cut otherwise), and what
// the collect step makes of them; then the command over a system of fakes, each call failed.
#include "batch/collect.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "batch/folder_list.h"
#include "batch/json_reader.h"
#include "batch/shard_summary.h"
#include "json/json_string.h"
#include "platform/program_codes.h"
#include "support/fake_system.h"

namespace {

using batch::ReportFile;

// These three texts are the part of a record after its folder name. reportOf compares Shard::end
// with them by address, so a shard must point at one of these arrays; a copy with the same
// characters would be written out but counted under nothing in the tally.
const char COMPLETE[] = R"("status":0,"result":"1 1\r\n","message":null,"code":null,"cause":null)";
const char NOT_ENTERED[] =
    R"("status":null,"result":null,"message":null,"code":null,"cause":null,"error":"gone")";
const char INTERRUPTED[] = R"("status":255,"result":"","message":null,"code":null,"cause":null)";

// Twelve folders, one of them with a name of odd bytes.
std::vector<std::string> listNames() {
    // Sorted, the odd name comes first ('o' is below 'p') and p/10 to p/20 follow. Cut in three,
    // shard 0 has the odd name with p/10 to p/12, shard 1 has p/13 to p/16 and shard 2 has p/17 to
    // p/20. The jobs below rely on these places.
    std::vector<std::string> names;
    for (int i = 0; i < 11; ++i) names.push_back("p/" + std::to_string(10 + i));
    // A line feed, a byte above 0x7F and a quote all need escaping in JSON. A raw line feed would
    // split the record in two, as reports are read line by line.
    names.emplace_back("odd/\n\x9b\"", 7);
    return names;
}

// Each record's first key, as this figures-batch writes it.
std::string versionKey() {
    // The trailing comma belongs to the key, so withVersion can take the whole piece out and leave
    // valid JSON behind.
    return "\"formatVersion\":" + std::to_string(batch::JSON_FORMAT_VERSION) + ",";
}

// The rest is pasted in as it stands, so it must already be JSON members without a leading comma
// or closing brace. Only the name is escaped here.
std::string recordOf(const std::string& name, const char* rest) {
    std::string line = "{" + versionKey() + "\"folder\":";
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    json::appendString(line, bytes, bytes + name.size());
    return line + "," + rest + "}\n";
}

// How one shard's report is made: its part of the list, and how its folders ended.
struct Shard {
    // Counted from 0, so with n = 3 the last shard is 2.
    std::uint64_t k = 0;
    std::uint64_t n = 3;
    std::vector<std::string> names = listNames();  // the list it is cut from
    // Leave this at COMPLETE when compared is set: a checking record is written with COMPLETE's
    // text whatever end says, while the tally still goes by end.
    const char* end = COMPLETE;                    // every folder's
    bool compared = false;
};

// The report a shard run over the list writes with --json, as the batch writes it.
std::string reportOf(const Shard& shard) {
    batch::FolderList list;
    for (const std::string& name : shard.names) list.add(name);
    // The part is cut by place in the list, so the sort has to come before keepPart for the shards
    // to share out the names as a real run does.
    list.sort();
    batch::ShardSummary summary;
    summary.shard = shard.k;
    summary.shards = shard.n;
    // The digest of the whole list must be taken before keepPart shrinks the same object. It is
    // what shows that shards belong to one run; the digest taken after the cut covers this shard's
    // own names.
    summary.list = batch::namesDigest(list);
    list.keepPart(shard.k, shard.n);
    summary.part = batch::namesDigest(list);
    summary.folders = list.size();
    summary.compared = shard.compared;
    std::string report;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string name(list.name(i), list.nameLength(i));
        // One fixed folder stands for those that cannot be told, so a checking run over all twelve
        // names counts 11 that differ and 1 untold, and of three shards only shard 1 has the
        // untold one.
        if (shard.compared && name == "p/13") {
            // The joined text is a temporary, which lives until the end of the whole statement, so
            // its c_str() is still valid while recordOf reads it.
            report += recordOf(
                name, (std::string(COMPLETE) + R"(,"onDisk":null,"same":null,"untold":"a FIFO")")
                          .c_str());
            ++summary.tally.untold;
        } else if (shard.compared) {
            report += recordOf(
                name,
                (std::string(COMPLETE) + R"(,"onDisk":null,"same":false,"untold":null)").c_str());
            ++summary.tally.differ;
        } else {
            report += recordOf(name, shard.end);
        }
        // The checking counts above come on top of these: a compared folder is counted as complete
        // and also as differing or untold.
        if (shard.end == COMPLETE) ++summary.tally.complete;
        if (shard.end == NOT_ENTERED) ++summary.tally.notEntered;
        if (shard.end == INTERRUPTED) ++summary.tally.interrupted;
    }
    // The summary has to be the last line, since its absence there is how the collect step
    // recognises a shard that did not finish.
    batch::appendSummaryRecord(report, summary);
    return report;
}

// The same k gives the same bytes at each call, which is what lets a job pass one shard's report
// in twice as identical copies.
std::string shardReport(std::uint64_t k) {
    Shard shard;
    shard.k = k;
    return reportOf(shard);
}

// A report of names of one's own choosing, its summary true to them: the list's digest, the
// part's of these names.
std::string reportOfNames(std::uint64_t k, const std::vector<std::string>& names) {
    // The list digest comes from the standard names and not from the names given. The report
    // therefore passes as a shard of the same run and is consistent in itself, and only a look
    // across all the shards can show that its cut is wrong.
    batch::FolderList list;
    for (const std::string& name : listNames()) list.add(name);
    list.sort();
    batch::ShardSummary summary;
    summary.shard = k;
    summary.shards = 3;
    summary.list = batch::namesDigest(list);
    batch::FolderList part;
    std::string report;
    // The names are digested and written in the order given, without a sort, so callers pass them
    // already sorted.
    for (const std::string& name : names) {
        part.add(name);
        report += recordOf(name, COMPLETE);
    }
    summary.part = batch::namesDigest(part);
    summary.folders = names.size();
    summary.tally.complete = names.size();
    batch::appendSummaryRecord(report, summary);
    return report;
}

// The report of one run over the whole list without --shard: what a complete job joins into.
std::string wholeReport() {
    Shard whole;
    // With one shard, number 0 keeps the full list, and its summary is the one a complete join has
    // to reproduce.
    whole.n = 1;
    return reportOf(whole);
}

std::string withoutLastLine(const std::string& report) {
    // The search starts at size - 2 to step over the final line feed. For "x\ny\n" it starts at 2,
    // finds the line feed at 1 and keeps "x\n". A report of a single line finds none, and npos + 1
    // wraps to 0, which leaves nothing.
    return report.substr(0, report.rfind('\n', report.size() - 2) + 1);
}

// The report with the format version of its lines from line (from 1) on, to the end, as
// version gives it ("" for none, "2", "\"1\""), as another version of figures-batch might write.
std::string withVersion(const std::string& report, const std::string& version, int line = 1) {
    std::string changed = report;
    std::size_t at = 0;
    for (int skipped = 1; skipped < line; ++skipped) at = changed.find('\n', at) + 1;
    // The version goes in unquoted, so "2" becomes a number, while a text that brings its own
    // quotes becomes a JSON string.
    std::string key = version.empty() ? "" : "\"formatVersion\":" + version + ",";
    while ((at = changed.find(versionKey(), at)) != std::string::npos) {
        changed.replace(at, versionKey().size(), key);
        // Going on behind the new key keeps the search from finding what it has just written,
        // which would never end if the version were the current one.
        at += key.size();
    }
    return changed;
}

// Gives the jobs below the list's order to slice by position: place 4 is p/13, the first folder of
// shard 1, and place 8 is p/17, the first of shard 2.
std::vector<std::string> sortedNames(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The reports are made by a function that runs when the test reaches the job, so the static table
// holds no report text and builds none while the program starts.
struct Job {
    const char* name;
    std::uint64_t shards;
    std::function<std::vector<ReportFile>()> files;
    const char* again;  // "" for a complete job
    const char* told;   // a piece of what standard error is told
};

// The files' names only label them in what is told. Apart from the jobs that are complete, each
// breaks one thing, so that the piece of text expected can come from that one check.
const Job JOBS[] = {
    {"every shard once", 3,
     [] {
         return std::vector<ReportFile>{
             {"a", shardReport(0)}, {"b", shardReport(1)}, {"c", shardReport(2)}};
     },
     "", "figures-batch: 3 shards, 12 folders: 12 complete, 0 stopped, 0 not entered\n"},
    {"in any order", 3,
     [] {
         return std::vector<ReportFile>{
             {"c", shardReport(2)}, {"a", shardReport(0)}, {"b", shardReport(1)}};
     },
     "", "3 shards, 12 folders"},
    {"a shard run twice alike", 3,
     [] {
         return std::vector<ReportFile>{{"a", shardReport(0)},
                                        {"b", shardReport(1)},
                                        {"b2", shardReport(1)},
                                        {"c", shardReport(2)}};
     },
     "", "3 shards, 12 folders"},
    {"a lost task's unfinished report beside its shard run again", 3,
     [] {
         // Half the bytes end in the middle of a line. The cut report is still mentioned, but
         // shard 1 counts as present through b, so the job is complete.
         std::string cut = shardReport(1);
         return std::vector<ReportFile>{{"a", shardReport(0)},
                                        {"lost", cut.substr(0, cut.size() / 2)},
                                        {"b", shardReport(1)},
                                        {"c", shardReport(2)}};
     },
     "", "lost: its last line is cut short: a shard that did not finish; left out\n"},
    {"a shard missing", 3,
     [] {
         return std::vector<ReportFile>{{"a", shardReport(0)}, {"c", shardReport(2)}};
     },
     "1", "figures-batch: 2 of 3 shards complete; to run again: 1\n"},
    {"a report cut short", 3,
     [] {
         // Five bytes less take the line feed and the end of the summary. The four records are
         // whole, yet the report is left out, as nothing vouches for them.
         std::string cut = shardReport(1);
         return std::vector<ReportFile>{
             {"a", shardReport(0)}, {"b", cut.substr(0, cut.size() - 5)}, {"c", shardReport(2)}};
     },
     "1", "b: its last line is cut short"},
    {"a report without its summary", 3,
     [] {
         // This report ends cleanly at a line feed, so it is not told as cut short; only the
         // missing summary gives it away.
         return std::vector<ReportFile>{
             {"a", shardReport(0)}, {"b", withoutLastLine(shardReport(1))}, {"c", shardReport(2)}};
     },
     "1", "b: no summary at its end: a shard that did not finish; left out\n"},
    {"a summary without one of its counts", 3,
     [] {
         std::string report = shardReport(1);
         // The piece ,"notStarted":0 is 15 characters long. A last line that lacks one of its
         // counts is not taken as a summary at all, hence the same message as for a report without
         // one.
         report.replace(report.find(",\"notStarted\":0"), 15, "");
         return std::vector<ReportFile>{
             {"a", shardReport(0)}, {"b", report}, {"c", shardReport(2)}};
     },
     "1", "b: no summary at its end: a shard that did not finish; left out\n"},
    {"a summary's untold without differ", 3,
     [] {
         std::string report = shardReport(1);
         // The two checking counts go together: a summary has both or neither.
         report.replace(report.find(",\"notStarted\":0"), 15, ",\"notStarted\":0,\"untold\":0");
         return std::vector<ReportFile>{
             {"a", shardReport(0)}, {"b", report}, {"c", shardReport(2)}};
     },
     "1", "b: no summary at its end: a shard that did not finish; left out\n"},
    {"a summary's untold not a count", 3,
     [] {
         std::string report = shardReport(1);
         // Here both checking counts are present, so the refusal comes from the negative number
         // alone.
         report.replace(report.find(",\"notStarted\":0"), 15,
                        ",\"notStarted\":0,\"differ\":0,\"untold\":-1");
         return std::vector<ReportFile>{
             {"a", shardReport(0)}, {"b", report}, {"c", shardReport(2)}};
     },
     "1", "b: no summary at its end: a shard that did not finish; left out\n"},
    {"an empty report", 3,
     [] {
         return std::vector<ReportFile>{{"a", shardReport(0)}, {"b", ""}, {"c", shardReport(2)}};
     },
     "1", "b: empty; left out\n"},
    {"two reports of one shard that differ", 3,
     [] {
         std::string other = shardReport(1);
         // The first "1 1" is the first record's result. Names and counts stay true, so both
         // reports are whole and nothing says which is right; neither is used and the shard has to
         // run again.
         other.replace(other.find("1 1"), 3, "2 1");
         return std::vector<ReportFile>{
             {"a", shardReport(0)}, {"b", shardReport(1)}, {"b2", other}, {"c", shardReport(2)}};
     },
     "1", "shard 1: its reports b and b2 differ"},
    {"an interrupted shard", 3,
     [] {
         Shard interrupted;
         interrupted.k = 1;
         // All four folders of the shard get this ending, which is where the 4 in the message
         // comes from.
         interrupted.end = INTERRUPTED;
         return std::vector<ReportFile>{
             {"a", shardReport(0)}, {"b", reportOf(interrupted)}, {"c", shardReport(2)}};
     },
     "1", "b: shard 1/3 was interrupted (4 interrupted, 0 not started); left out\n"},
    {"a record missing", 3,
     [] {
         std::string report = shardReport(1);
         // Removes the first record only, which leaves three against the four that the summary
         // counts.
         report.erase(0, report.find('\n') + 1);
         return std::vector<ReportFile>{
             {"a", shardReport(0)}, {"b", report}, {"c", shardReport(2)}};
     },
     "1", "b: its 3 folders' records are not the 4 folders that its summary names; left out\n"},
    {"a name changed", 3,
     [] {
         std::string report = shardReport(1);
         // The count still agrees, 4 against 4, so only the digest of the part's names can show
         // the change.
         report.replace(report.find("p/14"), 4, "p/41");
         return std::vector<ReportFile>{
             {"a", shardReport(0)}, {"b", report}, {"c", shardReport(2)}};
     },
     "1", "b: its 4 folders' records are not the 4 folders"},
    {"two runs written into one file", 3,
     [] {
         return std::vector<ReportFile>{
             {"a", shardReport(0)}, {"b", shardReport(1) + shardReport(1)}, {"c", shardReport(2)}};
     },
     "1", "b: line 5 ends another report: two runs wrote into this one file; left out\n"},
    {"a line that is no record", 3,
     [] {
         return std::vector<ReportFile>{
             {"a", shardReport(0)}, {"b", "not json\n" + shardReport(1)}, {"c", shardReport(2)}};
     },
     "1", "b: line 1 is no folder's record of figures-batch; left out\n"},
    {"a shard of another format version", 3,
     [] {
         std::string report = shardReport(1);
         // Only the summary's version is changed here. It decides for the report as a whole, and
         // the mismatch with the records is not what is told.
         return std::vector<ReportFile>{
             {"a", shardReport(0)}, {"b", withVersion(report, "2", 5)}, {"c", shardReport(2)}};
     },
     "1",
     "b: a report of format version 2; this figures-batch joins those of format version 1 "
     "alone: run its shard again with it; left out\n"},
    {"a shard of an earlier figures-batch, without a format version", 3,
     [] {
         return std::vector<ReportFile>{
             {"a", shardReport(0)}, {"b", withVersion(shardReport(1), "")}, {"c", shardReport(2)}};
     },
     "1", "b: a report without a format version (an earlier figures-batch wrote it); this"},
    {"a format version that is no number", 3,
     [] {
         return std::vector<ReportFile>{{"a", shardReport(0)},
                                        {"b", withVersion(shardReport(1), "\"1\"", 5)},
                                        {"c", shardReport(2)}};
     },
     "1", "b: a report with a format version that is no number; this"},
    {"a folder's record of another format version", 3,
     [] {
         std::string report = shardReport(1);
         // The first line is changed by itself and put back before the untouched rest, so one
         // record disagrees with a summary of the current version.
         std::string first = report.substr(0, report.find('\n') + 1);
         return std::vector<ReportFile>{
             {"a", shardReport(0)},
             {"b", withVersion(first, "2") + report.substr(first.size())},
             {"c", shardReport(2)}};
     },
     "1",
     "b: line 1 is a folder's record of format version 2, and its summary's of format version "
     "1; left out\n"},
    {"a shard of another list", 3,
     [] {
         Shard other;
         other.k = 1;
         // One more name changes the list's digest, though the shard number and count still fit.
         // The other two shards agree with each other, so this is the one left out.
         other.names.emplace_back("p/99");
         return std::vector<ReportFile>{
             {"a", shardReport(0)}, {"b", reportOf(other)}, {"c", shardReport(2)}};
     },
     "1", "b: of another run than the other shards' (another list, or other checks); left out\n"},
    {"a shard of another check", 3,
     [] {
         Shard checking;
         checking.k = 1;
         // The list is the same here; the run differs only in having compared its results.
         checking.compared = true;
         return std::vector<ReportFile>{
             {"a", shardReport(0)}, {"b", reportOf(checking)}, {"c", shardReport(2)}};
     },
     "1", "b: of another run"},
    {"a shard of another count of shards", 3,
     [] {
         Shard four;
         four.k = 1;
         four.n = 4;
         return std::vector<ReportFile>{
             {"a", shardReport(0)}, {"b", reportOf(four)}, {"c", shardReport(2)}};
     },
     "1", "b: a report of shard 1/4, not of 3 shards; left out\n"},
    {"two lists as common", 2,
     [] {
         // One report for each list is a tie. Neither run can be preferred, so both shards are to
         // run again, where a majority would have left out only the odd one.
         Shard first;
         first.n = 2;
         Shard second = first;
         second.k = 1;
         second.names.emplace_back("p/99");
         return std::vector<ReportFile>{{"a", reportOf(first)}, {"b", reportOf(second)}};
     },
     "0-1", "the reports are of 2 runs, as many shards each"},
    {"a shard none of whose folders could be entered", 3,
     [] {
         Shard blind;
         blind.k = 2;
         // A single folder that cannot be entered is an ordinary outcome, but a shard where none
         // could be is taken as a fault of its machine and not as a result.
         blind.end = NOT_ENTERED;
         return std::vector<ReportFile>{
             {"a", shardReport(0)}, {"b", shardReport(1)}, {"c", reportOf(blind)}};
     },
     "2",
     "c: none of the 4 folders of shard 2/3 could be entered: does its node see the tree?; "
     "left out\n"},
    {"a shard that entered nothing beside its shard run again", 3,
     [] {
         Shard blind;
         blind.k = 2;
         blind.end = NOT_ENTERED;
         return std::vector<ReportFile>{{"a", shardReport(0)},
                                        {"b", shardReport(1)},
                                        {"blind", reportOf(blind)},
                                        {"c", shardReport(2)}};
     },
     "", "blind: none of the 4 folders"},
    {"shards cut otherwise, a folder in two", 3,
     [] {
         std::vector<std::string> names = sortedNames(listNames());
         return std::vector<ReportFile>{
             {"a", shardReport(0)},
             {"b", reportOfNames(1, {names.begin() + 4, names.begin() + 9})},
             {"c", shardReport(2)}};
     },
     "1-2", "the shards' folders are not the list's, each once"},
    {"shards cut otherwise, a folder in none", 3,
     [] {
         std::vector<std::string> names = sortedNames(listNames());
         return std::vector<ReportFile>{
             {"a", shardReport(0)},
             {"b", reportOfNames(1, {names.begin() + 4, names.begin() + 7})},
             {"c", shardReport(2)}};
     },
     "0-2", "the shards' folders are not the list's, each once"},
    {"no report that counts", 3,
     [] {
         // The line is valid JSON but has none of a record's keys, so it counts for no shard.
         return std::vector<ReportFile>{{"a", "{}\n"}};
     },
     "0-2", "0 of 3 shards complete; to run again: 0-2\n"},
};

TEST(Collect, EachJob) {
    for (const Job& job : JOBS) {
        SCOPED_TRACE(job.name);
        batch::Collected collected = batch::collectReports(job.shards, job.files());
        EXPECT_NE(collected.told.find(job.told), std::string::npos) << collected.told;
        // An empty again marks a job that must be complete; the others must name their shards and
        // give no report, so that a partial join is never mistaken for a whole one.
        if (*job.again == '\0') {
            ASSERT_TRUE(collected.complete) << collected.told;
            // The one report, byte for byte, is that of one run over the whole list.
            EXPECT_EQ(collected.report, wholeReport());
        } else {
            EXPECT_FALSE(collected.complete);
            EXPECT_EQ(collected.again, job.again);
            EXPECT_EQ(collected.report, "");
        }
    }
}

// Checking shards: the joined summary counts the folders that differ and those only writing
// could tell as one checking run over the whole list does.
TEST(Collect, CheckingShardsKeepTheirCounts) {
    std::vector<ReportFile> files;
    for (std::uint64_t k = 0; k < 3; ++k) {
        Shard checking;
        checking.k = k;
        checking.compared = true;
        // The sum of 'a' and k is a 64-bit number, so it is cast back to make the names a, b and
        // c.
        files.push_back({std::string(1, static_cast<char>('a' + k)), reportOf(checking)});
    }
    Shard whole;
    whole.n = 1;
    whole.compared = true;
    batch::Collected collected = batch::collectReports(3, files);
    ASSERT_TRUE(collected.complete) << collected.told;
    EXPECT_EQ(collected.report, reportOf(whole));
    // Shard 1 adds 3 that differ and 1 untold, and the other two shards add 4 that differ each: 4
    // + 3 + 4 = 11.
    EXPECT_NE(collected.report.find(R"("differ":11,"untold":1)"), std::string::npos);
    EXPECT_NE(
        collected.told.find("11 differ from their test.res, 1 cannot be told without writing"),
        std::string::npos)
        << collected.told;
}

// The shards to run again, as sbatch --array takes them, from the first shard to the last of
// 64 bits.
TEST(Collect, TheShardsToRunAgainAsRanges) {
    struct Case {
        std::uint64_t shards;
        std::vector<std::uint64_t> present;
        const char* again;
    };
    // A gap of one shard is written as a single number and a longer one as first-last, both ends
    // included: with 0, 3, 4 and 9 of 10 present, the gaps are 1-2 and 5-8. In the last two cases
    // the missing shards are far too many to be walked one by one, so the ranges must come from
    // the shards present.
    const Case cases[] = {
        {10, {0, 3, 4, 9}, "1-2,5-8"},
        {10, {1, 2, 3, 4, 5, 6, 7, 8}, "0,9"},
        {10, {}, "0-9"},
        {4, {0, 2}, "1,3"},
        {UINT64_MAX, {0}, "1-18446744073709551614"},
        {UINT64_MAX, {UINT64_MAX - 1}, "0-18446744073709551613"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.again);
        std::vector<ReportFile> files;
        for (std::uint64_t k : c.present) {
            Shard shard;
            shard.k = k;
            // With more shards than the twelve names, some parts are empty. Such a report is a
            // summary alone and still counts its shard as done.
            shard.n = c.shards;
            files.push_back({"r" + std::to_string(k), reportOf(shard)});
        }
        batch::Collected collected = batch::collectReports(c.shards, files);
        EXPECT_FALSE(collected.complete);
        EXPECT_EQ(collected.again, c.again);
    }
}

// figures-batch's JSON read back: its strings of bytes, and nothing that is not whole.
TEST(Collect, ReadsJsonWholeOrNotAtAll) {
    struct Case {
        const char* text;
        bool read;
    };
    const Case cases[] = {
        {R"({"a":[1,-2.5e3,true,false,null,{}],"b":"\u00FF\r\n\"\\"})", true},
        {" {} ", true},
        {R"({"a":"\u0100"})", false},     // a character beyond one byte
        {"{\"a\":\"\xc3\xa9\"}", false},  // a raw byte above 0x7F
        {"{\"a\":\"\x01\"}", false},      // a raw control byte
        {R"({"a":1} x)", false},
        {R"({"a":01})", false},
        {R"({"a":1,})", false},
        {R"({"a")", false},
        {R"([[[[[[[[[[1]]]]]]]]]])", false},  // deeper than any report
    };
    for (const Case& c : cases) {
        batch::JsonValue value;
        EXPECT_EQ(batch::readJson(c.text, value), c.read) << c.text;
    }
    batch::JsonValue value;
    // The escape for a zero byte checks that the text is kept by length and does not end there.
    // The number is the largest that 64 bits hold.
    ASSERT_TRUE(batch::readJson(R"({"folder":"a\u0000\u009Bb","n":18446744073709551615})", value));
    // The literal is in two pieces because a b right after \x9b would be read as another hex
    // digit. The length 4 counts a, the zero byte, 0x9B and b.
    EXPECT_EQ(value.find("folder")->text, std::string("a\0\x9b"
                                                      "b",
                                                      4));
    std::uint64_t count = 0;
    EXPECT_TRUE(value.find("n")->count(count));
    EXPECT_EQ(count, UINT64_MAX);
    // One more than 64 bits hold is still well-formed JSON, so reading succeeds and it is count()
    // that refuses it.
    ASSERT_TRUE(batch::readJson(R"({"n":18446744073709551616})", value));
    EXPECT_FALSE(value.find("n")->count(count));
}

// The command over the one fake system: the reports read by name, the report written out; each
// kind of call failed in turn.
TEST(Collect, TheCommandWithEachCallFailed) {
    using support::FileCall;
    const std::vector<std::string> names = {"a", "b", "c"};
    auto ready = [](support::FakeSystem& fake) {
        for (std::uint64_t k = 0; k < 3; ++k) {
            // Adding the empty string turns the single character into a string that can serve as a
            // file name.
            fake.files["abc"[k] + std::string()].bytes = shardReport(k);
        }
    };
    support::FakeSystem clean;
    ready(clean);
    EXPECT_EQ(batch::collectProgram(clean.companionFiles(), 3, names), 0);
    EXPECT_EQ(clean.output(), wholeReport());
    EXPECT_EQ(clean.errors(),
              "figures-batch: 3 shards, 12 folders: 12 complete, 0 stopped, 0 not entered\n");
    EXPECT_FALSE(clean.handlesOpen());
    struct Failure {
        FileCall call;
        int occurrence;  // of that kind of call
        int error;
        // The command ends with 0 for a complete job, 1 when shards are to run again, 2 when a
        // report cannot be read and 3 when its output cannot be written.
        int status;
        const char* told;  // the start of standard error
    };
    // The third read is the first of b, as a takes two. The first write is the report to standard
    // output and the second goes to standard error, so when the first fails there is still a
    // stream to say so on.
    const Failure failures[] = {
        {FileCall::OPEN_READING, 1, EACCES, 2,
         "figures-batch: cannot read 'a': error 13 (see figures-batch --help)\n"},
        {FileCall::OPEN_READING, 3, ENOENT, 2,
         "figures-batch: cannot read 'c': error 2 (see figures-batch --help)\n"},
        {FileCall::READ, 3, EIO, 2,
         "figures-batch: cannot read 'b': error 5 (see figures-batch --help)\n"},
        {FileCall::WRITE, 1, ENOSPC, 3,
         "figures-batch: 3 shards, 12 folders: 12 complete, 0 stopped, 0 not "
         "entered\nfigures-batch: the report cannot be written to standard output: "
         "error 28\n"},
        {FileCall::WRITE, 2, EPIPE, 3, ""},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(support::callName(failure.call) + std::string(" ") +
                     std::to_string(failure.occurrence) + ", error " +
                     std::to_string(failure.error));
        support::FakeSystem fake;
        ready(fake);
        // The messages quote the system's error, the last field, and not the general failure code.
        fake.fault = {failure.call, failure.occurrence, platform::CODE_GENERAL_FAILURE, false, 0,
                      failure.error};
        EXPECT_EQ(batch::collectProgram(fake.companionFiles(), 3, names), failure.status);
        // Shows that the planned call was really reached; otherwise a wrong occurrence would leave
        // the run clean and test nothing.
        EXPECT_EQ(fake.faultsFired, 1);
        // Searching back from position 0 matches only at the start. An empty text matches
        // anything, so the row whose write to standard error fails is judged by its status and not
        // by what was said.
        EXPECT_EQ(fake.errors().rfind(failure.told, 0), 0U) << fake.errors();
        EXPECT_FALSE(fake.handlesOpen());
    }
    // A standard output the caller left closed takes nothing.
    support::FakeSystem closed;
    ready(closed);
    // The stream has to be marked as closed before the command runs, since the command is what
    // must find it so.
    closed.companionFiles().closedAtStart(closed.companionFiles().context,
                                          platform::closedStream(1));
    EXPECT_EQ(batch::collectProgram(closed.companionFiles(), 3, names), 3);
    EXPECT_EQ(closed.output(), "");
    // The shards to run again, alone on standard output.
    support::FakeSystem partial;
    // Only shard 0 is given, so the output is just the range and its line feed, ready for a script
    // to pass on, and no part of the report is mixed in.
    partial.files["a"].bytes = shardReport(0);
    EXPECT_EQ(batch::collectProgram(partial.companionFiles(), 3, {"a"}), 1);
    EXPECT_EQ(partial.output(), "1-2\n");
}

}  // namespace
