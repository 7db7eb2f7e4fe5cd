// The size summary: the two numbers of the result line, from the first slots of the size table.
#pragma once

#include <cstdint>

#include "analysis/figure_walk.h"

namespace analysis {

struct SizeSummary {
    std::uint16_t positiveCount;  // positive sizes among slots 1 to rowCount
    std::uint16_t repeatBase;     // positiveCount - 1 at the last slot whose size recurs; else 0
};

// The result line's second number, P + 1 - L, where L - 1 is repeatBase: unsigned 16-bit.
inline std::uint16_t secondNumber(const SizeSummary& summary) {
    return static_cast<std::uint16_t>(summary.positiveCount - summary.repeatBase);
}

// Hears the summary from outside, slot by slot: each slot that counts, with positiveCount after
// it and the first later slot up to columnCount that holds the same size (0: none).
struct SummaryObserver {
    void* context;
    void (*slotCounted)(void* context, std::uint16_t slot, std::int16_t size,
                        std::uint16_t positiveSoFar, std::uint16_t recursAt);
};

// Counts the positive sizes in slots 1 to rowCount and, for each, looks for the same size in a
// later slot up to columnCount. The bounds are the picture's counts, not the number of figures.
// The observer may be null, as it is for the program.
SizeSummary summarizeSizes(const SizeTable& table, std::uint16_t rowCount,
                           std::uint16_t columnCount, const SummaryObserver* observer = nullptr);

}  // namespace analysis
