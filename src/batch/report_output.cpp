// The batch's report on its standard streams.
#include "batch/report_output.h"

#include <cstdio>

namespace batch {

// Sends report lines to stream 1 and progress or messages to stream 2, under one mutex, so that
// text from several threads stays whole. The public writers take the mutex and call the Locked
// helpers, which expect it held already. The first failure on either stream sets a flag that turns
// the class's later writes into no-ops. The loop here moves past as many bytes as each call took,
// so a short write is continued.
CallResult writeAll(const platform::CompanionFiles& files, int stream, const char* bytes,
                    std::size_t count) {
    platform::Handle handle = 0;
    if (CallResult closed = files.standardHandle(files.context, stream, &handle); closed.failed()) {
        return closed;
    }
    while (count > 0) {
        std::size_t put = 0;
        CallResult result = files.write(files.context, handle, bytes, count, &put);
        if (result.failed()) return result;
        bytes += put;
        count -= put;
    }
    return {};
}

// The words become a std::string before the local buffer ends, so the caller may keep them.
std::string reasonOf(const platform::CompanionFiles& files, int error) {
    char buffer[256];
    return files.errorWords(files.context, error, buffer, sizeof buffer);
}

ReportOutput::ReportOutput(const platform::CompanionFiles& streams, bool eachLine)
    : files(streams), lineByLine(eachLine) {}

void ReportOutput::writeLocked(int stream, const char* bytes, std::size_t count) {
    if (failed.load()) return;
    CallResult result = writeAll(files, stream, bytes, count);
    if (result.failed()) {
        // Both details are stored before the flag, so a thread that sees cut() true can read them
        // without the lock.
        failedStream = stream;
        failedError = result.error;
        failed.store(true);
    }
}

void ReportOutput::write(std::string& lines) {
    if (lines.empty()) return;
    std::lock_guard<std::mutex> hold(lock);
    // Erased first, or the lines would run on from the progress text where both streams share a
    // terminal.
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
        // The name is joined as a string, so its length is not bound by the fixed buffer.
        text += "; running longest: " + longest + line;
    }
    // The leading carriage return only overwrites; this erases the tail of a longer earlier line.
    return text + "\033[K";
}

}  // namespace batch
