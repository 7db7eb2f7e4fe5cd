// Bytes for a person to read on a terminal, as figures-explain and figures-batch both show them:
// a byte by its name (SP, CR, LF, TAB, NUL, SUB, a printable character in quotes, else hex), a
// run of printable ones as one quoted string. A name or an argument stays as it is when every
// byte of it is printable ASCII; otherwise it is shown in those words, so that no control byte
// (C0, DEL or C1) and no byte that a terminal might take for part of a character reaches it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace text {

// Printable ASCII but the space, which a quoted run would hide.
inline bool printableByte(unsigned char byte) { return byte > 32 && byte < 127; }

inline std::string byteName(unsigned char byte) {
    switch (byte) {
        case 32:
            return "SP";
        case 13:
            return "CR";
        case 10:
            return "LF";
        case 9:
            return "TAB";
        case 0:
            return "NUL";
        case 26:
            return "SUB";
        default:
            break;
    }
    char name[8];
    if (printableByte(byte)) {
        (void)std::snprintf(name, sizeof name, "\"%c\"", byte);
    } else {
        (void)std::snprintf(name, sizeof name, "0x%02X", byte);
    }
    return name;
}

// The bytes [from, to) of any source that tells which of them it holds (has) and gives each
// (at), in byteName's words, cut after limit bytes or at the first byte not held, with a count
// of the rest.
template <typename Has, typename At>
std::string describeBytes(Has has, At at, std::uint64_t from, std::uint64_t to, std::size_t limit) {
    std::string shown;
    std::uint64_t last = std::min<std::uint64_t>(to, from + limit);
    std::uint64_t next = from;
    while (next < last && has(next)) {
        if (!shown.empty()) shown += ' ';
        if (printableByte(at(next))) {
            shown += '"';
            while (next < last && has(next) && printableByte(at(next))) {
                shown += static_cast<char>(at(next++));
            }
            shown += '"';
        } else {
            shown += byteName(at(next++));
        }
    }
    if (next < to) shown += " ... (" + std::to_string(to - next) + " more)";
    return shown;
}

// Whether every byte is printable ASCII, the space included.
inline bool plainText(const char* bytes, std::size_t length) {
    return std::all_of(bytes, bytes + length, [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte >= 32 && byte < 127;
    });
}

// A name or an argument for a terminal, appended.
inline void appendShownName(std::string& out, const char* name, std::size_t length) {
    if (plainText(name, length)) {
        out.append(name, length);
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    out += describeBytes([length](std::uint64_t at) { return at < length; },
                         [bytes](std::uint64_t at) { return bytes[at]; }, 0, length, length);
}

inline std::string shownName(const std::string& name) {
    std::string shown;
    appendShownName(shown, name.data(), name.size());
    return shown;
}

// An argument inside a message: in single quotes when it is plain, else in byteName's words.
inline std::string quoted(const std::string& argument) {
    if (plainText(argument.data(), argument.size())) return "'" + argument + "'";
    return shownName(argument);
}

}  // namespace text
