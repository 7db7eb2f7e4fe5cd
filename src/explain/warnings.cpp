// The likely mistakes: each is read off the bytes and what the reader did with them, and each
// says what to write instead. The advice for the header always gives the whole layout, since a
// fix of one byte alone tends to give a file that is wrong in another way.
#include "explain/warnings.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>

#include "explain/picture_chars.h"
#include "explain/picture_fix.h"
#include "platform/program_codes.h"

namespace explain {
namespace {

std::string at(Offset offset) { return "offset " + std::to_string(offset); }

std::string cellName(std::uint32_t row, std::uint32_t column) {
    return "row " + std::to_string(row) + ", column " + std::to_string(column);
}

bool isLineEnd(unsigned char byte) { return byte == CR || byte == LF; }

// The layout figures reads, with the header it should have: the counts' own bytes when they
// were read, else the words standing for them.
std::string layout(const std::string& rows, const std::string& columns) {
    return "write the whole layout: the two counts, one byte (a space), CR LF, then the cells "
           "with no line end between rows or after the last; here the header is " +
           rows + " SP " + columns + " SP CR LF";
}

// The cells as the bytes from offset from to the end of the file give them once every line end
// is left out, for a picture of rows x columns: what else must change for them to fill it
// exactly, a clause to follow the advice to leave the line ends out (empty when nothing else
// must), or none when those bytes were not all read. Lines that match the rows in number tell
// which rows lack cells; an editor tends to drop the spaces at a row's end.
std::optional<std::string> fillAdvice(const Explanation& explanation, Offset from,
                                      std::uint32_t rows, std::uint32_t columns) {
    const PictureBytes& b = explanation.bytes;
    if (!b.fileSize || from > *b.fileSize || rows == 0 || columns == 0) return std::nullopt;
    Offset end = *b.fileSize;
    if (b.keptFrom(from, end) != end - from) return std::nullopt;
    struct Line {
        Offset start;
        Offset length;
    };
    std::vector<Line> lines;
    Offset others = 0;
    for (Offset i = from; i < end;) {
        Offset start = i;
        while (i < end && !isLineEnd(b.at(i))) ++i;
        if (i > start) lines.push_back({start, i - start});
        others += i - start;
        // CR LF is one line end; CR and LF alone are one each.
        if (i < end && b.at(i) == CR && i + 1 < end && b.at(i + 1) == LF) ++i;
        if (i < end) ++i;
    }
    std::size_t cells = std::size_t{rows} * columns;
    bool byRows = lines.size() == rows;
    for (const Line& line : lines) byRows = byRows && line.length <= columns;
    if (byRows && others < cells) {
        std::string shortRows;
        std::size_t told = 0;
        std::size_t more = 0;
        for (std::size_t row = 0; row < lines.size(); ++row) {
            Offset missing = columns - lines[row].length;
            if (missing == 0) continue;
            if (told++ == 3) {
                ++more;
                continue;
            }
            shortRows += std::string(told > 1 ? "; " : "") + "row " + std::to_string(row + 1) +
                         " (" + at(lines[row].start) + ") has " +
                         std::to_string(lines[row].length) + ", so add " +
                         counted(missing, "space") + " at its end";
        }
        if (more > 0) shortRows += "; and " + counted(more, "row") + " more";
        return "make each row " + counted(columns, "byte") + ": " + shortRows;
    }
    if (others == cells) return std::string();
    if (others < cells) {
        return "the bytes left are then " + std::to_string(others) + " of the " +
               std::to_string(cells) + " cells: add the missing " + std::to_string(cells - others) +
               " at the end, a space for each empty one";
    }
    return "the bytes left are then " + std::to_string(others) + ", more than the " +
           std::to_string(cells) + " cells: make the counts the picture's rows and columns";
}

// Where the cells of the layout begin: after the file's first line end, as its writer meant.
Offset afterFirstLine(const PictureBytes& b) {
    Offset i = 0;
    while (b.has(i) && !isLineEnd(b.at(i))) ++i;
    if (b.has(i) && b.at(i) == CR && b.has(i + 1) && b.at(i + 1) == LF) return i + 2;
    return b.has(i) ? i + 1 : i;
}

std::string countText(const Explanation& explanation, const std::optional<CountRead>& count,
                      const char* otherwise) {
    if (!count || count->start == count->end) return otherwise;
    if (count->value != count->kept || count->kept > GRID_SIDE || count->kept == 0)
        return otherwise;
    return describeBytes(explanation.bytes, count->start, count->end);
}

// A printable byte that stands for the empty cells, among the cells' bytes: most are one of two
// printable ones and hardly any is a space.
std::optional<BlankStandIn> blankStandIn(const Bytes& cellBytes) {
    std::array<std::size_t, 256> counts{};
    for (unsigned char byte : cellBytes) ++counts[byte];
    std::map<std::uint32_t, std::size_t> seen;
    for (std::uint32_t byte = SP + 1; byte < 127; ++byte) {
        if (counts[byte] > 0) seen.emplace(byte, counts[byte]);
    }
    // One printable byte alone stands for nothing: the common picture of "#" and spaces.
    if (seen.size() < 2) return std::nullopt;
    return explain::blankStandIn(seen, counts[SP], cellBytes.size());
}

std::string quotedByte(unsigned char byte) {
    return "\"" + std::string(1, static_cast<char>(byte)) + "\"";
}

// The whole layout with the header's own counts, and what the cells after the header's line
// need beside leaving out their line ends.
std::string headerLayout(const Explanation& explanation) {
    std::string advice = layout(countText(explanation, explanation.header.rows, "ROWS"),
                                countText(explanation, explanation.header.columns, "COLUMNS"));
    Offset body = afterFirstLine(explanation.bytes);
    std::optional<std::string> fill =
        fillAdvice(explanation, body, explanation.rowCount, explanation.columnCount);
    if (fill && !fill->empty()) advice += "; " + *fill;
    // Cells that the skip took never reached the picture, so a printable blank among them is
    // told here.
    if (fill) {
        Bytes cells;
        for (Offset i = body; i < *explanation.bytes.fileSize; ++i) {
            if (!isLineEnd(explanation.bytes.at(i))) cells.push_back(explanation.bytes.at(i));
        }
        if (std::optional<BlankStandIn> standIn = blankStandIn(cells)) {
            advice += "; and if " + quotedByte(static_cast<unsigned char>(standIn->blank)) +
                      " means an empty cell, write a space in its place";
        }
    }
    return advice;
}

void folderWarning(const Explanation& explanation, std::vector<Warning>& out) {
    if (!explanation.pictureIsFolder) return;
    out.push_back({WarningKind::PICTURE_IS_FOLDER,
                   shownName(explanation.pictureName) +
                       " is a folder, not a file: figures cannot read it and stops; put the "
                       "picture into a file (figures reads test.dat in the folder it runs in)"});
}

void encodingWarnings(const Explanation& explanation, std::vector<Warning>& out) {
    const PictureBytes& b = explanation.bytes;
    auto is = [&b](Offset offset, unsigned char byte) {
        return b.has(offset) && b.at(offset) == byte;
    };
    if (is(0, 0xEF) && is(1, 0xBB) && is(2, 0xBF)) {
        out.push_back({WarningKind::BYTE_ORDER_MARK,
                       "the file begins with a UTF-8 byte-order mark (0xEF 0xBB 0xBF at offsets "
                       "0 to 2): the first count begins with it and is not a number, so figures "
                       "stops with 106; save the file without a byte-order mark"});
    } else if ((is(0, 0xFF) && is(1, 0xFE)) || (is(0, 0xFE) && is(1, 0xFF))) {
        out.push_back({WarningKind::UTF_16,
                       "the file begins with a UTF-16 byte-order mark (" + describeBytes(b, 0, 2) +
                           " at offsets 0 to 1): figures reads single bytes, the first "
                           "count is not a number and figures stops with 106; save "
                           "the file as plain ASCII"});
    } else if (b.has(3) && ((b.at(1) == 0 && b.at(3) == 0 && b.at(0) != 0) ||
                            (b.at(0) == 0 && b.at(2) == 0 && b.at(1) != 0))) {
        out.push_back({WarningKind::UTF_16,
                       "the file looks like UTF-16 text without a mark (" + describeBytes(b, 0, 4) +
                           " at offsets 0 to 3): figures reads single bytes, so every "
                           "NUL is a byte of its own, passed over between the counts "
                           "and a filled cell in the picture; save the file as plain "
                           "ASCII"});
    }
}

// The length of the line that begins at from, when a kept line end closes it.
std::optional<Offset> lineLength(const PictureBytes& b, Offset from) {
    for (Offset i = from; b.has(i); ++i) {
        if (isLineEnd(b.at(i))) return i - from;
    }
    return std::nullopt;
}

// Where a count read nothing because a SUB stood in front of it: the reader stops there.
std::optional<Offset> countStoppedAtSub(const Explanation& explanation) {
    const HeaderRead& header = explanation.header;
    const PictureBytes& b = explanation.bytes;
    for (const std::optional<CountRead>& count : {header.rows, header.columns}) {
        if (count && count->start == count->end && b.has(count->start) &&
            b.at(count->start) == SUB) {
            return count->start;
        }
    }
    return std::nullopt;
}

// Where the line skip stopped in front of a SUB on the header's line.
std::optional<Offset> skipStoppedAtSub(const Explanation& explanation) {
    const HeaderRead& header = explanation.header;
    const PictureBytes& b = explanation.bytes;
    if (!header.countsAccepted || header.skipEnd != SkipEnd::END_OF_FILE_CHAR) return std::nullopt;
    // A bare LF before it ended the line as its writer meant it: the SUB is then in the cells.
    for (Offset i = header.skipStart; i < header.cellsStart; ++i) {
        if (!b.has(i) || b.at(i) == LF) return std::nullopt;
    }
    return header.cellsStart;
}

// A SUB on the header's line: the reader stops in front of it, wherever it stands but as the
// byte discarded after the counts.
void subWarning(const Explanation& explanation, std::vector<Warning>& out) {
    const HeaderRead& header = explanation.header;
    const PictureBytes& b = explanation.bytes;
    std::string did;
    std::optional<Offset> sub = countStoppedAtSub(explanation);
    if (sub) {
        bool both = header.rows && header.rows->start == header.rows->end;
        did = both ? "both counts read as 0" : "the column count reads as 0";
        if (header.countsAccepted && header.discardedAt && *header.discardedAt == *sub) {
            did += ", the SUB is then the byte discarded after them";
            if (header.skipStart < header.cellsStart) {
                did += ", and the line skip takes the rest of its line (" +
                       describeBytes(b, header.skipStart, header.cellsStart) + " at " +
                       offsetRange(header.skipStart, header.cellsStart) + ")";
            }
        }
        if (header.countsAccepted) did += ", so the picture has no cell and the result is 0 0";
    } else if ((sub = skipStoppedAtSub(explanation))) {
        did =
            "the line skip stops in front of it, so the cells begin with the SUB and the rest "
            "of the header's line";
    } else {
        return;
    }
    out.push_back({WarningKind::SUB_IN_HEADER,
                   "a SUB (byte 26) at " + at(*sub) +
                       " stands in the header, and the reader stops in front of a SUB: " + did +
                       "; delete it"});
}

// A count that looks like a number but lies beyond those the reader takes: it is no number.
void overflowWarning(const Explanation& explanation, std::vector<Warning>& out) {
    const HeaderRead& header = explanation.header;
    const PictureBytes& b = explanation.bytes;
    const std::optional<CountRead>* counts[] = {&header.rows, &header.columns};
    for (std::size_t which = 0; which < 2; ++which) {
        const std::optional<CountRead>& count = *counts[which];
        if (!count || count->isNumber || count->start == count->end) continue;
        Bytes token;
        for (Offset i = count->start; i < count->end && b.has(i); ++i) token.push_back(b.at(i));
        if (!looksLikeNumber(token.data(), token.size())) continue;
        out.push_back({WarningKind::COUNT_OVERFLOW,
                       std::string("the ") + COUNT_NAMES[which] + " " +
                           describeBytes(b, count->start, count->end) + " at " +
                           offsetRange(count->start, count->end) +
                           " is too large to be a number: figures reads numbers from "
                           "-2147483648 to 2147483647 (or of 8 hexadecimal digits after \"$\"), "
                           "keeps the low 16 bits of those, and stops with 106 on this one; give "
                           "the picture's " +
                           COUNT_NAMES[which] + ", 1 to " + std::to_string(GRID_SIDE)});
    }
}

// One count on the first line: the reader looks for the second one on the next line, in the
// picture itself.
void missingCountWarning(const Explanation& explanation, std::vector<Warning>& out) {
    const HeaderRead& header = explanation.header;
    const PictureBytes& b = explanation.bytes;
    if (!header.rows || !header.columns || header.rows->start == header.rows->end) return;
    const CountRead& rows = *header.rows;
    const CountRead& columns = *header.columns;
    Offset lineEnd = rows.end;
    while (lineEnd < columns.start && b.has(lineEnd) && !isLineEnd(b.at(lineEnd))) ++lineEnd;
    bool noSecond = columns.start == columns.end;
    if (noSecond && b.has(columns.start) && b.at(columns.start) == SUB) return;
    bool lineEndFound = lineEnd < columns.start && b.has(lineEnd);
    if (!lineEndFound && !noSecond) return;
    // The picture's first line tells the column count when it has a line end.
    Offset next = lineEnd;
    while (b.has(next) && isLineEnd(b.at(next)) && next < lineEnd + 2) ++next;
    std::optional<Offset> width = lineLength(b, next);
    std::string columnsText = width && *width > 0 && *width <= GRID_SIDE
                                  ? "\"" + std::to_string(*width) + "\""
                                  : std::string("COLUMNS");
    std::string took = noSecond
                           ? "the data ends before a second count, which reads as 0"
                           : "the reader passes over the line end and takes " +
                                 describeBytes(b, columns.start, columns.end) + " at " +
                                 offsetRange(columns.start, columns.end) + " as the column count" +
                                 (header.countsAccepted ? ""
                                                        : ", which is not a number: figures stops "
                                                          "with 106");
    out.push_back({WarningKind::MISSING_COUNT,
                   "the header has one count only (" + describeBytes(b, rows.start, rows.end) +
                       " at " + offsetRange(rows.start, rows.end) + ") before " +
                       (lineEndFound ? "its line end at " + at(lineEnd)
                                     : std::string("the end of the data")) +
                       ": " + took + "; give both counts, rows then columns, and " +
                       layout(describeBytes(b, rows.start, rows.end), columnsText)});
}

// A number on the header line after the two counts: the line skip passes over it.
void extraCountWarning(const Explanation& explanation, std::vector<Warning>& out) {
    const HeaderRead& header = explanation.header;
    const PictureBytes& b = explanation.bytes;
    if (!header.countsAccepted || countStoppedAtSub(explanation)) return;
    if (header.discardedAt && isLineEnd(b.at(*header.discardedAt))) return;
    auto printable = [&b](Offset offset) { return b.at(offset) > SP && b.at(offset) < 127; };
    // Only the kept start of the line skip is looked at; a header line is short.
    Offset i = header.skipStart;
    while (i < header.cellsStart && b.has(i) && !isLineEnd(b.at(i))) {
        if (printable(i)) {
            Offset end = i;
            while (end < header.cellsStart && b.has(end) && printable(end)) ++end;
            out.push_back({WarningKind::EXTRA_COUNT,
                           "the header line holds more after the two counts: " +
                               describeBytes(b, i, end) + " at " + offsetRange(i, end) +
                               ", which the line skip passes over; figures reads two counts "
                               "only, rows then columns: delete the rest, and " +
                               headerLayout(explanation)});
            return;
        }
        ++i;
    }
}

void countWarnings(const Explanation& explanation, std::vector<Warning>& out) {
    const HeaderRead& header = explanation.header;
    if (!header.rows || !header.columns) return;
    bool refused = explanation.outcome.run.end == textio::RUN_STOPPED &&
                   explanation.outcome.run.code == platform::CODE_PICTURE_TOO_LARGE;
    // Another failure of the counts (a second count that is no number) says nothing of them.
    bool judged = refused || header.countsAccepted;
    const std::string side = std::to_string(GRID_SIDE);
    for (const auto& [name, count] :
         {std::pair{"rows", *header.rows}, std::pair{"columns", *header.columns}}) {
        if (!judged) break;
        std::string told = counted(count.kept, name == std::string("rows") ? "row" : "column");
        if (count.value != count.kept) {
            told += " (" + std::to_string(count.value) + " keeps its low 16 bits)";
        }
        if (count.kept > GRID_SIDE) {
            std::string text = "the header asks for " + told + " at " + at(count.start);
            text += ", and the grid has room for " + side + " rows and ";
            text += side + " columns";
            text += refused ? ": figures stops with 201"
                            : "; the other count is 0, so there is no cell at all";
            text += "; give at most " + side;
            out.push_back({WarningKind::COUNT_TOO_LARGE, text});
        }
    }
    if (!header.countsAccepted || countStoppedAtSub(explanation)) return;
    std::string zeros;
    for (const auto& [name, count] :
         {std::pair{"rows", *header.rows}, std::pair{"columns", *header.columns}}) {
        if (count.kept != 0) continue;
        std::string where;
        if (count.start == count.end) {
            where = "the data ends before the count, which reads as 0";
        } else {
            where =
                describeBytes(explanation.bytes, count.start, count.end) + " at " + at(count.start);
            if (count.value != 0) where += ", whose low 16 bits are 0";
        }
        zeros += (zeros.empty() ? "0 " : " and 0 ") + std::string(name) + " (" + where + ")";
    }
    if (!zeros.empty()) {
        out.push_back(
            {WarningKind::ZERO_COUNT, "the header gives " + zeros +
                                          ": the picture has no cell and the result is 0 0; "
                                          "give the picture's row and column counts, each 1 to " +
                                          side});
    }
}

// The two ways the header's line end goes wrong: no byte between the second count and its
// line end, so the line end's CR (or LF) is the byte discarded; a bare LF, which ends no line
// skip.
bool lineEndDiscarded(const Explanation& explanation) {
    const HeaderRead& header = explanation.header;
    return header.discardedAt && isLineEnd(explanation.bytes.at(*header.discardedAt));
}

std::optional<Offset> bareLineFeedInHeader(const Explanation& explanation) {
    std::optional<Offset> lineFeed = explanation.bytes.bareLineFeed();
    if (lineFeed && *lineFeed < explanation.header.cellsStart) return lineFeed;
    return std::nullopt;
}

bool headerLineEndWrong(const Explanation& explanation) {
    return explanation.header.countsAccepted &&
           (lineEndDiscarded(explanation) || bareLineFeedInHeader(explanation));
}

void headerEndWarnings(const Explanation& explanation, std::vector<Warning>& out) {
    const HeaderRead& header = explanation.header;
    const PictureBytes& b = explanation.bytes;
    if (!header.countsAccepted) return;
    Offset skipped = header.cellsStart - header.skipStart;
    if (lineEndDiscarded(explanation)) {
        bool cr = b.at(*header.discardedAt) == CR;
        out.push_back({WarningKind::NO_BYTE_AFTER_COUNT,
                       std::string("the header's line end follows the second count directly: "
                                   "its ") +
                           (cr ? "CR" : "LF") + " (" + at(*header.discardedAt) +
                           ") is the byte discarded after the count, and the line skip then "
                           "took " +
                           (cr ? "the next line as well" : "what follows") + " (" +
                           describeBytes(b, header.skipStart, header.cellsStart) + " at " +
                           offsetRange(header.skipStart, header.cellsStart) + "); " +
                           headerLayout(explanation)});
    }
    if (std::optional<Offset> lineFeed = bareLineFeedInHeader(explanation)) {
        std::string reach = header.skipEnd == SkipEnd::END_OF_DATA
                                ? "to the end of the data, so every cell is filled"
                                : "on to the next CR, at " + at(header.cellsStart - 1);
        out.push_back(
            {WarningKind::BARE_LINE_FEED, "the header line ends with a bare LF (" + at(*lineFeed) +
                                              "), and a line skip ends only at a CR: it took " +
                                              counted(skipped, "byte") + ", " + reach + "; " +
                                              headerLayout(explanation)});
    }
}

// Empty cells drawn with a printable byte: most cells are one of two printable bytes and
// hardly any is a space, so the whole picture is filled.
void printableEmptyWarning(const Explanation& explanation, const Bytes& cellBytes,
                           std::vector<Warning>& out) {
    std::optional<BlankStandIn> standIn = blankStandIn(cellBytes);
    if (!standIn) return;
    std::size_t cells = cellBytes.size();
    auto blank = static_cast<unsigned char>(standIn->blank);
    Bytes fixed = cellBytes;
    for (unsigned char& byte : fixed) {
        if (byte == blank) byte = SP;
    }
    auto name = quotedByte;
    out.push_back({WarningKind::PRINTABLE_EMPTY_CELL,
                   counted(standIn->blankCount + standIn->otherCount, "cell") + " of " +
                       std::to_string(cells) + " are " + name(blank) + " or " +
                       name(static_cast<unsigned char>(standIn->other)) + " (" +
                       std::to_string(standIn->blankCount) + " and " +
                       std::to_string(standIn->otherCount) +
                       "), and every byte but a space is a filled cell, so " + name(blank) +
                       " fills its cell too; if " + name(blank) +
                       " means an empty cell, write a space in its place: the cells from " +
                       at(explanation.header.cellsStart) + " become " +
                       describeBytes(fixed, 0, fixed.size())});
}

bool has(const std::vector<Warning>& warnings, WarningKind kind) {
    return std::any_of(warnings.begin(), warnings.end(),
                       [kind](const Warning& warning) { return warning.kind == kind; });
}

// The picture as its writer meant it, read once it is asked for: most pictures, with no
// warning and a header the run read right, never need it.
class Meant {
public:
    explicit Meant(const PictureBytes& kept) : bytes(kept) {}

    const Intent* get() {
        if (!read) {
            read = true;
            if (std::optional<Bytes> whole = wholeFile(bytes)) intent = readAsMeant(*whole);
        }
        return intent ? &*intent : nullptr;
    }
    // Whether a warning of the run's asked for it, leaving to it what it tells.
    [[nodiscard]] bool asked() const { return read; }

private:
    const PictureBytes& bytes;
    bool read = false;
    std::optional<Intent> intent;
};

bool found(const Intent* intent, WarningKind kind) {
    return intent != nullptr &&
           std::any_of(intent->findings.begin(), intent->findings.end(),
                       [kind](const Finding& finding) { return finding.kind == kind; });
}

// Characters of more than one UTF-8 byte after the header, where the cells are: each is as many
// filled cells as it has bytes. Returns how many, with the first one's offset and name.
std::size_t wideCharacters(const PictureBytes& b, Offset from, Offset to, Offset* first,
                           std::string* name) {
    Bytes bytes;
    if (!b.copy(from, from + b.keptFrom(from, to), bytes)) return 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        // Only a byte of 0xC2 or more begins such a character.
        if (bytes[i] < 0xC2) {
            ++i;
            continue;
        }
        std::uint32_t code = 0;
        std::size_t length = utf8Length(bytes.data() + i, bytes.size() - i, &code);
        if (length == 0) {
            ++i;
            continue;
        }
        if (count++ == 0) {
            *first = from + i;
            *name = wideCharacterName(code, bytes.data() + i, length);
        }
        i += length;
    }
    return count;
}

void cellWarnings(const Explanation& explanation, Meant& meant, std::vector<Warning>& out) {
    // A SUB in the header moved the cells or left none: its own warning tells of it.
    if (!explanation.pictureLoaded || countStoppedAtSub(explanation) ||
        skipStoppedAtSub(explanation)) {
        return;
    }
    const PictureBytes& b = explanation.bytes;
    std::uint32_t rows = explanation.rowCount;
    std::uint32_t columns = explanation.columnCount;
    std::size_t cells = std::size_t{rows} * columns;
    // Tabs in front of the cells that the counts leave no room for are indentation, told of by
    // its own warning; the last cells they push out are no bytes left over.
    bool indented = false;
    bool leadingTab = false;  // a tab first among the cells, or after a line end
    unsigned char before = LF;
    for (std::size_t i = 0; i < explanation.cells.size() && !leadingTab; ++i) {
        const CellTrace& cell = explanation.cells[i];
        if (!cell.inPicture || !cell.fromData) continue;
        leadingTab = cell.byte == TAB && isLineEnd(before);
        before = cell.byte;
    }
    if (leadingTab) {
        const Intent* intent = meant.get();
        indented = intent != nullptr && intent->known && found(intent, WarningKind::TAB_INDENT);
    }
    std::size_t lineEnds = 0;
    std::string firstLineEnd;
    std::size_t controls = 0;
    std::string controlNames;
    Bytes cellBytes;  // the cells' bytes from the data, in the file's order
    cellBytes.reserve(cells);
    for (std::uint32_t row = 1; row <= rows && !explanation.cells.empty(); ++row) {
        for (std::uint32_t column = 1; column <= columns; ++column) {
            const CellTrace& cell = explanation.cell(row, column);
            if (!cell.fromData) continue;
            cellBytes.push_back(cell.byte);
            if (isLineEnd(cell.byte)) {
                if (lineEnds++ == 0) {
                    firstLineEnd = cellName(row, column) + " (" + at(cell.offset) + ")";
                }
            } else if ((cell.byte < SP || cell.byte == 127) && !(indented && cell.byte == TAB)) {
                if (controls++ < 3) {
                    controlNames += (controls > 1 ? ", " : "") + byteName(cell.byte) + " at " +
                                    cellName(row, column);
                }
            }
        }
    }
    Offset end = b.fileSize.value_or(b.readCount());
    std::size_t wide = 0;
    if (!headerLineEndWrong(explanation)) {
        Offset first = 0;
        std::string name;
        wide = wideCharacters(b, explanation.header.cellsStart, end, &first, &name);
        if (wide > 0) {
            out.push_back({WarningKind::UTF_8_CELL,
                           counted(wide, "cell") + " after the header " +
                               (wide == 1 ? "is" : "are") +
                               " drawn with multi-byte UTF-8 characters (the first " + name +
                               " at " + at(first) +
                               "): figures reads single bytes, so each is as many filled cells "
                               "as it has bytes and moves the rest of the picture along; draw "
                               "each cell with one byte, \"#\" for a filled one and a space for "
                               "an empty one"});
        }
    }
    // A wrong line end of the header tells of a printable blank in its own advice, over the
    // lines as written rather than the cells as read.
    if (!headerLineEndWrong(explanation)) printableEmptyWarning(explanation, cellBytes, out);
    // With line ends among the cells, the cells short or left over follow from them: one
    // warning tells all that must change. A wrong line end of the header tells it already, with
    // the whole layout from the header's line on.
    if (lineEnds > 0 && !headerLineEndWrong(explanation)) {
        std::optional<std::string> fill =
            fillAdvice(explanation, explanation.header.cellsStart, rows, columns);
        std::string advice =
            fill
                ? "leave out every line end after the header's CR LF, the last line's too" +
                      (fill->empty()
                           ? ", so that the cells follow it as one run of " + counted(cells, "byte")
                           : "; " + *fill)
                : "leave out the line ends between rows, so that the cells follow the "
                  "header's CR LF as one run of " +
                      counted(cells, "byte");
        out.push_back({WarningKind::LINE_END_IN_PICTURE,
                       counted(lineEnds, "cell") + " of the picture " +
                           (lineEnds == 1 ? "is a line-end byte" : "are line-end bytes") +
                           " (CR or LF), the first at " + firstLineEnd +
                           ": the picture is read as one stream of " + std::to_string(rows) +
                           " x " + std::to_string(columns) +
                           " bytes, so a line end is a filled cell and moves the rest of the "
                           "picture along; " +
                           advice});
    }
    if (controls > 0) {
        out.push_back({WarningKind::CONTROL_CELL,
                       counted(controls, "cell") + " of the picture " +
                           (controls == 1 ? "is a control byte" : "are control bytes") + " (" +
                           controlNames + (controls > 3 ? ", ..." : "") +
                           "): every byte but a space is a filled cell; write a "
                           "space for each empty cell"});
    }
    // Cells that a header's line end made the skip take are told of there, with the layout.
    if (explanation.cellsFromData < cells && !headerLineEndWrong(explanation) && lineEnds == 0) {
        std::size_t missing = cells - explanation.cellsFromData;
        out.push_back({WarningKind::DATA_SHORT,
                       "the data ends after " + std::to_string(explanation.cellsFromData) +
                           " of the " + std::to_string(cells) + " cells (at " +
                           at(explanation.cellsEnd) + "): the other " + std::to_string(missing) +
                           (missing == 1 ? " is" : " are") +
                           " past the end of the data, and such cells are filled; add the "
                           "missing cells, a space for each empty one"});
    }
    // What follows the cells: its length from the services, and its bytes as the run and the
    // look past the cells read them, the same however the reads fell. Cells that line ends,
    // characters of several bytes or indentation pushed out are told of by those.
    Offset after = explanation.cellsEnd;
    if (!b.fileSize || after >= *b.fileSize || lineEnds > 0 || wide > 0 || indented) return;
    end = *b.fileSize;
    Offset left = end - after;
    std::string bytes = describeBytes(b, after, end) + " at " + offsetRange(after, end);
    if (!b.notLineEnd()) {
        Offset looked = std::min(b.readCount(), end);
        std::string what = looked >= end
                               ? bytes
                               : counted(left, "byte") + ", line ends as far as figures-explain " +
                                     "looks (" + describeBytes(b, after, looked) + " at " +
                                     offsetRange(after, looked) + ", " +
                                     std::to_string(PAST_CELLS_LOOKED) +
                                     " bytes past the last cell, where it stops looking)";
        out.push_back({WarningKind::TRAILING_LINE_END,
                       "the file ends with " + what +
                           " after the picture's last cell: harmless, figures never reads "
                           "it and the result is as drawn; delete it if you want no note"});
        return;
    }
    std::string leftOver = counted(left, "byte") + (left == 1 ? " follows" : " follow") +
                           " the picture's last cell (" + bytes;
    bool subsOnly = b.keptFrom(after, end) == left;
    for (Offset i = after; subsOnly && i < end; ++i) {
        subsOnly = isLineEnd(b.at(i)) || b.at(i) == SUB;
    }
    if (subsOnly) {
        out.push_back({WarningKind::DATA_LEFT_OVER,
                       leftOver + "): a SUB (byte 26) is the end-of-file mark some editors "
                                  "add, and figures never reads it; delete it"});
        return;
    }
    Offset inData = end - explanation.header.cellsStart;
    out.push_back({WarningKind::DATA_LEFT_OVER,
                   leftOver + "): the header asks for " + std::to_string(explanation.rowCount) +
                       " x " + std::to_string(columns) + " = " + counted(cells, "cell") +
                       ", and the data after the header holds " + counted(inData, "byte") +
                       "; figures never reads the rest: make the counts the picture's rows "
                       "and columns, or delete the bytes"});
}

// The mistakes the run's own reading cannot show, found in the file as its writer meant it:
// those a fix mends, and where the run never read the cells as written (a byte-order mark that
// stops it, a SUB or a wrong line end in the header), those that keep a fix from being made.
void hiddenWarnings(const Explanation& explanation, Meant& meant, std::vector<Warning>& out) {
    bool blind = has(out, WarningKind::BYTE_ORDER_MARK) || has(out, WarningKind::SUB_IN_HEADER) ||
                 headerLineEndWrong(explanation);
    // A picture the run read right and found nothing wrong in hides nothing: every mistake the
    // reading as meant mends shows in the cells as the run read them, or was left to it.
    if (!blind && out.empty() && !meant.asked()) return;
    const Intent* intent = meant.get();
    if (intent == nullptr || has(out, WarningKind::UTF_16)) return;
    // Where the run read the cells as written, what a reading that found no picture in them
    // mended on the way tells nothing more.
    if (!blind && !intent->known) return;
    for (const Finding& finding : intent->findings) {
        if ((finding.mended || blind) && !has(out, finding.kind)) {
            out.push_back({finding.kind, finding.words});
        }
    }
}

}  // namespace

void findWarnings(Explanation& explanation) {
    std::vector<Warning>& out = explanation.warnings;
    out.clear();
    // A broken run read what it read when it was stopped: nothing is told of the picture.
    if (explanation.outcome.run.end == textio::RUN_BROKEN) {
        out.push_back({WarningKind::INTERRUPTED,
                       "the run was interrupted after " +
                           counted(explanation.bytes.readCount(), "byte") +
                           " of the picture, and figures ends with 255: what it never read is "
                           "not looked at"});
        return;
    }
    Meant meant(explanation.bytes);
    folderWarning(explanation, out);
    encodingWarnings(explanation, out);
    subWarning(explanation, out);
    missingCountWarning(explanation, out);
    overflowWarning(explanation, out);
    countWarnings(explanation, out);
    headerEndWarnings(explanation, out);
    extraCountWarning(explanation, out);
    cellWarnings(explanation, meant, out);
    hiddenWarnings(explanation, meant, out);
    // In the order the kinds are looked for, whichever way each was found.
    std::stable_sort(out.begin(), out.end(), [](const Warning& one, const Warning& other) {
        return one.kind < other.kind;
    });
}

}  // namespace explain
