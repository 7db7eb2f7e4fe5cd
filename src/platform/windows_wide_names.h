// Names as UTF-8 bytes on the program's side and UTF-16 on Windows' side, so that every name
// Windows holds can be named: the wide calls take them. Ill-formed UTF-16 (a surrogate on its
// own, which Windows allows in a name) goes as the three bytes UTF-8 would give its code, so
// that a name read from the system comes back to it as it was. No heap: the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The UTF-16 of the UTF-8 bytes, ended by a 0, in out's capacity units: the units written
// before the 0, or -1 when the bytes are no UTF-8 or out is too small.
inline int wideFromUtf8(const char* bytes, wchar_t* out, int capacity) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    int count = 0;
    while (*at != 0) {
        std::uint32_t code = *at;
        int more = 0;
        if (code >= 0xF0 && code < 0xF5) {
            code &= 0x07;
            more = 3;
        } else if (code >= 0xE0 && code < 0xF0) {
            code &= 0x0F;
            more = 2;
        } else if (code >= 0xC2 && code < 0xE0) {
            code &= 0x1F;
            more = 1;
        } else if (code >= 0x80) {
            return -1;
        }
        ++at;
        for (int i = 0; i < more; ++i, ++at) {
            if ((*at & 0xC0) != 0x80) return -1;
            code = code << 6 | (*at & 0x3FU);
        }
        // Overlong forms and codes beyond Unicode are no UTF-8.
        if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF))) {
            return -1;
        }
        int units = code >= 0x10000 ? 2 : 1;
        if (count + units >= capacity) return -1;
        if (units == 2) {
            code -= 0x10000;
            out[count++] = static_cast<wchar_t>(0xD800 + (code >> 10));
            out[count++] = static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
        } else {
            out[count++] = static_cast<wchar_t>(code);
        }
    }
    out[count] = 0;
    return count;
}

// The UTF-8 of the UTF-16 units up to their 0, appended to out by put(byte).
template <typename Put>
void utf8FromWide(const wchar_t* units, Put put) {
    for (const wchar_t* at = units; *at != 0; ++at) {
        std::uint32_t code = static_cast<std::uint16_t>(*at);
        if (code >= 0xD800 && code < 0xDC00 && at[1] >= 0xDC00 && at[1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint16_t>(at[1]) - 0xDC00);
            ++at;
        }
        if (code < 0x80) {
            put(static_cast<char>(code));
        } else if (code < 0x800) {
            put(static_cast<char>(0xC0 | code >> 6));
            put(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            put(static_cast<char>(0xE0 | code >> 12));
            put(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            put(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            put(static_cast<char>(0xF0 | code >> 18));
            put(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
            put(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            put(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
}

}  // namespace platform
