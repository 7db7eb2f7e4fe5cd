// The batch's report on its standard streams: folders' lines to standard output, from every
// worker, and the progress line on standard error. Every write is checked: the first that
// fails cuts the report, and nothing more is written to either stream until the summary.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

#include "batch/batch_system.h"

namespace batch {

// Report lines from every worker to standard output, whole lines at a time and never mixed;
// at once when it is a terminal, else in large writes.
class ReportOutput {
public:
    // Over the companions' files of the process, whose standard streams it writes (one that the
    // caller left closed fails at its first write); eachLine: standard output is a terminal.
    ReportOutput(const platform::CompanionFiles& streams, bool eachLine);

    [[nodiscard]] bool wantsEachLine() const { return lineByLine; }

    // Writes the lines and empties them; once the report is cut they are dropped.
    void write(std::string& lines);

    // A line of the batch's own to standard error.
    void tell(const std::string& line);

    void showProgress(const std::string& line);
    void clearProgress();

    // Whether a write failed, so that no new folder need start; and the stream and error of
    // the first that did.
    [[nodiscard]] bool cut() const { return failed.load(); }
    [[nodiscard]] int cutStream() const { return failedStream; }
    [[nodiscard]] int cutError() const { return failedError; }

private:
    void clearProgressLocked();
    void writeLocked(int stream, const char* bytes, std::size_t count);

    const platform::CompanionFiles& files;
    std::mutex lock;
    bool lineByLine;
    bool progressShown = false;
    std::atomic<bool> failed{false};
    int failedStream = 0;  // set before failed, under the lock
    int failedError = 0;
};

// The progress line: folders done of all, the rate and the folders not complete; and the
// folder whose run has gone on longest, when one has run for a while (longest: its name as
// shown, runFor: its seconds).
std::string progressLine(std::size_t done, std::size_t total, double seconds, std::size_t stopped,
                         const std::string& longest = "", double runFor = 0);

}  // namespace batch
