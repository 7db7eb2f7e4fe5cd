// The folders' reports in the list's order, whichever worker finishes first: each end is held
// in a window of a fixed number of folders until every folder before it is reported, and a
// worker waits before it runs a folder beyond the window. A folder named more than once is
// reported under its first name, with its run's end, and every later name as the same folder
// as that one. Workers share only atomics here; whoever finishes the folder next in the order
// writes the lines that are then due.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "batch/folder_list.h"
#include "batch/report.h"
#include "explain/explanation.h"

namespace batch {

class OrderedReport {
public:
    // Where the lines go: write takes them and leaves them empty; eachLine asks for every line
    // at once (a terminal), else they go in large writes.
    struct Sink {
        std::function<void(std::string& lines)> write;
        bool eachLine;
    };

    // Over the list, whose names outlive this, for at most window folders held at once.
    OrderedReport(const FolderList& folders, ReportStyle reportStyle, Sink sink,
                  std::size_t windowSize);
    OrderedReport(const OrderedReport&) = delete;
    OrderedReport& operator=(const OrderedReport&) = delete;
    ~OrderedReport();

    // Before the folder of that index runs: waits while it is beyond the window.
    void waitForRoom(std::size_t index);
    // The folder's end (its result bytes and reason are copied); writes the lines now due. A
    // SAME_FOLDER end names the index of the name whose run it shares in owner.
    void finish(std::size_t index, const FolderResult& result, std::size_t owner = 0);
    // A folder taken from the list but never started, the batch being broken off.
    void skip(std::size_t index);
    // Once every worker has ended: writes the lines still held.
    void flush();
    // How the folders reported ended; complete after flush.
    [[nodiscard]] const Tally& tally() const { return counted; }

private:
    struct Held {
        std::atomic<std::size_t> index{0};  // the index + 1 of the end held, or 0
        bool started = false;
        FolderResult result{};
        std::size_t owner = 0;
        unsigned char bytes[32] = {};
        // Strings, not buffers: the words are seldom there, and a window of small slots costs
        // a short batch less memory to make.
        std::string reason;
        // --compare and --warnings.
        ExistingFile onDisk{};
        std::string onDiskReason;
        std::vector<explain::Warning> warnings;
        explain::Fix fix;
        std::string line;  // its report as its worker wrote it, told unless renamed
    };

    // The window's slots, made a part at a time when a folder in the part first ends, so that
    // a batch's start makes none: the slot of an index, once made, or null; and made.
    static constexpr std::size_t SLOTS_PER_PART = 64;
    [[nodiscard]] Held* madeSlot(std::size_t index) const;
    [[nodiscard]] Held& slotOf(std::size_t index) const { return *madeSlot(index); }
    Held& makeSlot(std::size_t index);
    [[nodiscard]] bool holds(std::size_t index) const;
    [[nodiscard]] bool headIsDue() const;
    void writeDue();
    // Reports the end at the head of the order when it can be: false while it waits for the
    // run of a later name of its folder.
    bool reportHead();
    void reportOne(std::size_t index, const FolderResult& result);

    const FolderList& list;
    ReportStyle style;
    Sink output;
    std::size_t window;
    std::unique_ptr<std::atomic<Held*>[]> parts;
    std::atomic<std::size_t> reported{0};  // every folder before this is reported
    std::atomic<bool> writing{false};      // taken by the one worker writing the due lines
    // The later name whose run the head of the order waits for, or NOTHING_AWAITED.
    std::atomic<std::size_t> awaited;
    // Held by whoever is writing: the lines not yet written, the tally, and for a run reported
    // under an earlier name than its own, that name.
    std::string lines;
    Tally counted;
    std::unordered_map<std::size_t, std::size_t> reportedAs;
};

}  // namespace batch
