// The one buffer a report is written into, piece by piece, and then handed over whole as the
// string it became: no piece is a string of its own, and the buffer is sized once from what the
// report expects to hold, growing only when that was too little.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace explain {

class OutputBuffer {
public:
    // expected: about how many bytes the report will hold.
    explicit OutputBuffer(std::size_t expected) { text_.resize(expected); }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // Where the next count bytes go; written there, they are kept by used(count).
    char* room(std::size_t count) {
        if (text_.size() - used_ < count) grow(count);
        return text_.data() + used_;
    }
    void used(std::size_t count) { used_ += count; }

    void append(const char* bytes, std::size_t count) {
        std::memcpy(room(count), bytes, count);
        used_ += count;
    }
    void push_back(char byte) {
        *room(1) = byte;
        ++used_;
    }

    [[nodiscard]] std::size_t size() const { return used_; }

    // What was written; the buffer is empty afterwards.
    std::string take() {
        text_.resize(used_);
        used_ = 0;
        return std::move(text_);
    }

private:
    // Room for count more bytes, and twice the size at least, so that a report that outgrows
    // its estimate is copied only a few times. Out of line, so that the writing stays small.
    void grow(std::size_t count);

    std::string text_;  // all of it writable; the first used_ bytes written
    std::size_t used_ = 0;
};

}  // namespace explain
