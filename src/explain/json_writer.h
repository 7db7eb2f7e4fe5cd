// A small JSON writer straight into a report's buffer: values are appended with the commas
// between them, keys are names settled when compiling, strings of bytes follow the one rule of
// json/json_string.h, and words go in through Words, each character beyond ASCII as \uXXXX.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "explain/output_buffer.h"
#include "explain/words.h"
#include "json/json_string.h"

namespace explain {

// Stands in a key that a JSON string would not take as it is: calling it is no constant
// expression, so such a key does not compile.
inline void keyNeedsAnEscape() {}

// A key of an object, checked when compiling: its bytes need no escape, so they are written as
// they are.
struct Key {
    const char* name;
    std::size_t length;

    template <std::size_t N>
    // NOLINTNEXTLINE(google-explicit-constructor): a literal is the key itself
    consteval Key(const char (&literal)[N]) : name(literal), length(N - 1) {
        if (!json::unescaped(literal, N - 1)) keyNeedsAnEscape();
    }
};

class JsonWriter {
public:
    explicit JsonWriter(OutputBuffer& out) : out_(out) {}

    JsonWriter& open(char bracket) {
        separate();
        out_.push_back(bracket);
        fresh_ = true;
        return *this;
    }
    JsonWriter& close(char bracket) {
        out_.push_back(bracket);
        fresh_ = false;
        return *this;
    }
    JsonWriter& key(Key key) {
        char* at = out_.room(key.length + 4);
        std::size_t length = 0;
        if (!fresh_) at[length++] = ',';
        at[length++] = '"';
        std::memcpy(at + length, key.name, key.length);
        length += key.length;
        at[length++] = '"';
        at[length++] = ':';
        out_.used(length);
        fresh_ = true;
        return *this;
    }
    // A key known only when running, escaped as a string of bytes.
    JsonWriter& keyOf(std::string_view name) {
        string(name);
        out_.push_back(':');
        fresh_ = true;
        return *this;
    }
    template <std::integral Number>
        requires(!std::same_as<Number, bool>)
    JsonWriter& number(Number value) {
        separate();
        Words(out_, Words::Form::JSON) << value;
        return *this;
    }
    JsonWriter& boolean(bool value) {
        separate();
        value ? out_.append("true", 4) : out_.append("false", 5);
        return *this;
    }
    JsonWriter& null() {
        separate();
        out_.append("null", 4);
        return *this;
    }
    // A string of bytes, one character per byte.
    JsonWriter& string(std::string_view bytes) {
        separate();
        const auto* first = reinterpret_cast<const unsigned char*>(bytes.data());
        json::appendString(out_, first, first + bytes.size());
        return *this;
    }
    JsonWriter& string(const Bytes& bytes) {
        separate();
        json::appendString(out_, bytes.data(), bytes.data() + bytes.size());
        return *this;
    }
    // A string of words, which write(Words&) writes.
    template <std::invocable<Words&> Write>
    JsonWriter& words(Write write) {
        separate();
        out_.push_back('"');
        Words words(out_, Words::Form::JSON);
        write(words);
        out_.push_back('"');
        return *this;
    }
    JsonWriter& words(std::string_view text) {
        return words([text](Words& out) { out << Text(text); });
    }
    // A cell as [row, column].
    JsonWriter& pair(std::uint16_t row, std::uint16_t column) {
        separate();
        Words(out_, Words::Form::JSON) << '[' << row << ',' << column << ']';
        return *this;
    }

private:
    void separate() {
        if (!fresh_) out_.push_back(',');
        fresh_ = false;
    }

    OutputBuffer& out_;
    bool fresh_ = true;  // nothing written yet in the current object or array, or after a key
};

}  // namespace explain
