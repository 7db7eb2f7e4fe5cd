// The batch's report on its standard streams.
#include "batch/report_output.h"

#include <cstdio>

#include "batch/batch_system.h"

namespace batch {

ReportOutput::ReportOutput() : lineByLine(isTerminal(1)) {}

void ReportOutput::write(std::string& lines) {
    if (lines.empty()) return;
    std::lock_guard<std::mutex> hold(lock);
    clearProgressLocked();
    writeAll(1, lines.data(), lines.size());
    lines.clear();
}

void ReportOutput::showProgress(const std::string& line) {
    std::lock_guard<std::mutex> hold(lock);
    writeAll(2, line.data(), line.size());
    progressShown = true;
}

void ReportOutput::clearProgress() {
    std::lock_guard<std::mutex> hold(lock);
    clearProgressLocked();
}

void ReportOutput::clearProgressLocked() {
    if (!progressShown) return;
    writeAll(2, "\r\033[K", 4);
    progressShown = false;
}

std::string progressLine(std::size_t done, std::size_t total, double seconds, std::size_t stopped) {
    char line[160];
    (void)std::snprintf(line, sizeof line,
                        "\r%zu of %zu done, %.0f folders per second, %zu not complete\033[K", done,
                        total, seconds > 0 ? static_cast<double>(done) / seconds : 0.0, stopped);
    return line;
}

}  // namespace batch
