// A small JSON writer straight into a report's buffer: values are appended with the commas
// between them, keys are names settled when compiling, strings of bytes follow the one rule of
// json/json_string.h, and words go in through Words, each character beyond ASCII as \uXXXX.
#pragma once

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

// Called, when compiling, for a key that a JSON string would not take as it is: a call of it
// is no constant expression, so such a key does not compile.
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
    explicit JsonWriter(OutputBuffer& buffer) : out(buffer) {}

    JsonWriter& open(char bracket) {
        separate();
        out.put(bracket);
        fresh = true;
        return *this;
    }
    JsonWriter& close(char bracket) {
        out.put(bracket);
        fresh = false;
        return *this;
    }
    JsonWriter& key(Key key) {
        char* at = out.room(key.length + 4);
        std::size_t length = 0;
        if (!fresh) at[length++] = ',';
        at[length++] = '"';
        std::memcpy(at + length, key.name, key.length);
        length += key.length;
        at[length++] = '"';
        at[length++] = ':';
        out.wrote(length);
        fresh = true;
        return *this;
    }
    // A key known only when running, escaped as a string of bytes.
    JsonWriter& keyOf(std::string_view name) {
        string(name);
        out.put(':');
        fresh = true;
        return *this;
    }
    template <WholeNumber Number>
    JsonWriter& number(Number value) {
        separate();
        Words(out, Words::Form::JSON) << value;
        return *this;
    }
    JsonWriter& boolean(bool value) {
        separate();
        value ? out.append("true", 4) : out.append("false", 5);
        return *this;
    }
    JsonWriter& null() {
        separate();
        out.append("null", 4);
        return *this;
    }
    // A string of bytes, one character per byte.
    JsonWriter& string(std::string_view bytes) {
        separate();
        const auto* first = reinterpret_cast<const unsigned char*>(bytes.data());
        json::appendString(out, first, first + bytes.size());
        return *this;
    }
    JsonWriter& string(const Bytes& bytes) {
        separate();
        json::appendString(out, bytes.data(), bytes.data() + bytes.size());
        return *this;
    }
    // A string of bytes that write(Words&) writes.
    template <std::invocable<Words&> Write>
    JsonWriter& string(Write write) {
        return quoted(write, Words::Form::JSON_BYTES);
    }
    // A string of words, which write(Words&) writes.
    template <std::invocable<Words&> Write>
    JsonWriter& words(Write write) {
        return quoted(write, Words::Form::JSON);
    }
    JsonWriter& words(std::string_view text) {
        return words([text](Words& inside) { inside << Text(text); });
    }
    // A cell as [row, column].
    JsonWriter& pair(std::uint16_t row, std::uint16_t column) {
        separate();
        Words(out, Words::Form::JSON) << '[' << row << ',' << column << ']';
        return *this;
    }

private:
    template <typename Write>
    JsonWriter& quoted(Write write, Words::Form form) {
        separate();
        out.put('"');
        Words words(out, form);
        write(words);
        out.put('"');
        return *this;
    }
    void separate() {
        if (!fresh) out.put(',');
        fresh = false;
    }

    OutputBuffer& out;
    bool fresh = true;  // nothing written yet in the current object or array, or after a key
};

}  // namespace explain
