// The warnings figures-explain gives: each kind's name, how sure it is and the words for its
// mistake, which the README's table of warnings and the manual page both use. A new warning is
// a row here and its row in each of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace explain {

// How sure a warning is: a mistake makes the result probably not what was meant; a note tells
// of something harmless.
enum class Severity : std::uint8_t { MISTAKE, NOTE };

// In the order they are looked for; the last one closes the table's check below.
enum class WarningKind : std::uint8_t {
    PICTURE_IS_FOLDER,
    INTERRUPTED,
    BYTE_ORDER_MARK,
    UTF_16,
    SUB_IN_HEADER,
    MISSING_COUNT,
    COUNT_OVERFLOW,
    COUNT_TOO_LARGE,
    ZERO_COUNT,
    NO_BYTE_AFTER_COUNT,
    BARE_LINE_FEED,
    EXTRA_COUNT,
    UTF_8_CELL,
    PRINTABLE_EMPTY_CELL,
    LINE_END_IN_PICTURE,
    TAB_INDENT,
    CONTROL_CELL,
    DATA_SHORT,
    TRAILING_LINE_END,
    DATA_LEFT_OVER,
};

struct WarningEntry {
    WarningKind kind;
    Severity severity;
    const char* name;   // in the text, the JSON, the drawing and figures-batch's reports
    const char* words;  // the mistake in short, as the docs' tables tell it
};

// In the order of the kinds.
inline constexpr WarningEntry WARNING_TABLE[] = {
    {WarningKind::PICTURE_IS_FOLDER, Severity::MISTAKE, "picture-is-folder",
     "the picture named is a folder"},
    {WarningKind::INTERRUPTED, Severity::NOTE, "interrupted",
     "the run was interrupted, and what it never read is not looked at"},
    {WarningKind::BYTE_ORDER_MARK, Severity::MISTAKE, "byte-order-mark", "a byte-order mark"},
    {WarningKind::UTF_16, Severity::MISTAKE, "utf-16", "UTF-16 text"},
    {WarningKind::SUB_IN_HEADER, Severity::MISTAKE, "sub-in-header",
     "a SUB in the header stops the reader in front of it"},
    {WarningKind::MISSING_COUNT, Severity::MISTAKE, "missing-count",
     "one count only on the first line"},
    {WarningKind::COUNT_OVERFLOW, Severity::MISTAKE, "count-overflow",
     "a count too large to be a number"},
    {WarningKind::COUNT_TOO_LARGE, Severity::MISTAKE, "count-too-large",
     "more rows or columns than the grid has"},
    {WarningKind::ZERO_COUNT, Severity::MISTAKE, "zero-count", "a count of 0"},
    {WarningKind::NO_BYTE_AFTER_COUNT, Severity::MISTAKE, "no-byte-after-count",
     "the CR is discarded and the line skip takes the next line"},
    {WarningKind::BARE_LINE_FEED, Severity::MISTAKE, "bare-line-feed",
     "the header line ends with a bare LF"},
    {WarningKind::EXTRA_COUNT, Severity::MISTAKE, "extra-count",
     "more than two numbers on the header line"},
    {WarningKind::UTF_8_CELL, Severity::MISTAKE, "utf-8-cell",
     "cells drawn with multi-byte UTF-8 characters"},
    {WarningKind::PRINTABLE_EMPTY_CELL, Severity::MISTAKE, "printable-empty-cell",
     "most cells are one of two printable bytes"},
    {WarningKind::LINE_END_IN_PICTURE, Severity::MISTAKE, "line-end-in-picture",
     "they are filled cells and move the rest of the picture along"},
    {WarningKind::TAB_INDENT, Severity::MISTAKE, "tab-indent",
     "tabs in front of the cells as indentation"},
    {WarningKind::CONTROL_CELL, Severity::MISTAKE, "control-cell",
     "tabs or other control bytes among the cells"},
    {WarningKind::DATA_SHORT, Severity::MISTAKE, "data-short",
     "the data ends before the last cell"},
    {WarningKind::TRAILING_LINE_END, Severity::NOTE, "trailing-line-end",
     "a line end after the last cell"},
    {WarningKind::DATA_LEFT_OVER, Severity::MISTAKE, "data-left-over",
     "bytes other than line ends follow the last cell"},
};

constexpr const WarningEntry& warningEntry(WarningKind kind) {
    return WARNING_TABLE[static_cast<std::size_t>(kind)];
}

// Row k is kind k's, and every kind has one.
constexpr bool rowPerKind() {
    for (std::size_t at = 0; at < std::size(WARNING_TABLE); ++at) {
        if (static_cast<std::size_t>(WARNING_TABLE[at].kind) != at) return false;
    }
    return std::size(WARNING_TABLE) == static_cast<std::size_t>(WarningKind::DATA_LEFT_OVER) + 1;
}
static_assert(rowPerKind(), "one row per kind, in the kinds' order");

// One warning of a picture: its kind and the words for this picture's bytes.
struct Warning {
    WarningKind kind;
    std::string text;

    [[nodiscard]] const char* name() const { return warningEntry(kind).name; }
    [[nodiscard]] Severity severity() const { return warningEntry(kind).severity; }
};

}  // namespace explain
