// The warnings of a folder in its report, and the count of folders with each.
#include "batch/warning_tally.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using explain::Warning;
using explain::WarningKind;

// The two printable-empty-cell entries stand around one of another kind, so a test can see whether
// order is kept and whether a repeat is listed twice or counted once.
const std::vector<Warning> DOTS = {
    {WarningKind::PRINTABLE_EMPTY_CELL, "\".\" fills its cell\n"},
    {WarningKind::TRAILING_LINE_END, "a line end follows"},
    {WarningKind::PRINTABLE_EMPTY_CELL, "again"},
};

TEST(BatchWarnings, MistakesUnderTheFolderAndEveryNameInTheJson) {
    std::string lines;
    batch::appendMistakes(lines, DOTS);
    // A message is shown in pieces: the word "." keeps its own quotes inside the added ones, and
    // the space and the line end become SP and LF, so each mistake stays on one line.
    EXPECT_EQ(lines,
              "  printable-empty-cell: \"\".\"\" SP \"fills\" SP \"its\" SP \"cell\" LF\n"
              "  printable-empty-cell: again\n");
    EXPECT_TRUE(batch::hasMistake(DOTS));
    // A trailing line end alone is no mistake, though the JSON below names it like the others.
    EXPECT_FALSE(batch::hasMistake({DOTS[1]}));
    std::string json;
    batch::appendWarningNames(json, DOTS, nullptr);
    EXPECT_EQ(json,
              ",\"warnings\":[\"printable-empty-cell\",\"trailing-line-end\","
              "\"printable-empty-cell\"],\"fix\":null");
    // The text is appended, so what the first call left must go before the next comparison.
    json.clear();
    batch::appendWarningNames(json, {}, nullptr);
    EXPECT_EQ(json, ",\"warnings\":[],\"fix\":null");
}

// The corrected picture in the JSON: its bytes, none, or above the size the JSON carries, its
// length in place of its bytes.
TEST(BatchWarnings, TheFixInTheJson) {
    struct Case {
        explain::FixState state;
        std::size_t length;
        const char* json;
    };
    // Named here because the rows keep only pointers: longest must outlive the table that holds
    // its c_str().
    std::string longest = R"("fix":")" + std::string(batch::FIX_LISTED, '#') + "\"";
    const Case cases[] = {
        {explain::FixState::NOT_NEEDED, 0, R"("fix":null)"},
        {explain::FixState::NONE, 0, R"("fix":null)"},
        {explain::FixState::OFFERED, 3, R"("fix":"###")"},
        {explain::FixState::OFFERED, batch::FIX_LISTED, longest.c_str()},
        {explain::FixState::OFFERED, batch::FIX_LISTED + 1, R"("fix":null,"fixLeftOut":4097)"},
    };
    for (const Case& c : cases) {
        explain::Fix fix;
        fix.state = c.state;
        fix.picture.assign(c.length, '#');
        std::string json;
        batch::appendWarningNames(json, {DOTS[0]}, &fix);
        EXPECT_EQ(json, std::string(",\"warnings\":[\"printable-empty-cell\"],") + c.json)
            << c.length;
    }
}

// DOTS adds one to printable-empty-cell despite its two entries, and the other tally adds one
// more, which makes 2. The empty list adds nothing. The highest count comes first, and of the two
// at 1 data-short leads, though trailing-line-end was counted before it.
TEST(BatchWarnings, FoldersCountedOnceForEachWarning) {
    batch::WarningTally tally;
    EXPECT_EQ(batch::warningSummaryLine(tally), "figures-batch: folders with each warning: none\n");
    tally.count(DOTS);
    batch::WarningTally other;
    other.count({DOTS[0]});
    other.count({{WarningKind::DATA_SHORT, ""}});
    other.count({});
    tally.add(other);
    EXPECT_EQ(batch::warningSummaryLine(tally),
              "figures-batch: folders with each warning: 2 printable-empty-cell, 1 data-short, 1 "
              "trailing-line-end\n");
}

}  // namespace
