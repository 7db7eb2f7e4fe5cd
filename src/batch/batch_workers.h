// The batch's workers: threads that take the next folder of the list and run the program in it,
// and the interrupt key that breaks them off.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "batch/batch_system.h"
#include "batch/folder_list.h"
#include "batch/report.h"
#include "batch/report_output.h"
#include "batch/tree_walk.h"
#include "batch/warning_tally.h"

namespace batch {

// What a worker holds open at most beside the process's own descriptors: its folder, the
// picture, the result and the folder opened again to ask whether it can be searched.
constexpr std::size_t DESCRIPTORS_PER_WORKER = 4;

// What the batch checks beside running each folder.
struct BatchChecks {
    bool compare = false;   // nothing written; each result compared with the test.res on disk
    bool warnings = false;  // figures-explain's warnings for each picture
    // The seconds a folder's run may take: one that takes longer is interrupted as the
    // interrupt key interrupts it, and the batch goes on (0: no end).
    std::uint64_t folderTime = 0;
};

struct BatchEnd {
    Tally tally;  // every folder, those not started included
    WarningTally warnings;
    bool brokenOff;       // by the interrupt key
    std::size_t workers;  // the workers that ran
    bool noneStarted;     // none could start: no folder touched
    int startError;       // when fewer workers ran than asked: why the next could not start
};

// The interrupt key while the batch runs: caught when this is made, before any folder is
// taken, so that a key pressed at any moment after is heard, and let go when this goes. The
// handler stores one lock-free flag and touches nothing else; the main thread then asks every
// run to stop, and no new folder starts.
class BreakKey {
public:
    explicit BreakKey(const BatchSystem& system);
    ~BreakKey();
    BreakKey(const BreakKey&) = delete;
    BreakKey& operator=(const BreakKey&) = delete;

    // Whether the key was pressed.
    [[nodiscard]] bool pressed() const { return flag.load(); }

private:
    static void onBreak(void* flag);

    const BatchSystem& system;
    std::atomic<bool> flag{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
};

// Runs every folder of the list on up to jobs workers, as many as the folders and the limit of
// open files allow (said on standard error when fewer), each folder's report to the output,
// with a progress line on standard error when asked; the interrupt key breaks the batch off,
// and a report that cannot be written keeps new folders from starting. With a walk, the list
// grows as the walk finds its folders, on a thread of its own beside the runs, and a worker
// starts for each folder found until there are as many as may be; the workers that wait help
// the walk. The batch's standard output and error are guarded through the companions' files
// of the process.
BatchEnd runBatch(const BatchSystem& system, const platform::CompanionFiles& files,
                  const BreakKey& key, FolderList& list, TreeWalk* walk, ReportStyle style,
                  BatchChecks checks, std::size_t jobs, bool progress, ReportOutput& output,
                  std::chrono::steady_clock::time_point started);

}  // namespace batch
