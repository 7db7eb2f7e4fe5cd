// The likely mistakes: each is read off the bytes and what the reader did with them.
#include "explain/warnings.h"

#include <optional>
#include <string>

#include "platform/program_codes.h"

namespace explain {
namespace {

constexpr unsigned char CR = 13;
constexpr unsigned char LF = 10;

std::string at(Offset offset) { return "offset " + std::to_string(offset); }

std::string cellName(std::uint32_t row, std::uint32_t column) {
    return "row " + std::to_string(row) + ", column " + std::to_string(column);
}

void encodingWarnings(const Explanation& explanation, std::vector<Warning>& out) {
    const PictureBytes& b = explanation.bytes;
    auto is = [&b](Offset offset, unsigned char byte) {
        return b.has(offset) && b.at(offset) == byte;
    };
    if (is(0, 0xEF) && is(1, 0xBB) && is(2, 0xBF)) {
        out.push_back({"byte-order-mark",
                       "the file begins with a UTF-8 byte-order mark (0xEF 0xBB 0xBF at offsets "
                       "0 to 2): the first count begins with it and is not a number, so figures "
                       "stops with 106; save the file without a byte-order mark"});
    } else if ((is(0, 0xFF) && is(1, 0xFE)) || (is(0, 0xFE) && is(1, 0xFF))) {
        out.push_back(
            {"utf-16", "the file begins with a UTF-16 byte-order mark (" + describeBytes(b, 0, 2) +
                           "): figures reads single bytes, the first count is not a number and "
                           "figures stops with 106; save the file as plain ASCII"});
    } else if (b.has(3) && ((b.at(1) == 0 && b.at(3) == 0 && b.at(0) != 0) ||
                            (b.at(0) == 0 && b.at(2) == 0 && b.at(1) != 0))) {
        out.push_back(
            {"utf-16", "the file looks like UTF-16 text without a mark (" + describeBytes(b, 0, 4) +
                           "): figures reads single bytes, so every NUL is a byte of its own, "
                           "passed over between the counts and a filled cell in the picture; "
                           "save the file as plain ASCII"});
    }
}

void countWarnings(const Explanation& explanation, std::vector<Warning>& out) {
    const HeaderRead& header = explanation.header;
    if (!header.rows || !header.columns) return;
    bool refused = explanation.outcome.run.end == textio::RUN_STOPPED &&
                   explanation.outcome.run.code == platform::CODE_PICTURE_TOO_LARGE;
    // Another failure of the counts (a second count that is no number) says nothing of them.
    bool judged = refused || header.countsAccepted;
    for (const auto& [name, count] :
         {std::pair{"rows", *header.rows}, std::pair{"columns", *header.columns}}) {
        if (!judged) break;
        std::string told = std::to_string(count.kept) + " " + name;
        if (count.value != count.kept) {
            told += " (" + std::to_string(count.value) + " keeps its low 16 bits)";
        }
        if (count.kept > 60) {
            out.push_back({"count-too-large",
                           "the header asks for " + told + " at " + at(count.start) +
                               ", and the grid has room for 60 rows and 60 columns" +
                               (refused ? ": figures stops with 201"
                                        : "; the other count is 0, so there is no cell at all") +
                               "; give at most 60"});
        }
    }
    if (!header.countsAccepted) return;
    std::string zeros;
    for (const auto& [name, count] :
         {std::pair{"rows", *header.rows}, std::pair{"columns", *header.columns}}) {
        if (count.kept != 0) continue;
        std::string where = count.start == count.end
                                ? std::string("the data ends before the count, which reads as 0")
                                : describeBytes(explanation.bytes, count.start, count.end) +
                                      " at " + at(count.start);
        zeros += (zeros.empty() ? "0 " : " and 0 ") + std::string(name) + " (" + where + ")";
    }
    if (!zeros.empty()) {
        out.push_back({"zero-count", "the header gives " + zeros +
                                         ": the picture has no cell and the result is 0 0"});
    }
}

void headerEndWarnings(const Explanation& explanation, std::vector<Warning>& out) {
    const HeaderRead& header = explanation.header;
    const PictureBytes& b = explanation.bytes;
    if (!header.countsAccepted) return;
    Offset skipped = header.cellsStart - header.skipStart;
    if (header.discardedAt && b.at(*header.discardedAt) == CR) {
        out.push_back({"no-byte-after-count",
                       "the header's line end follows the second count directly: its CR (" +
                           at(*header.discardedAt) +
                           ") is the byte thrown away after the count, and the line skip then "
                           "took the next line as well (" +
                           describeBytes(b, header.skipStart, header.cellsStart) +
                           "); put one space between the second count and the line end"});
    }
    std::optional<Offset> lineFeed = b.bareLineFeed();
    if (lineFeed && *lineFeed < header.cellsStart) {
        std::string reach = header.skipEnd == SkipEnd::END_OF_DATA
                                ? "to the end of the data, so every cell is filled"
                                : "on to the next CR, at " + at(header.cellsStart - 1);
        out.push_back({"bare-line-feed", "the header line ends with a bare LF (" + at(*lineFeed) +
                                             "), and a line skip ends only at a CR: it took " +
                                             std::to_string(skipped) + " bytes, " + reach +
                                             "; end the lines with CR LF"});
    }
}

void cellWarnings(const Explanation& explanation, std::vector<Warning>& out) {
    if (!explanation.pictureLoaded) return;
    const PictureBytes& b = explanation.bytes;
    std::uint32_t rows = explanation.rowCount;
    std::uint32_t columns = explanation.columnCount;
    std::size_t cells = std::size_t{rows} * columns;
    std::size_t lineEnds = 0;
    std::string firstLineEnd;
    std::size_t controls = 0;
    std::string controlNames;
    for (std::uint32_t row = 1; row <= rows && !explanation.cells.empty(); ++row) {
        for (std::uint32_t column = 1; column <= columns; ++column) {
            const CellTrace& cell = explanation.cell(row, column);
            if (!cell.fromData) continue;
            if (cell.byte == CR || cell.byte == LF) {
                if (lineEnds++ == 0) {
                    firstLineEnd = cellName(row, column) + " (" + at(cell.offset) + ")";
                }
            } else if (cell.byte < 32 || cell.byte == 127) {
                if (controls++ < 3) {
                    controlNames += (controls > 1 ? ", " : "") + byteName(cell.byte) + " at " +
                                    cellName(row, column);
                }
            }
        }
    }
    if (lineEnds > 0) {
        out.push_back({"line-end-in-picture",
                       std::to_string(lineEnds) +
                           " picture cells are line-end bytes (CR or LF), the first at " +
                           firstLineEnd + ": the picture is read as one stream of " +
                           std::to_string(rows) + " x " + std::to_string(columns) +
                           " bytes, so a line end is a filled cell and moves the rest of the "
                           "picture along; leave out the line ends between rows"});
    }
    if (controls > 0) {
        out.push_back({"control-cell", std::to_string(controls) +
                                           " picture cells are control bytes (" + controlNames +
                                           (controls > 3 ? ", ..." : "") +
                                           "): every byte but a space is a filled cell; use "
                                           "spaces for empty cells"});
    }
    if (explanation.cellsFromData < cells) {
        out.push_back(
            {"data-short", "the data ends after " + std::to_string(explanation.cellsFromData) +
                               " of the " + std::to_string(cells) + " cells (at " +
                               at(explanation.cellsEnd) + "): the other " +
                               std::to_string(cells - explanation.cellsFromData) +
                               " read as the end-of-file character and are filled; add the missing "
                               "cells, spaces for empty ones"});
    }
    Offset end = explanation.cellsEnd;
    if (b.fileSize && end < *b.fileSize) {
        out.push_back({"data-left-over", std::to_string(*b.fileSize - end) +
                                             " bytes follow the picture's last cell (" +
                                             describeBytes(b, end, *b.fileSize) + " from " +
                                             at(end) +
                                             "): figures never reads them; check the counts in "
                                             "the header"});
    }
}

}  // namespace

void findWarnings(Explanation& explanation) {
    std::vector<Warning>& out = explanation.warnings;
    out.clear();
    encodingWarnings(explanation, out);
    countWarnings(explanation, out);
    headerEndWarnings(explanation, out);
    cellWarnings(explanation, out);
}

}  // namespace explain
