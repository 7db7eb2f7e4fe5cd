// figures-explain's findings on real files: the header as read, the warnings, the walk and the
// outcome, and the JSON's byte escapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "explain/explanation.h"
#include "explain/reports.h"
#include "platform/system_services.h"

namespace {

class Explain : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("figures-explain-test-" +
                   std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    explain::Explanation explainBytes(const std::string& bytes) {
        std::string path = (folder_ / "test.dat").string();
        std::ofstream(path, std::ios::binary) << bytes;
        return explain::explainPicture(path, platform::systemFileServices());
    }

    std::filesystem::path folder_;
};

std::set<std::string> kinds(const explain::Explanation& explanation) {
    std::set<std::string> found;
    for (const explain::Warning& warning : explanation.warnings) found.insert(warning.kind);
    return found;
}

struct WarningCase {
    const char* name;
    std::string bytes;
    std::set<std::string> expected;
};

TEST_F(Explain, EachLikelyMistakeIsWarnedOf) {
    const WarningCase cases[] = {
        {"clean", "2 3 \r\n## # #", {}},
        {"bare line feeds", "2 3 \n##\n# #\n", {"bare-line-feed", "data-short"}},
        {"no byte after the second count", "1 3\r\n###\r\n# #", {"no-byte-after-count"}},
        {"line ends in the picture", "2 2 \r\n##\r\n##", {"line-end-in-picture", "data-left-over"}},
        {"tabs as cells", "1 3 \r\n#\t#", {"control-cell"}},
        {"UTF-8 byte-order mark",
         "\xEF\xBB\xBF"
         "1 1 \r\n#",
         {"byte-order-mark"}},
        {"UTF-16 with a mark",
         std::string("\xFF\xFE"
                     "1\0 \0"
                     "1\0",
                     8),
         {"utf-16"}},
        {"UTF-16 without a mark",
         std::string("1\0 \0"
                     "1\0 \0\r\0\n\0",
                     12),
         {"utf-16", "control-cell", "data-left-over"}},
        {"data short", "2 2 \r\n#", {"data-short"}},
        {"data left over", "1 2 \r\n## #", {"data-left-over"}},
        {"count above 60", "61 2 \r\n", {"count-too-large"}},
        {"zero count", "0 5 \r\n#####", {"zero-count", "data-left-over"}},
    };
    for (const WarningCase& c : cases) {
        EXPECT_EQ(kinds(explainBytes(c.bytes)), c.expected) << c.name;
    }
}

TEST_F(Explain, TheWholeFileIsReadWhereTheServicesTellWhatIsLeft) {
    // A stopped run leaves the file open part way; the rest is read all the same.
    explain::Explanation stopped = explainBytes("3x 3\r\n" + std::string(300, '#'));
    EXPECT_TRUE(stopped.wholeFile);
    EXPECT_EQ(stopped.bytes.size(), 306u);

    // Services that cannot tell (a host without regular files) keep only what the run read, and
    // nothing is called left over.
    std::string path = (folder_ / "test.dat").string();
    std::ofstream(path, std::ios::binary) << "1 2 \r\n## #";
    platform::FileServices untold = platform::systemFileServices();
    untold.bytesLeft = nullptr;
    explain::Explanation partial = explain::explainPicture(path, untold);
    EXPECT_FALSE(partial.wholeFile);
    EXPECT_EQ(kinds(partial), std::set<std::string>{});
    EXPECT_EQ(kinds(explain::explainPicture(path, platform::systemFileServices())),
              std::set<std::string>{"data-left-over"});
}

TEST_F(Explain, HeaderShowsWhatEachStepTook) {
    // "65537" keeps its low 16 bits; the byte after "2" is a space; the skip takes CR LF.
    explain::Explanation e = explainBytes("65537 2 \r\n##");
    const explain::HeaderRead& h = e.header;
    ASSERT_TRUE(h.rows && h.columns && h.discardedAt);
    EXPECT_EQ(h.rows->start, 0u);
    EXPECT_EQ(h.rows->end, 5u);
    EXPECT_EQ(h.rows->value, 65537);
    EXPECT_EQ(h.rows->kept, 1);
    EXPECT_EQ(h.columns->start, 6u);
    EXPECT_EQ(h.columns->end, 7u);
    EXPECT_EQ(*h.discardedAt, 7u);
    EXPECT_EQ(h.skipStart, 8u);
    EXPECT_EQ(h.cellsStart, 10u);
    EXPECT_EQ(h.skipEnd, explain::SkipEnd::CR_LF);

    struct SkipCase {
        std::string bytes;
        explain::SkipEnd end;
        std::size_t cellsStart;
    };
    const SkipCase skips[] = {
        {"1 1 ab\r#", explain::SkipEnd::CARRIAGE_RETURN, 7},
        {"1 1 ab\x1A#", explain::SkipEnd::END_OF_FILE_CHAR, 6},
        {"1 1 ab", explain::SkipEnd::END_OF_DATA, 6},
    };
    for (const SkipCase& s : skips) {
        explain::Explanation skip = explainBytes(s.bytes);
        EXPECT_EQ(skip.header.skipEnd, s.end) << s.bytes;
        EXPECT_EQ(skip.header.cellsStart, s.cellsStart) << s.bytes;
    }
}

TEST_F(Explain, WalkIsToldFigureByFigure) {
    // The bars: a bar of two taken by one restart, then two single cells; the second figure's
    // untested move marks the blank cell beyond the first row.
    explain::Explanation e = explainBytes("2 5 \r\n##  #    #");
    ASSERT_TRUE(e.pictureLoaded);
    ASSERT_EQ(e.figures.size(), 3u);
    const explain::FigureTrace& bar = e.figures[0];
    EXPECT_EQ(bar.size, 2);
    EXPECT_EQ(bar.restarts, 1);
    EXPECT_EQ(bar.upSteps, 0);
    EXPECT_EQ(bar.carried, analysis::STEP_NONE);
    EXPECT_EQ(bar.cells.size(), 2u);
    ASSERT_EQ(bar.steps.size(), 2u);
    EXPECT_EQ(bar.steps[0].move, analysis::MOVE_RESTART);
    EXPECT_EQ(bar.steps[0].lastStep, analysis::STEP_NONE);
    EXPECT_EQ(bar.steps[0].size, 2);
    EXPECT_EQ(bar.steps[1].move, analysis::MOVE_RIGHT);
    EXPECT_EQ(bar.steps[1].lastStep, analysis::STEP_RIGHT);
    EXPECT_EQ(e.figures[1].carried, analysis::STEP_RIGHT);
    EXPECT_EQ(e.figures[1].row, 1);
    EXPECT_EQ(e.figures[1].column, 5);
    EXPECT_EQ(e.cell(1, 6).markedBlank, 2);
    EXPECT_FALSE(e.cell(1, 6).inPicture);
    EXPECT_EQ(e.cell(2, 5).takenBy, 3);
    ASSERT_EQ(e.slots.size(), 2u);
    EXPECT_EQ(e.slots[1].recursAt, 3);
    EXPECT_EQ(e.summary.positiveCount, 2);
    EXPECT_EQ(e.summary.repeatBase, 1);
    ASSERT_TRUE(e.outcome.result);
    EXPECT_EQ(std::string(e.outcome.result->begin(), e.outcome.result->end()), "2 1\r\n");
}

TEST_F(Explain, EachStepTellsTheRememberedDirectionAndTheSizeSoFar) {
    // The ring: down the left side, along the bottom, up the right side (each step up counts),
    // then one restart by the remembered right onto (1, 2).
    explain::Explanation e = explainBytes("3 3 \r\n#### ####");
    ASSERT_EQ(e.figures.size(), 1u);
    struct Expected {
        analysis::WalkMove move;
        std::uint16_t row, column;
        analysis::StepDirection lastStep;
        std::uint16_t size;
    };
    const Expected expected[] = {
        {analysis::MOVE_UNTESTED, 1, 1, analysis::STEP_NONE, 1},
        {analysis::MOVE_DOWN, 2, 1, analysis::STEP_DOWN, 1},
        {analysis::MOVE_DOWN, 3, 1, analysis::STEP_DOWN, 1},
        {analysis::MOVE_RIGHT, 3, 2, analysis::STEP_RIGHT, 1},
        {analysis::MOVE_RIGHT, 3, 3, analysis::STEP_RIGHT, 1},
        {analysis::MOVE_UP, 2, 3, analysis::STEP_RIGHT, 2},
        {analysis::MOVE_UP, 1, 3, analysis::STEP_RIGHT, 3},
        {analysis::MOVE_RESTART, 1, 2, analysis::STEP_RIGHT, 4},
    };
    const std::vector<explain::Step>& steps = e.figures[0].steps;
    ASSERT_EQ(steps.size(), std::size(expected));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].move, expected[i].move) << "step " << i;
        EXPECT_EQ(steps[i].row, expected[i].row) << "step " << i;
        EXPECT_EQ(steps[i].column, expected[i].column) << "step " << i;
        EXPECT_EQ(steps[i].lastStep, expected[i].lastStep) << "step " << i;
        EXPECT_EQ(steps[i].size, expected[i].size) << "step " << i;
    }
    std::string json = explain::jsonReport(e);
    EXPECT_NE(json.find(R"("move":"restart","from":[1,1],"to":[1,2],"lastStep":"right","size":4)"),
              std::string::npos)
        << json;
}

TEST_F(Explain, OutcomeIsTheRunsAndNothingIsWritten) {
    explain::Explanation missing =
        explain::explainPicture((folder_ / "none.dat").string(), platform::systemFileServices());
    EXPECT_EQ(missing.outcome.status, 2);
    EXPECT_EQ(missing.outcome.message, "Runtime error 002 at 0001:0003.\r\n");
    EXPECT_FALSE(missing.outcome.result);

    explain::Explanation malformed = explainBytes("3x 3\r\n");
    EXPECT_EQ(malformed.outcome.status, 106);
    EXPECT_EQ(malformed.outcome.message, "Runtime error 106 at 0001:0005.\r\n");
    ASSERT_TRUE(malformed.outcome.result);
    EXPECT_TRUE(malformed.outcome.result->empty());
    EXPECT_FALSE(malformed.pictureLoaded);
    EXPECT_NE(explain::textReport(malformed, false).find("\"3x\" at offsets 0 to 1, not a number"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("test.res"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "test.res"));
}

TEST_F(Explain, JsonEscapesEveryByteOutsidePrintableAscii) {
    explain::Explanation e = explainBytes("1 1 \r\n\xE9");
    std::string json = explain::jsonReport(e);
    EXPECT_NE(json.find(R"("bytes":"\r\n")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("result":"1 1\r\n")"), std::string::npos) << json;
    explain::Explanation bom = explainBytes(
        "\xEF\xBB\xBF"
        "1 1 \r\n#");
    std::string bomJson = explain::jsonReport(bom);
    EXPECT_NE(bomJson.find(R"("bytes":"\u00EF\u00BB\u00BF1")"), std::string::npos) << bomJson;
    EXPECT_NE(bomJson.find(R"("message":"Runtime error 106 at 0001:0005.\r\n")"), std::string::npos)
        << bomJson;
}

}  // namespace
