// A small reader of JSON texts as figures-batch writes them (strings of bytes, one character
// per byte), for reading its own reports back: a text is taken whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace batch {

struct JsonValue {
    enum class Kind : std::uint8_t { NULL_VALUE, BOOLEAN, NUMBER, STRING, ARRAY, OBJECT };
    Kind kind = Kind::NULL_VALUE;
    bool boolean = false;
    std::string text;               // STRING: its bytes; NUMBER: as written
    std::vector<std::string> keys;  // OBJECT: the members' names, in order
    std::vector<JsonValue> items;   // ARRAY: the items; OBJECT: the members' values

    // OBJECT: the value of the member named key, or null.
    [[nodiscard]] const JsonValue* find(std::string_view key) const;
    // NUMBER written as decimal digits alone that fit in 64 bits: true with its value.
    bool count(std::uint64_t& value) const;
};

// The value that the whole text is (spaces around it aside): true, or false when the text is
// no JSON, or holds a character beyond one byte (\u0100 and above, or a byte above 0x7F) that
// no report of figures-batch holds, or nests deeper than such a report.
bool readJson(std::string_view text, JsonValue& value);

}  // namespace batch
