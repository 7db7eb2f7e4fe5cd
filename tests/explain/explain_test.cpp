// figures-explain's findings on real files: the header as read, the warnings, the walk and the
// outcome, and the JSON's byte escapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "explain/explanation.h"
#include "explain/picture_fix.h"
#include "explain/reports.h"
#include "platform/system_services.h"
#include "run/program_run.h"
#include "support/fake_run.h"
#include "support/fake_system.h"

namespace {

// The system's file services over the current folder, for the real files of a test.
const platform::FileServices& systemFiles() {
    static platform::SystemFiles record;
    static const platform::FileServices services = platform::systemFileServices(record);
    return services;
}

class Explain : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own name is part of the folder's name, which keeps two tests of one program
        // out of each other's files.
        folder_ = std::filesystem::temp_directory_path() /
                  ("figures-explain-test-" +
                   std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    // Runs also when an ASSERT has left the test early, and takes whatever the test put there,
    // such as the subfolder used for the folder warning.
    void TearDown() override { std::filesystem::remove_all(folder_); }

    explain::Explanation explainBytes(const std::string& bytes) {
        std::string path = (folder_ / "test.dat").string();
        std::ofstream(path, std::ios::binary) << bytes;
        return explain::explainPicture(path, systemFiles());
    }

    std::filesystem::path folder_;
};

std::set<std::string> kinds(const explain::Explanation& explanation) {
    std::set<std::string> found;
    for (const explain::Warning& warning : explanation.warnings) found.insert(warning.name());
    return found;
}

std::string textOf(const explain::Explanation& explanation, const std::string& kind) {
    for (const explain::Warning& warning : explanation.warnings) {
        if (warning.name() == kind) return warning.text;
    }
    return "";
}

// A case passes when the kinds found are exactly those expected: an extra warning fails it as
// surely as an absent one. For a clean picture both the set and the phrase are empty.
struct WarningCase {
    const char* name;
    std::string bytes;
    // The full set for these bytes. Some mistakes bring others with them: UTF-16 little-endian
    // without a mark also puts NULs into cells and leaves bytes over, so three kinds are listed.
    std::set<std::string> expected;
    // Must stand in the text of one of the warnings: the bytes and offsets it names.
    const char* names;
};

// One small picture per warning, and the boundaries around each: 60 and 61, 0 and 65536, both
// byte orders of UTF-16, the offsets named.
TEST_F(Explain, EachLikelyMistakeIsWarnedOf) {
    using namespace std::string_literals;
    const WarningCase cases[] = {
        {"clean", "2 3 \r\n## # #", {}, ""},
        {"CR LF across two reads", "1 1 " + std::string(123, ' ') + "\r\n#", {}, ""},
        {"60 rows", "60 1 \r\n" + std::string(60, '#'), {}, ""},
        {"61 rows", "61 1 \r\n#", {"count-too-large"}, "61 rows at offset 0"},
        {"60 columns", "1 60 \r\n" + std::string(60, '#'), {}, ""},
        {"61 columns",
         "1 61 \r\n" + std::string(61, '#'),
         {"count-too-large"},
         "61 columns at offset 2"},
        {"65537 keeps 1", "65537 2 \r\n##", {}, ""},
        // The header advised is written with the counts themselves from 1 to 60, and with a
        // word for one outside them.
        {"60 rows, a bare LF after the counts",
         "60 1\n" + std::string(60, '#'),
         {"bare-line-feed", "no-byte-after-count"},
         "here the header is \"60\" SP \"1\" SP CR LF"},
        {"60 columns, a bare LF after the counts",
         "1 60\n" + std::string(60, '#'),
         {"bare-line-feed", "no-byte-after-count"},
         "here the header is \"1\" SP \"60\" SP CR LF"},
        {"0 rows, a bare LF after the counts",
         "0 1\n",
         {"zero-count", "bare-line-feed", "no-byte-after-count"},
         "here the header is ROWS SP \"1\" SP CR LF"},
        {"0 columns, a bare LF after the counts",
         "1 0\n",
         {"zero-count", "bare-line-feed", "no-byte-after-count"},
         "here the header is \"1\" SP COLUMNS SP CR LF"},
        // One count only: the picture's first line tells the columns.
        {"one count, a first line of 60",
         "2\r\n" + std::string(60, '#') + "\r\n" + std::string(60, '#'),
         {"missing-count", "line-end-in-picture"},
         "here the header is \"2\" SP \"60\" SP CR LF"},
        {"one count, a first line of 61",
         "2\r\n" + std::string(61, '#') + "\r\n" + std::string(61, '#'),
         {"missing-count"},
         "here the header is \"2\" SP COLUMNS SP CR LF"},
        {"one count, a first line of 1",
         "2\r\n#\r\n#",
         {"missing-count", "line-end-in-picture"},
         "here the header is \"2\" SP \"1\" SP CR LF"},
        {"one count, an empty first line",
         "2\r\n\r\n##",
         {"missing-count", "line-end-in-picture"},
         "here the header is \"2\" SP COLUMNS SP CR LF"},
        {"0 rows", "0 5 \r\n", {"zero-count"}, "0 rows (\"0\" at offset 0)"},
        {"65536 columns",
         "1 65536 \r\n",
         {"zero-count"},
         "0 columns (\"65536\" at offset 2, whose low 16 bits are 0)"},
        {"bare LF after the counts",
         "2 5\n##  #\n    #\n",
         {"bare-line-feed", "no-byte-after-count", "line-end-in-picture"},
         "bare LF (offset 3)"},
        {"bare LF after the discarded byte",
         "2 5 \n##  #    #",
         {"bare-line-feed"},
         "bare LF (offset 4)"},
        {"no byte after the second count",
         "1 3\r\n# #\r\n###",
         {"no-byte-after-count", "data-left-over"},
         "its CR (offset 3)"},
        {"line ends in the picture, which push cells out",
         "2 2 \r\n##\r\n##",
         {"line-end-in-picture"},
         "row 2, column 1 (offset 8)"},
        {"one bare LF in the picture, which pushes a cell out",
         "2 2 \r\n##\n##",
         {"line-end-in-picture"},
         "1 cell of the picture is a line-end byte (CR or LF), the first at row 2, column 1 "
         "(offset 8)"},
        {"line ends in the picture, cells short",
         "3 3 \r\n # \r\n#",
         {"line-end-in-picture"},
         "the bytes left are then 4 of the 9 cells: add the missing 5 at the end"},
        {"tab as a cell", "1 3 \r\n#\t#", {"control-cell"}, "TAB at row 1, column 2"},
        {"dots for empty cells",
         "3 3 \r\n.#.###.#.",
         {"printable-empty-cell"},
         "from offset 6 become SP \"#\" SP \"###\" SP \"#\" SP"},
        {"one printable byte is no mistake", "2 2 \r\n####", {}, ""},
        {"one count only",
         "3\r\n # \r\n###\r\n # ",
         {"missing-count", "line-end-in-picture"},
         "takes \"#\" at offset 4 as the column count"},
        {"a third count", "1 2 9\r\n##", {"extra-count"}, "\"9\" at offset 4"},
        {"data short", "2 2 \r\n#", {"data-short"}, "after 1 of the 4 cells (at offset 7)"},
        {"data left over",
         "1 2 \r\n## #",
         {"data-left-over"},
         "2 bytes follow the picture's last cell (SP \"#\" at offsets 8 to 9"},
        {"one byte left over",
         "1 2 \r\n###",
         {"data-left-over"},
         "1 byte follows the picture's last cell (\"#\" at offset 8)"},
        {"line end after the last cell",
         "1 2 \r\n##\r\n",
         {"trailing-line-end"},
         "CR LF at offsets 8 to 9"},
        {"UTF-8 byte-order mark",
         "\xEF\xBB\xBF"
         "1 1 \r\n#",
         {"byte-order-mark"},
         "offsets 0 to 2"},
        {"UTF-16 little-endian mark",
         "\xFF\xFE"
         "1\0 \0"
         "1\0"s,
         {"utf-16"},
         "0xFF 0xFE at offsets 0 to 1"},
        {"UTF-16 big-endian mark",
         "\xFE\xFF"
         "\0"
         "1\0 \0"
         "1"s,
         {"utf-16"},
         "0xFE 0xFF at offsets 0 to 1"},
        {"UTF-16 little-endian",
         "1\0 \0"
         "1\0 \0\r\0\n\0"s,
         {"utf-16", "control-cell", "data-left-over"},
         "\"1\" NUL SP NUL at offsets 0 to 3"},
        {"UTF-16 big-endian",
         "\0"
         "1\0 \0"
         "1\0 \0\r\0\n"s,
         {"utf-16", "control-cell", "trailing-line-end"},
         "NUL \"1\" NUL SP at offsets 0 to 3"},
        // Cells drawn with characters of several bytes, which the run reads as several cells.
        {"block characters",
         "2 5 \r\n\xE2\x96\x88\xE2\x96\x88  \xE2\x96\x88    \xE2\x96\x88",
         {"utf-8-cell"},
         "4 cells after the header are drawn with multi-byte UTF-8 characters (the first U+2588 "
         "(0xE2 0x96 0x88) at offset 6)"},
        {"one character of two bytes, which pushes a space out",
         "1 3 \r\n\xC2\xA4# ",
         {"utf-8-cell"},
         "1 cell after the header is drawn with multi-byte UTF-8 characters (the first U+00A4 "
         "(0xC2 0xA4) at offset 6)"},
        {"squares and middle dots",
         "2 5 \r\n\xE2\x96\xA0\xE2\x96\xA0\xC2\xB7\xC2\xB7\xE2\x96\xA0\xC2\xB7\xC2\xB7\xC2"
         "\xB7\xC2\xB7\xE2\x96\xA0",
         {"utf-8-cell", "printable-empty-cell"},
         "drawn with U+00B7 (0xC2 0xB7), which stands for the empty ones"},
        // A tab told as indentation or as a cell by the counts.
        {"a tab in front of the cells",
         "2 5 \r\n\t##  #    #",
         {"tab-indent"},
         "1 tab in front of the cells (the first at offset 6)"},
        {"a tab in front of each row",
         "2 5 \r\n\t##  #\r\n\t    #",
         {"tab-indent", "line-end-in-picture"},
         "2 tabs in front of the cells"},
        {"a tab for the first cell", "1 3 \r\n\t##", {"control-cell"}, "TAB at row 1, column 1"},
        // A byte-order mark stops the run, and hides nothing else.
        {"a byte-order mark and no byte after the counts",
         "\xEF\xBB\xBF"
         "2 5\r\n##  #    #",
         {"byte-order-mark", "no-byte-after-count"},
         "the header's line end follows the second count directly (offset 6)"},
        // Line ends after the last cell are a note, however the reads fell and however many.
        {"cells to offset 128, then CR LF",
         "10 12 \r\n" + std::string(120, '#') + "\r\n",
         {"trailing-line-end"},
         "CR LF at offsets 128 to 129"},
        {"cells to offset 129, then CR LF",
         "11 11 \r\n" + std::string(121, '#') + "\r\n",
         {"trailing-line-end"},
         "CR LF at offsets 129 to 130"},
        {"57 CR LF after the last cell",
         "1 1 \r\n#" +
             [] {
                 std::string pairs;
                 for (int i = 0; i < 57; ++i) pairs += "\r\n";
                 return pairs;
             }(),
         {"trailing-line-end"},
         "the file ends with CR LF CR LF"},
        {"a line end past the look",
         "1 1 \r\n#" + std::string(explain::PAST_CELLS_LOOKED + 10, '\n'),
         {"trailing-line-end"},
         "(1048552 more) at offsets 7 to 1048582, 1048576 bytes past the last cell, where it stops "
         "looking"},
        {"a byte left over past many line ends",
         "1 1 \r\n#" + std::string(5000, '\n') + "#",
         {"data-left-over"},
         "5001 bytes follow the picture's last cell"},
        // A SUB in the header, as the reader takes it.
        {"a SUB before the counts",
         "\x1A"
         "2 5 \r\n##  #    #",
         {"sub-in-header"},
         "at offset 0 stands in the header, and the reader stops in front of a SUB: both counts "
         "read as 0"},
        {"a SUB between the counts",
         "2\x1A"
         "5 \r\n##  #    #",
         {"sub-in-header"},
         "the column count reads as 0"},
        {"a SUB after the byte discarded",
         "2 5 \x1A\r\n##  #    #",
         {"sub-in-header"},
         "the line skip stops in front of it"},
        {"a SUB as the byte discarded", "2 5\x1A\r\n##  #    #", {}, ""},
        {"a SUB after the last cell",
         "2 5 \r\n##  #    #\x1A",
         {"data-left-over"},
         "a SUB (byte 26) is the end-of-file mark some editors add"},
        // A count beyond the numbers the reader takes.
        {"a count of 2^32 + 1",
         "4294967297 2",
         {"count-overflow"},
         "the row count \"4294967297\" at offsets 0 to 9 is too large to be a number"},
        {"nine hexadecimal digits",
         "1 $100000000",
         {"count-overflow"},
         "the column count \"$100000000\" at offsets 2 to 11"},
        {"a count that is no number", "3x 3 \r\n###", {}, ""},
    };
    for (const WarningCase& c : cases) {
        explain::Explanation e = explainBytes(c.bytes);
        EXPECT_EQ(kinds(e), c.expected) << c.name;
        // The gathering for the warnings alone, as figures-batch's runs carry it, finds the same.
        explain::Explanation alone =
            explain::warningsOf(explain::Bytes(c.bytes.begin(), c.bytes.end()));
        ASSERT_EQ(alone.warnings.size(), e.warnings.size()) << c.name;
        for (std::size_t i = 0; i < e.warnings.size(); ++i) {
            EXPECT_EQ(alone.warnings[i].text, e.warnings[i].text) << c.name;
        }
        // Only the line end after the last cell is harmless.
        for (const explain::Warning& w : e.warnings) {
            EXPECT_EQ(w.severity(), w.name() == std::string("trailing-line-end")
                                        ? explain::Severity::NOTE
                                        : explain::Severity::MISTAKE)
                << c.name << ": " << w.name();
        }
        if (!c.expected.empty()) {
            // Some warning names these bytes and offsets.
            bool named =
                std::any_of(e.warnings.begin(), e.warnings.end(), [&c](const explain::Warning& w) {
                    return w.text.find(c.names) != std::string::npos;
                });
            EXPECT_TRUE(named) << c.name << ": " << explain::textReport(e, false);
        }
    }
    std::filesystem::create_directories(folder_ / "folder");
    explain::Explanation folder = explain::explainPicture(
        (folder_ / "folder").string(), systemFiles(), explain::hostedProcess(), true);
    EXPECT_EQ(kinds(folder), std::set<std::string>{"picture-is-folder"});
    EXPECT_NE(textOf(folder, "picture-is-folder").find("is a folder"), std::string::npos);
}

struct FixCase {
    std::string bytes;
    const char* kind;   // a warning it gives
    const char* fix;    // what that warning tells to write
    std::string fixed;  // that advice followed
    const char* result;
    std::optional<std::string> mended;  // what --fix writes: the corrected picture, if any
};

// Each warning's advice, followed once, gives a file that warns of nothing, not even a note, and
// gives what the picture meant: also where the mistake hides a second one (a row short of its
// last space, a line end after the last row). The fix mends all of a picture's mistakes at once
// and keeps a note as it is, or offers none where what was meant is unknown.
TEST_F(Explain, EachWarningsFixGivesTheIntendedPicture) {
    using namespace std::string_literals;
    const FixCase cases[] = {
        {"3 3 \r\n.#.###.#.", "printable-empty-cell", "become SP \"#\" SP \"###\" SP \"#\" SP",
         "3 3 \r\n # ### # ", "3 2\r\n", "3 3 \r\n # ### # "},
        {"3\r\n # \r\n###\r\n # ", "missing-count", "\"3\" SP \"3\" SP CR LF", "3 3 \r\n # ### # ",
         "3 2\r\n", "3 3 \r\n # ### # "},
        {"1 2 9\r\n##", "extra-count", R"("1" SP "2" SP CR LF)", "1 2 \r\n##", "1 1\r\n",
         "1 2 \r\n##"},
        {"2 5\n##  #\n    #\n", "bare-line-feed", "\"2\" SP \"5\" SP CR LF", "2 5 \r\n##  #    #",
         "2 1\r\n", "2 5 \r\n##  #    #\n"},
        {"2 5\r\n##  #\r\n    #\r\n", "no-byte-after-count", "\"2\" SP \"5\" SP CR LF",
         "2 5 \r\n##  #    #", "2 1\r\n", "2 5 \r\n##  #    #\r\n"},
        {"2 5 \r\n##  #\r\n    #", "line-end-in-picture",
         "leave out every line end after the header's CR LF", "2 5 \r\n##  #    #", "2 1\r\n",
         "2 5 \r\n##  #    #"},
        {"3 3 \r\n # ### #\r\n", "line-end-in-picture",
         "the last line's too; the bytes left are then 8 of the 9 cells: add the missing 1 at the "
         "end",
         "3 3 \r\n # ### # ", "3 2\r\n", std::nullopt},
        {"3 3 \r\n # \r\n###\r\n #\r\n", "line-end-in-picture",
         "the last line's too; make each row 3 bytes: row 3 (offset 16) has 2, so add 1 space at "
         "its end",
         "3 3 \r\n # ### # ", "3 2\r\n", "3 3 \r\n # ### # \r\n"},
        {"3 3 \r\n # \r\n###\r\n # \r\n", "line-end-in-picture", "the last line's too, so that",
         "3 3 \r\n # ### # ", "3 2\r\n", "3 3 \r\n # ### # \r\n"},
        {"3 3\n # \n###\n #\n", "bare-line-feed",
         "with no line end between rows or after the last; here the header is \"3\" SP \"3\" SP "
         "CR LF; make each row 3 bytes: row 3 (offset 12) has 2, so add 1 space at its end",
         "3 3 \r\n # ### # ", "3 2\r\n", "3 3 \r\n # ### # \n"},
        {"3 3\n.#.\n###\n.#.\n", "bare-line-feed",
         "\"3\" SP \"3\" SP CR LF; and if \".\" means an empty cell, write a space in its place",
         "3 3 \r\n # ### # ", "3 2\r\n", "3 3 \r\n # ### # \n"},
        {"3 3\r\n.#.\r\n###\r\n.#.\r\n", "no-byte-after-count",
         "\"3\" SP \"3\" SP CR LF; and if \".\" means an empty cell, write a space in its place",
         "3 3 \r\n # ### # ", "3 2\r\n", "3 3 \r\n # ### # \r\n"},
        {"3 3\r\n # \r\n###\r\n #\r\n", "no-byte-after-count",
         "\"3\" SP \"3\" SP CR LF; make each row 3 bytes: row 3 (offset 15) has 2",
         "3 3 \r\n # ### # ", "3 2\r\n", "3 3 \r\n # ### # \r\n"},
        {"1 3 \r\n#\t#", "control-cell", "write a space for each empty cell", "1 3 \r\n# #",
         "1 1\r\n", "1 3 \r\n# #"},
        {"2 2 \r\n#", "data-short", "add the missing cells, a space for each empty one",
         "2 2 \r\n#   ", "1 1\r\n", std::nullopt},
        {"1 2 \r\n## #", "data-left-over", "make the counts the picture's rows and columns",
         "1 4 \r\n## #", "1 1\r\n", std::nullopt},
        {"1 2 \r\n##\r\n", "trailing-line-end", "delete it", "1 2 \r\n##", "1 1\r\n",
         "1 2 \r\n##\r\n"},
        {"61 1 \r\n#", "count-too-large", "give at most 60", "1 1 \r\n#", "1 1\r\n", std::nullopt},
        {"0 5 \r\n", "zero-count", "give the picture's row and column counts", "1 5 \r\n#####",
         "1 1\r\n", std::nullopt},
        {"\xEF\xBB\xBF"
         "1 1 \r\n#",
         "byte-order-mark", "without a byte-order mark", "1 1 \r\n#", "1 1\r\n", "1 1 \r\n#"},
        {"\xFF\xFE"
         "1\0 \0"
         "1\0 \0\r\0\n\0#\0"s,
         "utf-16", "save the file as plain ASCII", "1 1 \r\n#", "1 1\r\n", std::nullopt},
        // A file as long as figures-explain mends, read to its end past the SUB.
        {"1 1 \r\n#\x1A" + std::string(16375, '\n') + "\x1A", "data-left-over",
         "a SUB (byte 26) is the end-of-file mark", "1 1 \r\n#", "1 1\r\n",
         "1 1 \r\n#" + std::string(16375, '\n')},
    };
    for (const FixCase& c : cases) {
        SCOPED_TRACE(explain::shownName(c.bytes));
        explain::Explanation wrong = explainBytes(c.bytes);
        EXPECT_EQ(kinds(wrong).count(c.kind), 1U) << explain::textReport(wrong, false);
        EXPECT_NE(textOf(wrong, c.kind).find(c.fix), std::string::npos)
            << c.kind << ": " << textOf(wrong, c.kind);
        explain::Explanation fixed = explainBytes(c.fixed);
        EXPECT_TRUE(fixed.warnings.empty())
            << c.kind << ": " << (fixed.warnings.empty() ? "" : fixed.warnings[0].text);
        ASSERT_TRUE(fixed.outcome.result) << c.kind;
        EXPECT_EQ(std::string(fixed.outcome.result->begin(), fixed.outcome.result->end()), c.result)
            << c.kind;
        std::optional<explain::Bytes> mended = explain::pictureToWrite(wrong);
        if (!c.mended) {
            EXPECT_FALSE(mended) << c.kind;
            EXPECT_EQ(wrong.fix.state, explain::FixState::NONE) << c.kind;
            EXPECT_FALSE(wrong.fix.words.empty()) << c.kind;
        } else {
            ASSERT_TRUE(mended) << c.kind << ": " << wrong.fix.words;
            EXPECT_EQ(std::string(mended->begin(), mended->end()), *c.mended) << c.kind;
        }
    }
}

struct RefusedCase {
    std::string bytes;
    const char* why;  // how the words of the fix refused end
};

// Where no fix is offered, the words tell why: also where the picture as meant, written out,
// would still give a mistake of its own.
TEST_F(Explain, AFixRefusedTellsWhy) {
    using namespace std::string_literals;
    const RefusedCase cases[] = {
        {"\xFF\xFE"
         "1\0 \0"
         "1\0 \0\r\0\n\0#\0"s,
         "UTF-16 text is not mended: save the file as plain ASCII first"},
        // Five characters two cells each: as meant, no two are most of the cells; written with
        // "#" for each character of several bytes, "." is.
        {"2 5 \r\n..xx\xE2\x96\x88\xE2\x96\x88\xE2\x96\x93\xE2\x96\x93\xE2\x96\xA0\xE2\x96\xA0",
         "the picture as meant would still give printable-empty-cell"},
        // Its mistakes alone, not the note of the line end kept after the last cell.
        {"2 5 \r\n..xx\xE2\x96\x88\xE2\x96\x88\xE2\x96\x93\xE2\x96\x93\xE2\x96\xA0\xE2\x96\xA0\r\n",
         "the picture as meant would still give printable-empty-cell"},
        {"1 1 \r\n#\x1A" + std::string(16376, '\n') + "\x1A",
         "the file holds 16385 bytes, more than the 16384 that figures-explain mends"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(explain::shownName(c.bytes));
        explain::Explanation wrong = explainBytes(c.bytes);
        EXPECT_EQ(wrong.fix.state, explain::FixState::NONE);
        const std::string& words = wrong.fix.words;
        std::string why = c.why;
        EXPECT_EQ(words.substr(words.size() - std::min(words.size(), why.size())), why) << words;
        EXPECT_FALSE(explain::pictureToWrite(wrong));
    }
}

struct UnmendedCase {
    std::string bytes;
    std::optional<std::string> written;  // what --fix writes, if anything
};

// A picture with nothing to mend is written as it is; from a file too long to keep whole, as far
// as its last cell, and only where every byte up to there was kept.
TEST_F(Explain, APictureWithNothingToMendIsWrittenAsItIs) {
    const UnmendedCase cases[] = {
        {"1 2 \r\n##\r\n", "1 2 \r\n##\r\n"},
        {"1 1 \r\n#" + std::string(20000, '\n'), "1 1 \r\n#"},
        {"1 1 " + std::string(20000, ' ') + "\r\n#", std::nullopt},
    };
    // Where none is written, the words say why, as --fix - tells them.
    const std::string unkept = "1 1 " + std::string(20000, ' ') + "\r\n#";
    EXPECT_EQ(explain::unwrittenWhy(explainBytes(unkept)),
              "the picture has no mistake to mend, but its bytes up to the last cell were not "
              "all kept to write it as it is: the file holds 20007 bytes, more than the 16384 "
              "that figures-explain mends");
    for (const UnmendedCase& c : cases) {
        SCOPED_TRACE(explain::shownName(c.bytes.substr(0, 40)));
        explain::Explanation picture = explainBytes(c.bytes);
        EXPECT_FALSE(picture.hasMistake());
        EXPECT_EQ(picture.fix.state, explain::FixState::NOT_NEEDED);
        std::optional<explain::Bytes> written = explain::pictureToWrite(picture);
        ASSERT_EQ(written.has_value(), c.written.has_value());
        if (written) {
            EXPECT_EQ(std::string(written->begin(), written->end()), *c.written);
        }
    }
}

// Checks the header step by step with offsets counted from the start of the file, where each end
// is one past the last byte. In "65537 2 \r\n##" the first count fills offsets 0 to 4, so it ends
// at 5, and the second is the byte at 6. The byte at 7 is discarded, the skip starts at 8 and
// takes CR and LF, and the cells start at 10.
TEST_F(Explain, HeaderShowsWhatEachStepTook) {
    // "65537" keeps its low 16 bits; the byte after "2" is a space; the skip takes CR LF.
    explain::Explanation e = explainBytes("65537 2 \r\n##");
    const explain::HeaderRead& h = e.header;
    ASSERT_TRUE(h.rows && h.columns && h.discardedAt);
    EXPECT_EQ(h.rows->start, 0u);
    EXPECT_EQ(h.rows->end, 5u);
    EXPECT_EQ(h.rows->value, 65537);
    // The value as written and the value kept are separate fields: 65537 is 65536 + 1, so the low
    // 16 bits hold 1, and the picture has one row.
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
    // All three have "ab" at offsets 4 and 5, so what stops the skip is at offset 6. A CR is taken
    // even with no LF after it, which puts the cells at 7. The 0x1A is not taken, so the cells
    // start on it at 6. With no more data the start is 6 as well, the length of the file.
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

// Each figure as "first cell, remembered direction, size = up steps + restarts, cells taken:
// moves", in the names the text and the JSON use.
std::string walkOf(const explain::Explanation& e) {
    std::string out;
    for (const explain::FigureTrace& f : e.figures) {
        if (!out.empty()) out += " | ";
        out += std::to_string(f.row) + "," + std::to_string(f.column) + " " +
               explain::stepName(f.lastStep) + " " + std::to_string(f.size) + "=" +
               std::to_string(f.upSteps) + "u" + std::to_string(f.restarts) + "r " +
               std::to_string(f.cells.size()) + "c:";
        for (const explain::Step& step : f.steps) {
            out += std::string(" ") + explain::moveName(step.move) + ">" +
                   std::to_string(step.row) + "," + std::to_string(step.column);
        }
    }
    return out;
}

// The picture is a plain C string here, so a case can't contain a NUL byte: the file would end
// before it.
struct WalkCase {
    const char* name;
    const char* bytes;
    const char* walk;
};

// The remembered direction passes from one figure to the next. In the T the first walk ends going
// down, so the figure at 1,3 starts with "down", while the first figure of each picture starts
// with "none". A restart onto the first cell itself counts too: the horizontal bar has no step up,
// yet its size is 2 because its walk opens with "restart>1,1".
TEST_F(Explain, WalkIsToldFigureByFigure) {
    const WalkCase cases[] = {
        {"one cell", "1 1 \r\n#", "1,1 none 1=0u0r 1c:"},
        {"a vertical bar", "3 1 \r\n###", "1,1 none 1=0u0r 3c: untested>1,1 down>2,1 down>3,1"},
        {"a horizontal bar", "1 3 \r\n###", "1,1 none 2=0u1r 3c: restart>1,1 right>1,2 right>1,3"},
        {"two by two", "2 2 \r\n####",
         "1,1 none 2=1u0r 4c: untested>1,1 down>2,1 right>2,2 up>1,2"},
        {"a ring", "3 3 \r\n#### ####",
         "1,1 none 4=2u1r 8c: untested>1,1 down>2,1 down>3,1 right>3,2 right>3,3 up>2,3 up>1,3 "
         "restart>1,2"},
        {"a U", "3 3 \r\n# ## ####",
         "1,1 none 3=2u0r 7c: untested>1,1 down>2,1 down>3,1 right>3,2 right>3,3 up>2,3 up>1,3"},
        {"a T", "3 3 \r\n### #  # ",
         "1,1 none 2=0u1r 4c: restart>1,1 right>1,2 down>2,2 down>3,2 | 1,3 down 1=0u0r 1c:"},
        {"the bars", "2 5 \r\n##  #    #",
         "1,1 none 2=0u1r 2c: restart>1,1 right>1,2 | 1,5 right 1=0u0r 1c: untested>1,6 | "
         "2,5 right 1=0u0r 1c:"},
        {"a restart down onto a blank, then right", "2 4 \r\n### # ##",
         "1,1 none 2=0u1r 2c: untested>1,1 down>2,1 restart>2,1 | 1,2 down 3=0u2r 4c: "
         "restart>2,2 right>2,3 right>2,4 restart>1,3"},
    };
    // Moves and cells need not agree in number, since a move may lead to a cell that isn't filled
    // or is already taken. In the last case the second figure starts at 1,2 and its restart goes
    // down to the blank 2,2. Its four moves and its start still give 4 cells: 1,2 and 2,3 and 2,4
    // and 1,3. Together with the 2 of the first figure these are the picture's six filled cells.
    for (const WalkCase& c : cases) {
        explain::Explanation e = explainBytes(c.bytes);
        EXPECT_EQ(walkOf(e), c.walk) << c.name;
    }

    // The bars in full: the cells each walk took or marked, and the summary figure by figure.
    explain::Explanation e = explainBytes("2 5 \r\n##  #    #");
    // The picture has five columns, yet column 6 can be asked about: the second figure's walk
    // stepped there from 1,5 without testing the cell, and the mark it left is kept with that
    // figure's number. The cell is flagged as outside the picture. Figures are numbered from 1, so
    // 3 is the last one, at 2,5.
    ASSERT_TRUE(e.pictureLoaded);
    EXPECT_EQ(e.cell(1, 6).plusBy, 2);
    EXPECT_FALSE(e.cell(1, 6).inPicture);
    EXPECT_EQ(e.cell(2, 5).takenBy, 3);
    // The sizes are 2, 1 and 1, which leaves two slots for three figures. The second slot's size
    // comes back at figure 3. An assertion guards the size because the next line indexes the slot.
    ASSERT_EQ(e.slots.size(), 2u);
    EXPECT_EQ(e.slots[1].recursAt, 3);
    // These two numbers, 2 and 1, are the ones that the result line further down shows, so the
    // summary and the run's result are held to the same picture.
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
        {analysis::MOVE_WITHOUT_LOOKING, 1, 1, analysis::STEP_NONE, 1},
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

// The JSON's frames: the walk moment by moment, each with only what changed since the one
// before, and null for what the summary no longer has.
TEST_F(Explain, JsonGivesTheWalksFramesAsWhatChanged) {
    const WalkCase cases[] = {
        {"no walk", "2 x \r\n", R"("frames":[])"},
        {"no figure", "1 1 \r\n ", R"("frames":[{"kind":"summary"}])"},
        {"one cell", "1 1 \r\n#",
         R"("frames":[{"kind":"start","figure":1,"cursor":[1,1],"lastStep":"none","size":1,)"
         R"("taken":1,"takes":true},{"kind":"end"},{"kind":"summary","figure":null,)"
         R"("cursor":null,"lastStep":null,"size":null,"taken":null}])"},
        // A restart that stays, a step right, a first move onto the cell beyond the picture and
        // figures that carry the direction on.
        {"the bars", "2 5 \r\n##  #    #",
         R"("frames":[{"kind":"start","figure":1,"cursor":[1,1],"lastStep":"none","size":1,)"
         R"("taken":1,"takes":true},{"kind":"move","step":0,"move":"restart","size":2},)"
         R"({"kind":"move","step":1,"move":"right","cursor":[1,2],"lastStep":"right",)"
         R"("taken":2,"takes":true},{"kind":"end"},{"kind":"start","figure":2,)"
         R"("cursor":[1,5],"size":1,"taken":1,"takes":true},{"kind":"move","step":0,)"
         R"("move":"untested","cursor":[1,6],"marksBlank":true},{"kind":"end"},)"
         R"({"kind":"start","figure":3,"cursor":[2,5],"takes":true},{"kind":"end"},)"
         R"({"kind":"summary","figure":null,"cursor":null,"lastStep":null,"size":null,)"
         R"("taken":null}])"},
        // Steps up and a restart onto a cell it takes: the size grows with each.
        {"a ring", "3 3 \r\n#### ####",
         R"({"kind":"move","step":4,"move":"right","cursor":[3,3],"taken":5,"takes":true},)"
         R"({"kind":"move","step":5,"move":"up","cursor":[2,3],"size":2,"taken":6,"takes":true},)"
         R"({"kind":"move","step":6,"move":"up","cursor":[1,3],"size":3,"taken":7,"takes":true},)"
         R"({"kind":"move","step":7,"move":"restart","cursor":[1,2],"size":4,"taken":8,)"
         R"("takes":true},{"kind":"end"},{"kind":"summary")"},
    };
    for (const WalkCase& c : cases) {
        std::string json = explain::jsonReport(explainBytes(c.bytes));
        EXPECT_NE(json.find(c.walk), std::string::npos) << c.name << ": " << json;
    }
}

TEST_F(Explain, OutcomeIsTheRunsAndNothingIsWritten) {
    explain::Explanation missing =
        explain::explainPicture((folder_ / "none.dat").string(), systemFiles());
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

// The stop's code is told in the words and by the name of the table of codes, a system's own
// number as such; a complete run has no code.
TEST(ExplainReports, TheStopCodeIsToldFromTheTableOfCodes) {
    // Each code is checked twice, once in the words of the text report and once in the JSON object
    // with number, name and words.
    struct Case {
        std::uint16_t code;
        const char* text;
        const char* json;
    };
    const Case cases[] = {
        {6, "code 6: invalid file handle, found after opening the picture",
         R"("code":{"number":6,"name":"INVALID_HANDLE","words":"invalid file handle"})"},
        {150, "code 150: write-protected medium, found after",
         R"("code":{"number":150,"name":"WRITE_PROTECTED","words":"write-protected medium"})"},
        {152, "code 152: drive not ready, found after",
         R"("code":{"number":152,"name":"DRIVE_NOT_READY","words":"drive not ready"})"},
        {32, "code 32: the file is in use, found after",
         R"("code":{"number":32,"name":"FILE_IN_USE","words":"the file is in use"})"},
        {80, "code 80: the system's own error number, found after",
         R"("code":{"number":80,"name":null,"words":"the system's own error number"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The explanation is put together by hand, with no file and no run, so codes that are hard
        // to bring about on a real disk can be told as well. Run, status and message must agree,
        // as they would after a real stop, which is why all three are set from the same code and
        // place.
        explain::Explanation e;
        e.pictureName = "test.dat";
        e.outcome.run = {textio::RUN_STOPPED, c.code, program::AFTER_OPEN_PICTURE};
        e.outcome.status = c.code;
        e.outcome.message = textio::formatStopMessage(c.code, program::AFTER_OPEN_PICTURE).text;
        EXPECT_NE(explain::textReport(e, false).find(c.text), std::string::npos)
            << explain::textReport(e, false);
        EXPECT_NE(explain::jsonReport(e).find(c.json), std::string::npos) << explain::jsonReport(e);
    }
    // An explanation whose run is left at its default counts as complete, so the code is null in
    // the JSON instead of an object with the number 0.
    explain::Explanation complete;
    complete.pictureName = "test.dat";
    complete.outcome.result = explain::Bytes{'0', ' ', '0', '\r', '\n'};
    EXPECT_NE(explain::jsonReport(complete).find(R"("code":null)"), std::string::npos);
}

// A long file is kept only in part: each count, the start of the line skip, the cells and what
// follows them are shown from the bytes kept, and the rest is counted.
TEST_F(Explain, LongFilesAreShownFromWhatIsKept) {
    // Each line given must stand in the report as it is, often with its line feed, so that a
    // number can't pass as the beginning of a longer one.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;  // each must be in the text report
    };
    const std::string spaces(100000, ' ');
    const std::string lineFeeds(10000, '\n');
    // The offsets follow from the lengths. 10000 line feeds come before the first count, so it is
    // at 10000, the second at 10002, and the cells at 10006 after a space, CR and LF. In the long
    // header line the skip starts at 4 and takes 100000 spaces and CR LF, 100002 bytes. The report
    // names 24 of them and counts the other 99978. In the last case a CR is the first cell: it
    // counts as filled and is drawn as #, while the space in row 2 is drawn as a dot.
    const Case cases[] = {
        {"count far from the start",
         lineFeeds + "1 1 \r\n#",
         {"  row count: \"1\" at offset 10000, 1\n", "  column count: \"1\" at offset 10002, 1\n",
          "  discarded after the second count: SP at offset 10003\n",
          "  cells start at offset 10006\n"}},
        {"long header line",
         "1 2 " + spaces + "\r\n# tail",
         {"  line skip: took 100002 bytes (SP SP SP SP SP SP SP SP SP SP SP SP SP SP SP SP SP SP "
          "SP SP SP SP SP SP ... (99978 more)) at offsets 4 to 100005, ended at CR LF\n",
          "  cells start at offset 100006\n",
          "  data-left-over (mistake): 4 bytes follow the picture's last cell (\"tail\" at offsets "
          "100008 "
          "to 100011)"}},
        {"bare line feed far into the header line",
         "1 1 " + spaces + "\n#\r\n#",
         {"  bare-line-feed (mistake): the header line ends with a bare LF (offset 100004), and a "
          "line skip "
          "ends only at a CR: it took 100004 bytes, on to the next CR, at offset 100007"}},
        {"cells after a long header line",
         "2 2 " + spaces + "\r\n\r# ##",
         {"  line-end-in-picture (mistake): 1 cell of the picture is a line-end byte (CR or LF), "
          "the first "
          "at row 1, column 1 (offset 100006)",
          "   1  ##\n   2  .#\n"}},
    };
    for (const Case& c : cases) {
        std::string text = explain::textReport(explainBytes(c.bytes), false);
        for (const std::string& line : c.lines) {
            EXPECT_NE(text.find(line), std::string::npos) << c.name << ": " << line << "\n" << text;
        }
    }
}

// The skip takes 1000 NULs and CR LF, 1002 bytes in all. The JSON lists the first 256 and gives
// the remaining 746 as a number. NULs are used because each becomes a six-character escape, which
// shows that the limit counts bytes of the picture and not characters of the JSON.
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
    support::FakeSystem fakes;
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
// given back: after the run, where a second reading of the file would find more. The system's
// own context stays, since its calls need it; the growing file is known to the hook alone.
struct GrowingAtRelease {
    // The hook is a lambda without captures, so it can't carry a path of its own and finds it
    // here. The path is shared by all objects of this type: building a second one would turn the
    // hook of the first to the new file.
    static inline std::string path;
    platform::FileServices services;

    explicit GrowingAtRelease(std::string file) {
        path = std::move(file);
        services = systemFiles();
        services.release = [](void* context, platform::Handle handle) {
            std::ofstream(path, std::ios::binary | std::ios::app) << '2';
            return systemFiles().release(context, handle);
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
    auto growAtEachRead = [](support::FakeSystem& fakes, const char* name) {
        fakes.files[name].bytes = "2 2 ";
        fakes.readChunk = 3;
        fakes.beforeCall = [&fakes, name](support::FileCall call) {
            if (call == support::FileCall::READ_SOME)
                fakes.files[name].bytes += "\r\n# "[fakes.calls(call) % 4];
        };
    };
    support::FakeSystem runFiles;
    growAtEachRead(runFiles, program::PICTURE_NAME);
    program::RunState run{};
    support::FakeProcess process;
    support::ProcessEnd end = support::runWholeProgram(run, process, runFiles.services()).process;
    support::FakeSystem explainFiles;
    growAtEachRead(explainFiles, "picture");
    explain::Explanation changing = explain::explainPicture("picture", explainFiles.services());
    EXPECT_EQ(changing.outcome.status, end.status);
    ASSERT_TRUE(changing.outcome.result);
    EXPECT_EQ(std::string(changing.outcome.result->begin(), changing.outcome.result->end()),
              runFiles.contents(program::RESULT_NAME));
}

// The title is compared as a whole text element. The grid flag stands for the cells, the column
// labels and the legend together, which are all drawn or all left out.
struct DrawingCase {
    const char* name;
    std::string bytes;
    const char* title;               // the drawing's title line
    bool grid;                       // cells and their labels are drawn
    std::vector<const char*> lines;  // each stands in the drawing
};

// The drawing tells what the text tells: the counts as read, also for a picture that stops,
// each warning with its severity under the grid, and nothing of a grid never made.
TEST_F(Explain, DrawingTellsWhatTheTextTells) {
    const DrawingCase cases[] = {
        {"clean", "2 5 \r\n##  #    #", "test.dat: 2 x 5, 3 figures, result 2 1", true, {}},
        {"61 rows",
         "61 1 \r\n#",
         "test.dat: 61 x 1, Runtime error 201 at 0001:0005.",
         false,
         {">count-too-large (mistake): the header asks for 61 rows at offset 0,"}},
        {"no cell",
         "0 5 \r\n",
         "test.dat: 0 x 5, 0 figures, result 0 0",
         false,
         {">zero-count (mistake): the header gives 0 rows"}},
        {"not a number", "x 5 \r\n#", "test.dat: Runtime error 106 at 0001:0005.", false, {}},
        {"a note",
         "1 1 \r\n#\r\n",
         "test.dat: 1 x 1, 1 figure, result 1 1",
         true,
         {">trailing-line-end (note): the file ends with CR LF at offsets 7 to 8"}},
        {"long warnings of quoted bytes",
         "2 5 \r\n.#.#.#.#.#\"#\" \"#\" .#.#",
         "test.dat: 2 x 5, 1 figure, result 1 1",
         true,
         {">printable-empty-cell (mistake): "}},
    };
    for (const DrawingCase& c : cases) {
        explain::Explanation e = explainBytes(c.bytes);
        e.pictureName = "test.dat";
        std::string drawing = explain::svgReport(e);
        EXPECT_NE(drawing.find(std::string(">") + c.title + "</text>"), std::string::npos)
            << c.name << ":\n"
            << drawing;
        EXPECT_EQ(drawing.find("<rect x=") != std::string::npos, c.grid) << c.name;
        EXPECT_EQ(drawing.find("font-size=\"13\" text-anchor=\"middle\"") != std::string::npos,
                  c.grid)
            << c.name << ": a column label";
        EXPECT_EQ(drawing.find("step down (blue)") != std::string::npos, c.grid)
            << c.name << ": the legend";
        for (const char* line : c.lines) {
            EXPECT_NE(drawing.find(line), std::string::npos) << c.name << ": " << line;
        }
        std::size_t warnings = 0;
        for (std::size_t at = drawing.find("(mistake): "); at != std::string::npos;
             at = drawing.find("(mistake): ", at + 1)) {
            ++warnings;
        }
        for (std::size_t at = drawing.find("(note): "); at != std::string::npos;
             at = drawing.find("(note): ", at + 1)) {
            ++warnings;
        }
        EXPECT_EQ(warnings, e.warnings.size()) << c.name;
        // Each line of a warning fits the drawing's width as it reads, and breaks between the
        // names of two bytes: every quoted run of bytes ends on the line it begins on.
        for (std::size_t at = drawing.find("font-size=\"12\" fill=\"#"); at != std::string::npos;
             at = drawing.find("font-size=\"12\" fill=\"#", at + 1)) {
            std::size_t start = drawing.find('>', at) + 1;
            std::string line = drawing.substr(start, drawing.find("</text>", start) - start);
            std::size_t quotes = 0;
            for (std::size_t q = line.find("&quot;"); q != std::string::npos;
                 q = line.find("&quot;", q + 1)) {
                line.replace(q, 6, "\"");
                ++quotes;
            }
            EXPECT_LE(line.size(), 72U) << c.name << ": " << line;
            EXPECT_EQ(quotes % 2, 0U) << c.name << ": " << line;
        }
    }
}

// The drawing's title names a picture's bytes as the text report does: a byte beyond
// printable ASCII by its number, not as a question mark.
TEST_F(Explain, DrawingNamesThePictureAsTheTextDoes) {
    explain::Explanation e = explainBytes("1 1 \r\n#");
    e.pictureName = "caf\xE9 <1>.dat";
    std::string drawing = explain::svgReport(e);
    EXPECT_NE(drawing.find(">&quot;caf&quot; 0xE9 SP &quot;&lt;1&gt;.dat&quot;: 1 x 1, "),
              std::string::npos)
        << drawing;
    std::size_t title = drawing.find("font-size=\"16\">");
    EXPECT_EQ(drawing.find('?', title), std::string::npos);
}

}  // namespace
