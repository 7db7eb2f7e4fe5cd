// The one buffer a report is written into, piece by piece, and then handed over whole as the
// string it became: no piece is a string of its own, and the buffer is sized once from what the
// report expects to hold, growing only when that was too little.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace explain {

class OutputBuffer {
public:
    // expected: about how many bytes the report will hold.
    explicit OutputBuffer(std::size_t expected) { text.resize(expected); }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // Where the next count bytes go; written there, they are kept by wrote(count).
    char* room(std::size_t count) {
        if (text.size() - length < count) grow(count);
        return text.data() + length;
    }
    void wrote(std::size_t count) { length += count; }

    void append(const char* bytes, std::size_t count) {
        if (count == 0) return;  // bytes may then be null, as an empty vector's data are
        std::memcpy(room(count), bytes, count);
        length += count;
    }
    void put(char byte) {
        *room(1) = byte;
        ++length;
    }

    [[nodiscard]] std::size_t size() const { return length; }
    [[nodiscard]] std::string_view view() const { return {text.data(), length}; }
    void clear() { length = 0; }

    // What was written; the buffer is empty afterwards.
    std::string take() {
        text.resize(length);
        length = 0;
        return std::move(text);
    }

private:
    // Room for count more bytes, and twice the size at least, so that a report that outgrows
    // its estimate is copied only a few times. Out of line, so that the writing stays small.
    void grow(std::size_t count);

    std::string text;  // all of it writable; the first length bytes written
    std::size_t length = 0;
};

}  // namespace explain
