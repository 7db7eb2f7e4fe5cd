// The report in the list's order: workers finishing in any order, with windows from one folder
// to more than the list, folders named more than once (run under any of their names) and
// folders never started.
#include "batch/report_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "batch/folder_claims.h"

namespace {

using batch::FolderEnd;
using batch::FolderResult;

constexpr std::size_t FOLDERS = 600;

// The folder that name i names: the names 9m+4, 9m+6 and 9m+8 name one folder, the others one
// each. Every 13th name is never started (as if the batch were broken off there).
std::size_t folderOf(std::size_t i) {
    if (i % 9 == 4 && i + 2 < FOLDERS) return i + 2;
    if (i % 9 == 8) return i - 2;
    return i;
}
bool started(std::size_t i) { return i % 13 != 12; }

// Each folder's run writes "R folder".
std::string resultOf(std::size_t folder) { return "R " + std::to_string(folder) + "\r\n"; }

// Whichever name ran the folder, its first name that started tells the run's end and every
// later one is the same folder as that one.
std::string expectedReport() {
    std::string lines;
    for (std::size_t i = 0; i < FOLDERS; ++i) {
        if (!started(i)) continue;
        std::size_t first = 0;
        while (folderOf(first) != folderOf(i) || !started(first)) ++first;
        std::string name = "f" + std::to_string(i);
        if (first == i) {
            lines += name + ": R " + std::to_string(folderOf(i)) + "\n";
        } else {
            lines += name + ": the same folder as f" + std::to_string(first) + "\n";
        }
    }
    return lines;
}

TEST(OrderedReport, ListOrderWhateverOrderTheWorkersFinishIn) {
    batch::FolderList list;
    for (std::size_t i = 0; i < FOLDERS; ++i) list.add("f" + std::to_string(i));
    std::vector<std::string> results(FOLDERS);
    for (std::size_t i = 0; i < FOLDERS; ++i) results[i] = resultOf(i);
    const std::string expected = expectedReport();
    for (std::size_t window : {std::size_t{1}, std::size_t{2}, std::size_t{5}, FOLDERS * 2}) {
        for (bool eachLine : {false, true}) {
            SCOPED_TRACE("window " + std::to_string(window) + (eachLine ? ", each line" : ""));
            std::string written;
            std::size_t writes = 0;
            // Only the one worker writing calls the sink, so it needs no lock of its own.
            batch::OrderedReport report(list, batch::ReportStyle::ALL,
                                        {[&](std::string& lines) {
                                             written += lines;
                                             lines.clear();
                                             ++writes;
                                         },
                                         eachLine},
                                        window);
            std::atomic<std::size_t> next{0};
            batch::FolderClaims claims(FOLDERS);
            auto work = [&](unsigned seed) {
                std::minstd_rand random(seed);
                for (;;) {
                    std::size_t i = next.fetch_add(1);
                    if (i >= FOLDERS) return;
                    report.waitForRoom(i);
                    if (!started(i)) {
                        report.skip(i);
                        continue;
                    }
                    if (random() % 4 == 0) {
                        std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
                    }
                    std::size_t owner = 0;
                    FolderResult result{};
                    if (claims.claim(i, {0, folderOf(i)}, owner)) {
                        if (random() % 4 == 0) {
                            std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
                        }
                        const std::string& bytes = results[folderOf(i)];
                        result.end = FolderEnd::RUN;
                        result.outcome = {textio::RUN_COMPLETE, 0, 0};
                        result.resultCreated = true;
                        result.result = reinterpret_cast<const unsigned char*>(bytes.data());
                        result.resultLength = static_cast<int>(bytes.size());
                    } else {
                        result.end = FolderEnd::SAME_FOLDER;
                        result.sameAs = list.name(owner);
                        result.sameAsLength = list.nameLength(owner);
                    }
                    report.finish(i, result, owner);
                }
            };
            std::vector<std::thread> workers;
            for (unsigned seed = 1; seed <= 6; ++seed) workers.emplace_back(work, seed);
            for (std::thread& worker : workers) worker.join();
            // A terminal gets its lines as they are due; a file in large writes.
            EXPECT_EQ(writes > 0, eachLine);
            report.flush();
            auto differs =
                std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
            std::size_t at = static_cast<std::size_t>(differs.first - written.begin());
            EXPECT_TRUE(written == expected)
                << "from byte " << at << ": [" << written.substr(at, 60) << "], expected ["
                << expected.substr(at, 60) << "]";
            const batch::Tally& tally = report.tally();
            std::size_t folders = 0;
            std::size_t names = 0;
            for (std::size_t i = 0; i < FOLDERS; ++i) {
                if (!started(i)) continue;
                ++names;
                std::size_t first = 0;
                while (folderOf(first) != folderOf(i) || !started(first)) ++first;
                if (first == i) ++folders;
            }
            EXPECT_EQ(tally.complete, folders);
            EXPECT_EQ(tally.sameFolder, names - folders);
        }
    }
}

// A folder that ran under a later name is told under its first one when that comes up, from
// what its slot kept: the words for an error must be the slot's own, since the buffer its worker
// wrote them in is that worker's next folder's once it goes on. y runs the folder that x names
// too, and its worker writes other words over its own before x comes up.
TEST(OrderedReport, FolderRunUnderALaterNameKeepsItsOwnWords) {
    batch::FolderList list;
    for (const char* name : {"x", "y"}) list.add(name);
    batch::ExistingFile unreadable;
    unreadable.kind = batch::ExistingFile::Kind::UNREADABLE;
    const unsigned char result[] = "1 1\r\n";
    struct Row {
        const char* what;
        void (*give)(FolderResult& folder, const char* words, const batch::ExistingFile* onDisk);
        const char* expected;
    };
    const Row rows[] = {
        {"not entered",
         [](FolderResult& folder, const char* words, const batch::ExistingFile*) {
             folder.end = FolderEnd::NOT_ENTERED;
             folder.reason = words;
         },
         "x: not entered: y's words\ny: not entered: y's words\n"},
        {"test.res on disk unreadable",
         [](FolderResult& folder, const char* words, const batch::ExistingFile* onDisk) {
             folder.compared = true;
             folder.same = false;
             folder.onDisk = onDisk;
             folder.onDiskReason = words;
         },
         "x: 1 1; differs: run \"1\" SP \"1\" CR LF, on disk unreadable: y's words\n"
         "y: the same folder as x\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string written;
        batch::OrderedReport report(list, batch::ReportStyle::ALL,
                                    {[&](std::string& lines) {
                                         written += lines;
                                         lines.clear();
                                     },
                                     false},
                                    2);
        char words[32] = "y's words";
        FolderResult ran{};
        ran.end = FolderEnd::RUN;
        ran.outcome = {textio::RUN_COMPLETE, 0, 0};
        ran.resultCreated = true;
        ran.result = result;
        ran.resultLength = 5;
        row.give(ran, words, &unreadable);
        report.finish(1, ran, 1);
        std::strcpy(words, "other words");
        FolderResult same{};
        same.end = FolderEnd::SAME_FOLDER;
        same.sameAs = list.name(1);
        same.sameAsLength = list.nameLength(1);
        report.finish(0, same, 1);
        report.flush();
        EXPECT_EQ(written, row.expected);
    }
}

// A folder named twice reads alike whichever of its names ran it: the later name's record has
// the checks' keys too, as it has when the first name ran the folder.
TEST(OrderedReport, FolderNamedTwiceToldAlikeWhicheverNameRanIt) {
    batch::FolderList list;
    for (const char* name : {"x", "y"}) list.add(name);
    const unsigned char result[] = "1 1\r\n";
    batch::ExistingFile onDisk;
    onDisk.kind = batch::ExistingFile::Kind::REGULAR;
    onDisk.length = 5;
    std::memcpy(onDisk.bytes, result, 5);
    const std::vector<explain::Warning> noWarnings;
    auto reportOf = [&](std::size_t runner) {
        std::string written;
        batch::OrderedReport report(list, batch::ReportStyle::JSON,
                                    {[&](std::string& lines) {
                                         written += lines;
                                         lines.clear();
                                     },
                                     false},
                                    2);
        FolderResult ran{};
        ran.compared = true;
        ran.warningsAsked = true;
        ran.end = FolderEnd::RUN;
        ran.outcome = {textio::RUN_COMPLETE, 0, 0};
        ran.resultCreated = true;
        ran.result = result;
        ran.resultLength = 5;
        ran.onDisk = &onDisk;
        ran.warnings = &noWarnings;
        FolderResult same{};
        same.compared = true;
        same.warningsAsked = true;
        same.end = FolderEnd::SAME_FOLDER;
        same.sameAs = list.name(runner);
        same.sameAsLength = list.nameLength(runner);
        report.finish(runner, ran);
        report.finish(1 - runner, same, runner);
        report.flush();
        return written;
    };
    std::string firstRan = reportOf(0);
    EXPECT_NE(firstRan.find(R"("sameAs":"x","onDisk":null,"same":null,"untold":null,)"
                            R"("warnings":null,"fix":null})"),
              std::string::npos)
        << firstRan;
    EXPECT_EQ(reportOf(1), firstRan);
}

}  // namespace
