// The summary over a size table: its bounds are the picture's counts.
#include "analysis/size_summary.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

// The table starts zeroed, so slots past the listed sizes are empty.
TEST(SizeSummary, Tables) {
    struct Case {
        const char* name;
        std::vector<std::int16_t> sizes;  // slots from 1 on
        std::uint16_t rowCount;
        std::uint16_t columnCount;
        std::uint16_t positiveCount;
        // One less than the last counted slot whose size comes again, or 0 when none does. In
        // lastRepeatWins slot 1 recurs at 3 and slot 2 at 4, so slot 2 decides and gives 1.
        std::uint16_t repeatBase;
    };
    // The row count bounds the slots counted, the column count how far a repeat is looked for. In
    // repeatSearchedUpToColumnCount the 3 of slot 1 comes again only in slot 3, past the column
    // count of 2, so the base stays 0. In searchStopsAt127 slot 126 is the last with an equal
    // after it, which gives 125.
    const Case cases[] = {
        {"nothing", {}, 5, 5, 0, 0},
        {"rowCountZero", {1, 1}, 0, 5, 0, 0},
        {"onlyFirstRowCountSlots", {1, 1, 1}, 2, 3, 2, 1},
        {"repeatSearchedUpToColumnCount", {3, 2, 3}, 1, 2, 1, 0},
        {"repeatBeyondRowCount", {2, 1, 1}, 2, 5, 2, 1},
        {"lastRepeatWins", {1, 2, 1, 2, 3}, 5, 5, 5, 1},
        {"noRepeat", {2, 3}, 2, 2, 2, 0},
        {"slotsPast127HoldNoFigure", std::vector<std::int16_t>(127, 4), 1000, 0, 127, 0},
        {"searchStopsAt127", std::vector<std::int16_t>(127, 4), 127, 65535, 127, 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        analysis::SizeTable table{};
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            analysis::storeSize(table, static_cast<std::uint32_t>(i + 1), c.sizes[i]);
        }
        analysis::SizeSummary summary = analysis::summarizeSizes(table, c.rowCount, c.columnCount);
        EXPECT_EQ(summary.positiveCount, c.positiveCount);
        EXPECT_EQ(summary.repeatBase, c.repeatBase);
    }
}

// Each slot that counts is heard once, in order, with the first later slot that repeats its size;
// and listening changes nothing.
TEST(SizeSummary, ObserverHearsWhereEachCountedSizeRecurs) {
    using Heard = std::tuple<int, int, int, int>;  // slot, size, positive so far, recurs at
    struct Case {
        const char* name;
        std::vector<std::int16_t> sizes;
        std::uint16_t rowCount;
        std::uint16_t columnCount;
        std::vector<Heard> heard;
    };
    // A recurrence of 0 means that no later slot up to the column count has the size. The row
    // count does not bound that search: in beyondRowCount slot 2 is the last one counted, yet it
    // recurs at 3. An empty slot adds nothing to the positive count, so slot 3 of
    // emptySlotsUnheard is the second.
    const Case cases[] = {
        {"firstLaterSlot", {1, 1, 1}, 1, 3, {{1, 1, 1, 2}}},
        {"beyondRowCount", {2, 1, 1}, 2, 5, {{1, 2, 1, 0}, {2, 1, 2, 3}}},
        {"beyondColumnCount", {3, 2, 3}, 1, 2, {{1, 3, 1, 0}}},
        {"emptySlotsUnheard", {1, 0, 1}, 3, 3, {{1, 1, 1, 3}, {3, 1, 2, 0}}},
        {"rowCountZero", {1, 1}, 0, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        analysis::SizeTable table{};
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            analysis::storeSize(table, static_cast<std::uint32_t>(i + 1), c.sizes[i]);
        }
        std::vector<Heard> heard;
        // The callback captures nothing; it reaches the vector through the context.
        analysis::SummaryObserver observer{
            &heard, [](void* context, std::uint16_t slot, std::int16_t size,
                       std::uint16_t positiveSoFar, std::uint16_t recursAt) {
                static_cast<std::vector<Heard>*>(context)->emplace_back(slot, size, positiveSoFar,
                                                                        recursAt);
            }};
        analysis::SizeSummary watched =
            analysis::summarizeSizes(table, c.rowCount, c.columnCount, &observer);
        analysis::SizeSummary plain = analysis::summarizeSizes(table, c.rowCount, c.columnCount);
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(watched.positiveCount, plain.positiveCount);
        EXPECT_EQ(watched.repeatBase, plain.repeatBase);
    }
}

}  // namespace
