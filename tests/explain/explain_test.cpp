// figures-explain's findings on real files: the header as read, the warnings, the walk and the
// outcome, and the JSON's byte escapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "explain/explanation.h"
#include "explain/reports.h"
#include "platform/system_services.h"
#include "run/program_run.h"
#include "support/fake_file_system.h"
#include "support/fake_run.h"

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
        {"CR LF across two reads", "1 1 " + std::string(123, ' ') + "\r\n#", {}},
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

// A long file is kept only in part: each count, the start of the line skip, the cells and what
// follows them are shown from the bytes kept, and the rest is counted.
TEST_F(Explain, LongFilesAreShownFromWhatIsKept) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;  // each must be in the text report
    };
    const std::string spaces(100000, ' ');
    const std::string lineFeeds(10000, '\n');
    const Case cases[] = {
        {"count far from the start",
         lineFeeds + "1 1 \r\n#",
         {"  rows: \"1\" at offset 10000, 1\n", "  columns: \"1\" at offset 10002, 1\n",
          "  thrown away after the second count: SP at offset 10003\n",
          "  cells start at offset 10006\n"}},
        {"long header line",
         "1 2 " + spaces + "\r\n# tail",
         {"  line skip: took 100002 bytes (SP SP SP SP SP SP SP SP SP SP SP SP SP SP SP SP SP SP "
          "SP SP SP SP SP SP ... (99978 more)) at offsets 4 to 100005, ended at CR LF\n",
          "  cells start at offset 100006\n",
          "  data-left-over: 4 bytes follow the picture's last cell (\"tail\" from offset "
          "100008)"}},
        {"bare line feed far into the header line",
         "1 1 " + spaces + "\n#\r\n#",
         {"  bare-line-feed: the header line ends with a bare LF (offset 100004), and a line skip "
          "ends only at a CR: it took 100004 bytes, on to the next CR, at offset 100007"}},
        {"cells after a long header line",
         "2 2 " + spaces + "\r\n\r# ##",
         {"  line-end-in-picture: 1 picture cells are line-end bytes (CR or LF), the first at "
          "row 1, column 1 (offset 100006)",
          "   1  ##\n   2  .#\n"}},
    };
    for (const Case& c : cases) {
        std::string text = explain::textReport(explainBytes(c.bytes), false);
        for (const std::string& line : c.lines) {
            EXPECT_NE(text.find(line), std::string::npos) << c.name << ": " << line << "\n" << text;
        }
    }
}

TEST_F(Explain, JsonListsALongSkipInPart) {
    explain::Explanation e = explainBytes("1 1 " + std::string(1000, '\0') + "\r\n#");
    std::string json = explain::jsonReport(e);
    std::string listed;
    for (int i = 0; i < 256; ++i) listed += "\\u0000";
    EXPECT_NE(json.find(R"("skip":{"offset":4,"bytes":")" + listed + R"(","bytesLeftOut":746,)"),
              std::string::npos)
        << json;
    // A short skip is listed whole, with no count of bytes left out.
    std::string whole = explain::jsonReport(explainBytes("1 1 \r\n#"));
    EXPECT_NE(whole.find(R"("skip":{"offset":4,"bytes":"\r\n","end":"CR LF"})"), std::string::npos)
        << whole;
}

// The size of the picture comes from the file services, never from the disk: a picture of the
// fakes beside a longer file of the same name has nothing left over, and a device has no size.
TEST_F(Explain, SizeComesFromTheServices) {
    std::ofstream(folder_ / "test.dat", std::ios::binary) << "1 1 \r\n#####";
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    support::FakeFileSystem fakes;
    fakes.files["test.dat"].bytes = "1 1 \r\n#";
    explain::Explanation plain = explain::explainPicture("test.dat", fakes.services());
    fakes.files["test.dat"].isDevice = true;
    explain::Explanation device = explain::explainPicture("test.dat", fakes.services());
    std::filesystem::current_path(before);

    EXPECT_EQ(plain.bytes.fileSize, std::optional<explain::Offset>(7));
    EXPECT_EQ(kinds(plain), std::set<std::string>{});
    EXPECT_NE(explain::textReport(plain, false).find("Picture file: test.dat (7 bytes)\n"),
              std::string::npos);
    EXPECT_FALSE(device.bytes.fileSize);
    EXPECT_NE(explain::textReport(device, false).find("Picture file: test.dat\n"),
              std::string::npos);
}

// The file services of the system, with the picture file growing by a byte when its handle is
// given back: after the run, where a second reading of the file would find more.
struct GrowingAtRelease {
    std::string path;
    platform::FileServices services;

    explicit GrowingAtRelease(std::string file) : path(std::move(file)) {
        services = platform::systemFileServices();
        services.context = this;
        services.release = [](void* context, platform::Handle handle) {
            std::ofstream(static_cast<GrowingAtRelease*>(context)->path,
                          std::ios::binary | std::ios::app)
                << '2';
            const platform::FileServices& system = platform::systemFileServices();
            return system.release(system.context, handle);
        };
    }
};

// The explanation is the run's, whatever the picture does while it is read: nothing is read
// again, and nothing can abort.
TEST_F(Explain, PictureChangingWhileExplainedGivesTheRunsOutcome) {
    std::string path = (folder_ / "p.dat").string();
    std::ofstream(path, std::ios::binary) << "1 1";
    GrowingAtRelease growing(path);
    explain::Explanation e = explain::explainPicture(path, growing.services);
    EXPECT_EQ(e.outcome.status, 0);
    ASSERT_TRUE(e.outcome.result);
    EXPECT_EQ(std::string(e.outcome.result->begin(), e.outcome.result->end()), "1 1\r\n");
    ASSERT_TRUE(e.header.columns);
    EXPECT_EQ(e.header.columns->value, 1);
    EXPECT_EQ(e.summary.positiveCount, 1);

    // Growing at every read, the fakes give the run and its explanation the same picture.
    auto growAtEachRead = [](support::FakeFileSystem& fakes, const char* name) {
        fakes.files[name].bytes = "2 2 ";
        fakes.readChunk = 3;
        fakes.beforeCall = [&fakes, name](support::FileCall call) {
            if (call == support::FileCall::READ_SOME)
                fakes.files[name].bytes += "\r\n# "[fakes.calls(call) % 4];
        };
    };
    support::FakeFileSystem runFiles;
    growAtEachRead(runFiles, program::PICTURE_NAME);
    program::RunState run{};
    support::FakeProcess process;
    support::ProcessEnd end = support::runWholeProgram(run, process, runFiles.services()).process;
    support::FakeFileSystem explainFiles;
    growAtEachRead(explainFiles, "picture");
    explain::Explanation changing = explain::explainPicture("picture", explainFiles.services());
    EXPECT_EQ(changing.outcome.status, end.status);
    ASSERT_TRUE(changing.outcome.result);
    EXPECT_EQ(std::string(changing.outcome.result->begin(), changing.outcome.result->end()),
              runFiles.contents(program::RESULT_NAME));
}

}  // namespace
