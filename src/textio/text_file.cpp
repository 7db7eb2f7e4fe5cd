// Binding, opening and closing text files.
#include "textio/text_file.h"

#include "textio/run_time_stop.h"
#include "textio/text_writer.h"

namespace textio {

const platform::FileServices* fileServices = nullptr;

namespace {

constexpr std::uint16_t NOT_BOUND = 102;
constexpr std::uint16_t NOT_OPEN = 103;

void fail(int code) { pendingIoError = static_cast<std::uint16_t>(code); }

// Opening goes ahead while a failure is pending: only reading and writing hold back.
void openAs(TextFile& file, FileState mode) {
    if (file.state == FILE_UNBOUND) {
        fail(NOT_BOUND);
        return;
    }
    if (file.state != FILE_CLOSED) closeFile(file);
    file.state = mode;
    file.bufferPosition = 0;
    file.bufferEnd = 0;
    platform::Handle handle = 0;
    int code = mode == FILE_INPUT ? fileServices->openExisting(file.name, &handle)
                                  : fileServices->createOrTruncate(file.name, &handle);
    if (code != 0) {
        fail(code);
        file.state = FILE_CLOSED;
        return;
    }
    file.handle = handle;
    if (mode == FILE_OUTPUT) {
        bool device = false;
        if (int asked = fileServices->isDevice(handle, &device); asked != 0) fail(asked);
        file.isDevice = device;
    }
}

}  // namespace

void bindName(TextFile& file, const char* name) {
    int length = 0;
    while (length < MAX_NAME_LENGTH && name[length] != '\0') {
        file.name[length] = name[length];
        ++length;
    }
    file.name[length] = '\0';
    file.state = FILE_CLOSED;
    file.handle = 0;
    file.bufferPosition = 0;
    file.bufferEnd = 0;
    file.isDevice = false;
}

void openForReading(TextFile& file) { openAs(file, FILE_INPUT); }

void openForWriting(TextFile& file) { openAs(file, FILE_OUTPUT); }

void closeFile(TextFile& file) {
    if (file.state == FILE_OUTPUT) {
        flushBuffer(file);
    } else if (file.state != FILE_INPUT) {
        fail(NOT_OPEN);
        return;
    }
    if (file.handle >= fileServices->standardHandleCount) {
        // A failure to release outranks one of writing out.
        if (int code = fileServices->release(file.handle); code != 0) fail(code);
    }
    file.state = FILE_CLOSED;
}

}  // namespace textio
