// The warnings of a folder in its report, and the count of folders with each.
#include "batch/warning_tally.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using explain::Warning;
using explain::WarningKind;

const std::vector<Warning> DOTS = {
    {WarningKind::PRINTABLE_EMPTY_CELL, "\".\" fills its cell\n"},
    {WarningKind::TRAILING_LINE_END, "a line end follows"},
    {WarningKind::PRINTABLE_EMPTY_CELL, "again"},
};

TEST(BatchWarnings, MistakesUnderTheFolderAndEveryNameInTheJson) {
    std::string lines;
    batch::appendMistakes(lines, DOTS);
    EXPECT_EQ(lines,
              "  printable-empty-cell: \"\".\"\" SP \"fills\" SP \"its\" SP \"cell\" LF\n"
              "  printable-empty-cell: again\n");
    EXPECT_TRUE(batch::hasMistake(DOTS));
    EXPECT_FALSE(batch::hasMistake({DOTS[1]}));
    std::string json;
    batch::appendWarningNames(json, DOTS);
    EXPECT_EQ(json,
              ",\"warnings\":[\"printable-empty-cell\",\"trailing-line-end\","
              "\"printable-empty-cell\"]");
    json.clear();
    batch::appendWarningNames(json, {});
    EXPECT_EQ(json, ",\"warnings\":[]");
}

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
