// The batch's report on its standard streams: folders' lines to standard output, from every
// worker, and the progress line on standard error.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

namespace batch {

// Report lines from every worker to standard output, whole lines at a time and never mixed;
// at once when it is a terminal, else in large writes.
class ReportOutput {
public:
    ReportOutput();

    [[nodiscard]] bool wantsEachLine() const { return lineByLine; }

    // Writes the lines and empties them.
    void write(std::string& lines);

    void showProgress(const std::string& line);
    void clearProgress();

private:
    void clearProgressLocked();

    std::mutex lock;
    bool lineByLine;
    bool progressShown = false;
};

// The progress line: folders done of all, the rate and the folders not complete.
std::string progressLine(std::size_t done, std::size_t total, double seconds, std::size_t stopped);

}  // namespace batch
