// The size summary.
#include "analysis/size_summary.h"

namespace analysis {
namespace {

bool recursLater(const SizeTable& table, std::uint32_t slot, std::uint16_t lastSlot) {
    for (std::uint32_t later = slot + 1; later <= lastSlot; ++later) {
        if (sizeAt(table, later) == sizeAt(table, slot)) return true;
    }
    return false;
}

}  // namespace

SizeSummary summarizeSizes(const SizeTable& table, std::uint16_t rowCount,
                           std::uint16_t columnCount) {
    SizeSummary summary = {0, 0};
    for (std::uint32_t slot = 1; slot <= rowCount; ++slot) {
        if (sizeAt(table, slot) <= 0) continue;
        ++summary.positiveCount;
        // Each repeat replaces the base: only the last one counts.
        if (recursLater(table, slot, columnCount)) {
            summary.repeatBase = static_cast<std::uint16_t>(summary.positiveCount - 1);
        }
    }
    return summary;
}

}  // namespace analysis
