// The report in the list's order.
#include "batch/report_order.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>

namespace batch {
namespace {

constexpr std::size_t NOTHING_AWAITED = std::numeric_limits<std::size_t>::max();

// Written at once when this much is gathered (or every line, to a terminal).
constexpr std::size_t WRITE_AT = 16384;

}  // namespace

OrderedReport::OrderedReport(const FolderList& folders, ReportStyle reportStyle, Sink sink,
                             std::size_t windowSize)
    : list(folders),
      style(reportStyle),
      output(std::move(sink)),
      // No more slots than folders: a short batch makes no window it cannot fill.
      window(std::max<std::size_t>(std::min(windowSize, folders.size()), 1)),
      held(std::make_unique<Held[]>(window)),
      awaited(NOTHING_AWAITED) {
    lines.reserve(WRITE_AT * 2);
}

bool OrderedReport::holds(std::size_t index) const {
    return slotOf(index).index.load(std::memory_order_seq_cst) == index + 1;
}

void OrderedReport::waitForRoom(std::size_t index) {
    // Seldom waited for (a folder whose run is slow holds the window's head), so it is looked
    // at now and then rather than woken: finishing a folder then costs no call to the system.
    for (int looks = 0; index >= reported.load(std::memory_order_acquire) + window; ++looks) {
        if (looks < 64) {
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
}

void OrderedReport::finish(std::size_t index, const FolderResult& result, std::size_t owner) {
    Held& slot = slotOf(index);
    slot.started = true;
    slot.result = result;
    slot.owner = owner;
    // The worker's bytes are its next folder's once it goes on.
    int kept = result.result == nullptr ? 0 : std::clamp(result.resultLength, 0, 32);
    if (kept > 0) std::memcpy(slot.bytes, result.result, static_cast<std::size_t>(kept));
    slot.result.result = slot.bytes;
    slot.result.resultLength = kept;
    slot.reason.assign(result.reason != nullptr ? result.reason : "");
    slot.result.reason = slot.reason.c_str();
    if (result.onDisk != nullptr) {
        slot.onDisk = *result.onDisk;
        slot.result.onDisk = &slot.onDisk;
        slot.onDiskReason.assign(result.onDiskReason);
        slot.result.onDiskReason = slot.onDiskReason.c_str();
    }
    if (result.warnings != nullptr) {
        slot.warnings = *result.warnings;
        slot.result.warnings = &slot.warnings;
    }
    // The fix too, for a folder told later under its first name.
    if (result.fix != nullptr) {
        slot.fix = *result.fix;
        slot.result.fix = &slot.fix;
    }
    // Written here, by each worker, so that the one writing only joins the lines.
    slot.line.clear();
    appendReport(slot.line, style, list.name(index), list.nameLength(index), slot.result);
    slot.index.store(index + 1, std::memory_order_seq_cst);
    writeDue();
}

void OrderedReport::skip(std::size_t index) {
    Held& slot = slotOf(index);
    slot.started = false;
    slot.index.store(index + 1, std::memory_order_seq_cst);
    writeDue();
}

bool OrderedReport::headIsDue() const {
    std::size_t head = reported.load(std::memory_order_seq_cst);
    if (head >= list.size() || !holds(head)) return false;
    std::size_t waitingFor = awaited.load(std::memory_order_seq_cst);
    return waitingFor == NOTHING_AWAITED || holds(waitingFor);
}

void OrderedReport::writeDue() {
    // A worker that finds another writing leaves its end to that one, which looks again once
    // it has stopped; every flag and index here is sequentially consistent, so that one of the
    // two always sees the other's end.
    for (;;) {
        if (writing.exchange(true, std::memory_order_seq_cst)) return;
        while (reportHead()) {
        }
        if (lines.size() >= WRITE_AT || (output.eachLine && !lines.empty())) {
            output.write(lines);
        }
        writing.store(false, std::memory_order_seq_cst);
        if (!headIsDue()) return;
    }
}

bool OrderedReport::reportHead() {
    std::size_t head = reported.load(std::memory_order_relaxed);
    if (head >= list.size() || !holds(head)) return false;
    Held& slot = slotOf(head);
    if (slot.started) {
        FolderResult result = slot.result;
        bool renamed = false;
        // Told as the same folder as an earlier name, with the checks' keys of any name of it.
        auto named = [&](std::size_t first) {
            renamed = true;
            bool compared = result.compared;
            bool warningsAsked = result.warningsAsked;
            result = {};
            result.compared = compared;
            result.warningsAsked = warningsAsked;
            result.end = FolderEnd::SAME_FOLDER;
            result.sameAs = list.name(first);
            result.sameAsLength = list.nameLength(first);
        };
        if (result.end == FolderEnd::SAME_FOLDER) {
            auto found = reportedAs.find(slot.owner);
            if (found != reportedAs.end()) {
                named(found->second);
            } else if (slot.owner > head) {
                // The folder ran under a later name: its end is told here, under the first.
                if (!holds(slot.owner)) {
                    awaited.store(slot.owner, std::memory_order_seq_cst);
                    return false;
                }
                result = slotOf(slot.owner).result;
                renamed = true;
                reportedAs.emplace(slot.owner, head);
            }
        } else if (result.end == FolderEnd::RUN && !reportedAs.empty()) {
            auto found = reportedAs.find(head);
            if (found != reportedAs.end()) named(found->second);
        }
        if (renamed) {
            reportOne(head, result);
        } else {
            counted.count(result);
            lines += slot.line;
            if (lines.size() >= WRITE_AT) output.write(lines);
        }
    }
    awaited.store(NOTHING_AWAITED, std::memory_order_seq_cst);
    slot.index.store(0, std::memory_order_relaxed);
    reported.store(head + 1, std::memory_order_release);
    return true;
}

void OrderedReport::reportOne(std::size_t index, const FolderResult& result) {
    counted.count(result);
    appendReport(lines, style, list.name(index), list.nameLength(index), result);
    if (lines.size() >= WRITE_AT) output.write(lines);
}

void OrderedReport::flush() {
    while (reportHead()) {
    }
    if (!lines.empty()) output.write(lines);
}

}  // namespace batch
