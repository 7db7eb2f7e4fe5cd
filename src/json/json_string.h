// A JSON string of raw bytes, one character per byte, as figures-explain and figures-batch both
// write them: the quote and the backslash escaped, CR, LF and TAB by name, every other byte
// outside printable ASCII as \u00XX, so that a tool reading the string gets each byte back as
// the character of that code.
#pragma once

#include <cstddef>
#include <string>

namespace json {

// A byte that goes into such a string as it is.
constexpr bool unescaped(unsigned char byte) {
    return byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\';
}

// Whether the bytes all go in as they are; when compiling, this tells a key or a piece of
// words that needs no escape at all.
constexpr bool unescaped(const char* bytes, std::size_t length) {
    for (std::size_t at = 0; at < length; ++at) {
        if (!unescaped(static_cast<unsigned char>(bytes[at]))) return false;
    }
    return true;
}

// The inside of such a string, appended to out (a std::string, or any text with its append of
// a pointer and a count): the bytes that need no escape go in by runs, since a page's JSON
// holds mostly words.
template <typename Out>
void appendEscaped(Out& out, const unsigned char* begin, const unsigned char* end) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    const unsigned char* run = begin;
    auto flush = [&out, &run](const unsigned char* at) {
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(at - run));
    };
    for (const unsigned char* at = begin; at != end; ++at) {
        unsigned char byte = *at;
        if (unescaped(byte)) continue;
        flush(at);
        run = at + 1;
        if (byte == '"' || byte == '\\') {
            const char escape[] = {'\\', static_cast<char>(byte)};
            out.append(escape, 2);
        } else if (byte == '\r') {
            out.append("\\r", 2);
        } else if (byte == '\n') {
            out.append("\\n", 2);
        } else if (byte == '\t') {
            out.append("\\t", 2);
        } else {
            const char escape[] = {'\\', 'u', '0', '0', HEX[byte >> 4], HEX[byte & 0xF]};
            out.append(escape, 6);
        }
    }
    flush(end);
}

template <typename Out>
void appendString(Out& out, const unsigned char* begin, const unsigned char* end) {
    out.append("\"", 1);
    appendEscaped(out, begin, end);
    out.append("\"", 1);
}

}  // namespace json
