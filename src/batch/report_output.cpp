// The batch's report on its standard streams.
#include "batch/report_output.h"

#include <cstdio>

namespace batch {

int writeAll(const BatchSystem& system, int stream, const char* bytes, std::size_t count) {
    while (count > 0) {
        std::size_t put = 0;
        int error = system.writeSome(system.context, stream, bytes, count, &put);
        if (error == system.interrupted) continue;
        if (error != 0) return error;
        bytes += put;
        count -= put;
    }
    return 0;
}

ReportOutput::ReportOutput(const BatchSystem& services, const int closedErrors[3])
    : system(services),
      lineByLine(closedErrors[1] == 0 && services.isTerminal(services.context, 1)) {
    for (int stream = 0; stream < 3; ++stream) closed[stream] = closedErrors[stream];
}

void ReportOutput::writeLocked(int stream, const char* bytes, std::size_t count) {
    if (failed.load()) return;
    int error = closed[stream];
    if (error == 0) error = writeAll(system, stream, bytes, count);
    if (error != 0) {
        failedStream = stream;
        failedError = error;
        failed.store(true);
    }
}

void ReportOutput::write(std::string& lines) {
    if (lines.empty()) return;
    std::lock_guard<std::mutex> hold(lock);
    clearProgressLocked();
    writeLocked(1, lines.data(), lines.size());
    lines.clear();
}

void ReportOutput::tell(const std::string& line) {
    std::lock_guard<std::mutex> hold(lock);
    clearProgressLocked();
    writeLocked(2, line.data(), line.size());
}

void ReportOutput::showProgress(const std::string& line) {
    std::lock_guard<std::mutex> hold(lock);
    writeLocked(2, line.data(), line.size());
    progressShown = true;
}

void ReportOutput::clearProgress() {
    std::lock_guard<std::mutex> hold(lock);
    clearProgressLocked();
}

void ReportOutput::clearProgressLocked() {
    if (!progressShown) return;
    writeLocked(2, "\r\033[K", 4);
    progressShown = false;
}

std::string progressLine(std::size_t done, std::size_t total, double seconds, std::size_t stopped,
                         const std::string& longest, double runFor) {
    char line[160];
    (void)std::snprintf(line, sizeof line,
                        "\r%zu of %zu done, %.0f folders per second, %zu not complete", done, total,
                        seconds > 0 ? static_cast<double>(done) / seconds : 0.0, stopped);
    std::string text = line;
    if (!longest.empty()) {
        (void)std::snprintf(line, sizeof line, " (%.0f s)", runFor);
        text += "; running longest: " + longest + line;
    }
    return text + "\033[K";
}

}  // namespace batch
