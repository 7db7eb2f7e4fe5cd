// Binding, opening and closing text files.
#include "textio/text_file.h"

#include "platform/program_codes.h"
#include "textio/text_writer.h"

namespace textio {
namespace {

void fail(TextFile& file, int code) { failIo(*file.io, static_cast<std::uint16_t>(code)); }

// Opening goes ahead while a failure is pending: only reading and writing hold back.
void openAs(TextFile& file, FileState mode) {
    if (file.state == FILE_UNBOUND) {
        fail(file, platform::CODE_FILE_NOT_BOUND);
        return;
    }
    if (file.state != FILE_CLOSED) closeFile(file);
    file.state = mode;
    file.bufferPosition = 0;
    file.bufferEnd = 0;
    file.bufferOffset = 0;
    const platform::FileServices& system = *file.io->services;
    platform::Handle handle = 0;
    bool permanent = false;
    int code = mode == FILE_INPUT
                   ? system.openExisting(system.context, file.name, &handle, &permanent)
                   : system.createOrTruncate(system.context, file.name, &handle, &permanent);
    if (code != 0) {
        fail(file, code);
        file.state = FILE_CLOSED;
        return;
    }
    file.handle = handle;
    file.isPermanent = permanent;
    if (mode == FILE_OUTPUT) {
        bool device = false;
        if (int asked = system.isDevice(system.context, handle, &device); asked != 0) {
            fail(file, asked);
        }
        file.isDevice = device;
    }
}

}  // namespace

void attachFile(TextFile& file, TextIo& io) {
    file = TextFile{};
    file.io = &io;
}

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
    file.bufferOffset = 0;
    file.isDevice = false;
    file.isPermanent = false;
}

void openForReading(TextFile& file) { openAs(file, FILE_INPUT); }

void openForWriting(TextFile& file) { openAs(file, FILE_OUTPUT); }

void closeFile(TextFile& file) {
    if (file.state == FILE_OUTPUT) {
        flushBuffer(file);
    } else if (file.state != FILE_INPUT) {
        fail(file, platform::CODE_FILE_NOT_OPEN);
        return;
    }
    // Nothing of the data read stays to be taken: a waiting byte belongs to an open reader only.
    file.bufferEnd = 0;
    if (!file.isPermanent) {
        const platform::FileServices& system = *file.io->services;
        // A failure to release outranks one of writing out.
        if (int code = system.release(system.context, file.handle); code != 0) fail(file, code);
    }
    file.state = FILE_CLOSED;
}

}  // namespace textio
