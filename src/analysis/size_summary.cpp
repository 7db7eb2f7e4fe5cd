// The size summary.
#include "analysis/size_summary.h"

namespace analysis {
namespace {

// The first later slot up to lastSlot that holds the slot's size, or 0 when none does.
std::uint16_t recurrence(const SizeTable& table, std::uint32_t slot, std::uint16_t lastSlot) {
    for (std::uint32_t later = slot + 1; later <= lastSlot; ++later) {
        if (sizeAt(table, later) == sizeAt(table, slot)) return static_cast<std::uint16_t>(later);
    }
    return 0;
}

}  // namespace

SizeSummary summarizeSizes(const SizeTable& table, std::uint16_t rowCount,
                           std::uint16_t columnCount, const SummaryObserver* observer) {
    SizeSummary summary = {0, 0};
    for (std::uint32_t slot = 1; slot <= rowCount; ++slot) {
        if (sizeAt(table, slot) <= 0) continue;
        ++summary.positiveCount;
        std::uint16_t recursAt = recurrence(table, slot, columnCount);
        // Each repeat replaces the base: only the last one counts.
        if (recursAt != 0) {
            summary.repeatBase = static_cast<std::uint16_t>(summary.positiveCount - 1);
        }
        if (observer != nullptr && observer->slotCounted != nullptr) {
            observer->slotCounted(observer->context, static_cast<std::uint16_t>(slot),
                                  sizeAt(table, slot), summary.positiveCount, recursAt);
        }
    }
    return summary;
}

}  // namespace analysis
