// The warnings of a run that another program makes, figures-batch's workers with --warnings:
// the observers to hand to that run and its files passed through with the picture's reads kept,
// so that the warnings come from the very run, as figures-explain's do, and no byte is read
// twice. Nothing of the walk is kept. One gathering serves one run after another.
#pragma once

#include <atomic>
#include <memory>

#include "explain/explanation.h"
#include "platform/file_services.h"
#include "run/program_run.h"
#include "textio/run_time_stop.h"

namespace explain {

class WarningGathering {
public:
    WarningGathering();
    ~WarningGathering();
    WarningGathering(const WarningGathering&) = delete;
    WarningGathering& operator=(const WarningGathering&) = delete;

    // Ready for the next run, over these files (test.dat is the picture): the files to hand to
    // the run, which pass every call on. Once stop is set (the run's break) nothing more is
    // read past what the run read.
    const platform::FileServices& begin(const platform::FileServices& files,
                                        const std::atomic<bool>* stop);
    // The observers to hand to the same run.
    [[nodiscard]] const program::RunObservers* observers() const;
    // Once the run is over, before its leftover files are let go: the look past the picture's
    // last cell, when the run left the picture open.
    void runEnded();
    // Then the warnings, as figures-explain finds them, and the fix when asked.
    // pictureIsFolder is the system's answer for test.dat, which the run cannot tell from a
    // file it may not read.
    void end(const textio::RunOutcome& outcome, bool pictureIsFolder, bool withFix);

    [[nodiscard]] const Explanation& explanation() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace explain
