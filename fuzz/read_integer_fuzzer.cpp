// Fuzzes the number reader on any bytes with any fill size: it must keep its buffer in bounds
// and read exactly what it reads when each fill delivers all 128 bytes.
//
// Input: one control byte (the most bytes one read delivers, 1 to 128), then the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/fake_system.h"
#include "textio/text_file.h"
#include "textio/text_reader.h"

namespace {

// The values read and the code pending after each operation. A number that reads as 0 with no
// failure is followed by readChar, so that a byte 26 does not hold the reader in place; each
// round thus consumes a byte or meets the end, and one round per byte reaches the end.
std::vector<long long> readAll(const std::string& file, int readChunk) {
    support::FakeSystem fs;
    fs.files["in"].bytes = file;
    fs.readChunk = readChunk;
    textio::TextIo io{&fs.services(), 0, false, nullptr, false};
    textio::TextFile reader;
    textio::attachFile(reader, io);
    textio::bindName(reader, "in");
    textio::openForReading(reader);
    std::vector<long long> seen;
    const std::size_t rounds = file.size() + 2;
    for (std::size_t i = 0; i < rounds && io.pendingIoError == 0; ++i) {
        std::int32_t value = textio::readInteger(reader);
        seen.push_back(value);
        seen.push_back(io.pendingIoError);
        if (value == 0 && io.pendingIoError == 0) seen.push_back(textio::readChar(reader));
        if (reader.bufferPosition > reader.bufferEnd ||
            reader.bufferEnd > textio::TEXT_BUFFER_SIZE) {
            std::fprintf(stderr, "broken: buffer bounds\n");
            __builtin_trap();
        }
    }
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int readChunk = data[0] % 128 + 1;
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    if (readAll(file, readChunk) != readAll(file, 0)) {
        std::fprintf(stderr, "broken: the numbers read depend on the fill size\n");
        __builtin_trap();
    }
    return 0;
}
