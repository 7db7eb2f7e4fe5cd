// The likely mistakes: each is read off the bytes and what the reader did with them.
#include "explain/warnings.h"

#include <string>

#include "platform/program_codes.h"

namespace explain {
namespace {

constexpr unsigned char CR = 13;
constexpr unsigned char LF = 10;

std::string at(std::size_t offset) { return "offset " + std::to_string(offset); }

std::string cellName(std::size_t index, std::uint16_t columns) {
    return "row " + std::to_string(index / columns + 1) + ", column " +
           std::to_string(index % columns + 1);
}

void encodingWarnings(const Explanation& explanation, std::vector<Warning>& out) {
    const Bytes& b = explanation.bytes;
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        out.push_back({"byte-order-mark",
                       "the file begins with a UTF-8 byte-order mark (0xEF 0xBB 0xBF at offsets "
                       "0 to 2): the first count begins with it and is not a number, so figures "
                       "stops with 106; save the file without a byte-order mark"});
    } else if (b.size() >= 2 &&
               ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        out.push_back(
            {"utf-16", "the file begins with a UTF-16 byte-order mark (" + describeBytes(b, 0, 2) +
                           "): figures reads single bytes, the first count is not a number and "
                           "figures stops with 106; save the file as plain ASCII"});
    } else if (b.size() >= 4 &&
               ((b[1] == 0 && b[3] == 0 && b[0] != 0) || (b[0] == 0 && b[2] == 0 && b[1] != 0))) {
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
    const Bytes& b = explanation.bytes;
    if (!header.countsAccepted) return;
    std::size_t from = header.discardedAt ? *header.discardedAt : header.skipStart;
    std::size_t skipped = header.cellsStart - header.skipStart;
    if (header.discardedAt && b[*header.discardedAt] == CR) {
        out.push_back({"no-byte-after-count",
                       "the header's line end follows the second count directly: its CR (" +
                           at(*header.discardedAt) +
                           ") is the byte thrown away after the count, and the line skip then "
                           "took the next line as well (" +
                           describeBytes(b, header.skipStart, header.cellsStart) +
                           "); put one space between the second count and the line end"});
    }
    for (std::size_t i = from; i < header.cellsStart; ++i) {
        if (b[i] != LF || (i > 0 && b[i - 1] == CR)) continue;
        std::string reach = header.skipEnd == SkipEnd::END_OF_DATA
                                ? "to the end of the data, so every cell is filled"
                                : "on to the next CR, at " + at(header.cellsStart - 1);
        out.push_back({"bare-line-feed", "the header line ends with a bare LF (" + at(i) +
                                             "), and a line skip ends only at a CR: it took " +
                                             std::to_string(skipped) + " bytes, " + reach +
                                             "; end the lines with CR LF"});
        break;
    }
}

void cellWarnings(const Explanation& explanation, std::vector<Warning>& out) {
    if (!explanation.pictureLoaded) return;
    const Bytes& b = explanation.bytes;
    std::size_t start = explanation.header.cellsStart;
    std::uint16_t columns = explanation.columnCount;
    std::size_t cells = std::size_t{explanation.rowCount} * columns;
    std::size_t lineEnds = 0;
    std::size_t firstLineEnd = 0;
    std::size_t controls = 0;
    std::string controlNames;
    for (std::size_t index = 0; index < explanation.cellsFromData; ++index) {
        unsigned char byte = b[start + index];
        if (byte == CR || byte == LF) {
            if (lineEnds++ == 0) firstLineEnd = index;
        } else if (byte < 32 || byte == 127) {
            if (controls++ < 3) {
                controlNames +=
                    (controls > 1 ? ", " : "") + byteName(byte) + " at " + cellName(index, columns);
            }
        }
    }
    if (lineEnds > 0) {
        out.push_back({"line-end-in-picture",
                       std::to_string(lineEnds) +
                           " picture cells are line-end bytes (CR or LF), the first at " +
                           cellName(firstLineEnd, columns) + " (" + at(start + firstLineEnd) +
                           "): the picture is read as one stream of " +
                           std::to_string(explanation.rowCount) + " x " + std::to_string(columns) +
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
                               at(start + explanation.cellsFromData) + "): the other " +
                               std::to_string(cells - explanation.cellsFromData) +
                               " read as the end-of-file character and are filled; add the missing "
                               "cells, spaces for empty ones"});
    }
    std::size_t end = start + explanation.cellsFromData;
    if (explanation.wholeFile && end < b.size()) {
        out.push_back({"data-left-over", std::to_string(b.size() - end) +
                                             " bytes follow the picture's last cell (" +
                                             describeBytes(b, end, b.size()) + " from " + at(end) +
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
