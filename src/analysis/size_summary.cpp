// The size summary.
#include "analysis/size_summary.h"

namespace analysis {
namespace {

// A slot above the table's last holds no figure and reads as 0, which neither counts nor
// recurs: a bound beyond the table ends at its last slot.
std::uint32_t withinTable(std::uint16_t bound) { return bound < MAX_FIGURES ? bound : MAX_FIGURES; }

// The first later slot up to lastSlot that holds the size, or 0 when none does.
std::uint16_t recurrence(const SizeTable& table, std::uint32_t slot, std::int16_t size,
                         std::uint32_t lastSlot) {
    for (std::uint32_t later = slot + 1; later <= lastSlot; ++later) {
        if (table.slots[later] == size) return static_cast<std::uint16_t>(later);
    }
    return 0;
}

}  // namespace

SizeSummary summarizeSizes(const SizeTable& table, std::uint16_t rowCount,
                           std::uint16_t columnCount, const SummaryObserver* observer) {
    SizeSummary summary = {0, 0};
    const std::uint32_t lastSlot = withinTable(rowCount);
    const std::uint32_t lastLater = withinTable(columnCount);
    for (std::uint32_t slot = 1; slot <= lastSlot; ++slot) {
        const std::int16_t size = table.slots[slot];
        if (size <= 0) continue;
        ++summary.positiveCount;
        std::uint16_t recursAt = recurrence(table, slot, size, lastLater);
        // Each repeat replaces the base: only the last one counts.
        if (recursAt != 0) {
            summary.repeatBase = static_cast<std::uint16_t>(summary.positiveCount - 1);
        }
        if (observer != nullptr && observer->slotCounted != nullptr) {
            observer->slotCounted(observer->context, static_cast<std::uint16_t>(slot), size,
                                  summary.positiveCount, recursAt);
        }
    }
    return summary;
}

}  // namespace analysis
