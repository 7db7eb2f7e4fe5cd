// A JSON string of raw bytes, one character per byte, as figures-explain and figures-batch both
// write them: the quote and the backslash escaped, CR, LF and TAB by name, every other byte
// outside printable ASCII as \u00XX, so that a tool reading the string gets each byte back as
// the character of that code.
#pragma once

#include <string>

namespace json {

// The inside of such a string: the bytes that need no escape go in by runs, since a page's
// JSON holds mostly words.
inline void appendEscaped(std::string& out, const unsigned char* begin, const unsigned char* end) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    const unsigned char* run = begin;
    for (const unsigned char* at = begin; at != end; ++at) {
        unsigned char byte = *at;
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') continue;
        out.append(run, at);
        run = at + 1;
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else {
            out += "\\u00";
            out += HEX[byte >> 4];
            out += HEX[byte & 0xF];
        }
    }
    out.append(run, end);
}

inline void appendString(std::string& out, const unsigned char* begin, const unsigned char* end) {
    out += '"';
    appendEscaped(out, begin, end);
    out += '"';
}

}  // namespace json
