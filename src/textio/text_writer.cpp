// The buffered text writer.
#include "textio/text_writer.h"

#include "platform/program_codes.h"

namespace textio {
namespace {

constexpr int MAX_NUMBER_TEXT = 11;  // ten digits and a sign

bool mayAppend(TextFile& writer) {
    if (isHeld(*writer.io)) return false;
    if (writer.state != FILE_OUTPUT) {
        failIo(*writer.io, platform::CODE_NOT_OPEN_FOR_WRITING);
        return false;
    }
    return true;
}

// A full buffer goes out before the next byte is stored, so it never stays full between calls.
void store(TextFile& writer, unsigned char byte) {
    writer.buffer[writer.bufferPosition++] = byte;
    if (writer.bufferPosition == TEXT_BUFFER_SIZE) flushBuffer(writer);
}

void appendSpaces(TextFile& writer, int count) {
    if (!mayAppend(writer)) return;
    for (int i = 0; i < count; ++i) store(writer, ' ');
}

void appendBytes(TextFile& writer, const unsigned char* bytes, int count) {
    if (!mayAppend(writer)) return;
    for (int i = 0; i < count; ++i) store(writer, bytes[i]);
}

}  // namespace

void writeInteger(TextFile& writer, std::int32_t value, std::int16_t width) {
    unsigned char text[MAX_NUMBER_TEXT];
    int start = MAX_NUMBER_TEXT;
    // The magnitude is taken unsigned so that the most negative value has one too.
    std::uint32_t magnitude =
        value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do {
        text[--start] = static_cast<unsigned char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) text[--start] = '-';
    int length = MAX_NUMBER_TEXT - start;
    if (width > length) appendSpaces(writer, width - length);
    appendBytes(writer, text + start, length);
}

void writeChar(TextFile& writer, unsigned char character, std::int16_t width) {
    if (width > 1) appendSpaces(writer, width - 1);
    appendBytes(writer, &character, 1);
}

void writeLineEnd(TextFile& writer) {
    static constexpr unsigned char LINE_END[] = {13, 10};
    if (!mayAppend(writer)) return;
    for (unsigned char byte : LINE_END) store(writer, byte);
    if (writer.isDevice) flushBuffer(writer);
}

void flushBuffer(TextFile& writer) {
    int count = writer.bufferPosition;
    // Bytes that fail to arrive are dropped, never tried again.
    writer.bufferPosition = 0;
    const platform::FileServices& system = *writer.io->services;
    int written = 0;
    int code = system.writeOnce(system.context, writer.handle, writer.buffer, count, &written);
    if (code != 0) {
        failIo(*writer.io, static_cast<std::uint16_t>(code));
    } else if (!writer.isDevice && written < count) {
        failIo(*writer.io, platform::CODE_DISK_FULL);
    }
}

}  // namespace textio
