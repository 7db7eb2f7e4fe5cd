// The corrected picture: the file read as its writer meant it (the counts on the first line,
// then the rows, however they were written), each mistake found on the way mended, and the
// picture that mends them all together written in the usual layout. It is offered only once the
// run, run again on it, finds no mistake left; where what was meant cannot be known, none is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "explain/explanation.h"

namespace explain {

// The longest picture file that is read as meant and mended: every cell of the largest picture
// drawn with a character of four bytes, each row on a line of its own, and room to spare.
constexpr Offset MENDED_AT_MOST = 16384;

// One mistake of the file as written, in the words of its warning.
struct Finding {
    WarningKind kind;
    std::string words;
    // A mistake that the corrected picture mends, or one that keeps it from being made.
    bool mended = true;
};

// The picture as its writer meant it.
struct Intent {
    bool known = false;      // rows, columns and cells are what was meant
    std::string unknownWhy;  // when not: why what was meant cannot be known
    std::uint16_t rows = 0, columns = 0;
    Bytes cells;  // rows x columns bytes, row by row: a space for an empty cell
    Bytes tail;   // the line ends after the last cell, kept as they are
    std::vector<Finding> findings;
};

// A printable character that stands for the empty cells: most cells are one of two printable
// characters and hardly any is a space. Characters go by their keys: a byte, or the code point
// of a character of several UTF-8 bytes.
struct BlankStandIn {
    std::uint32_t blank;
    std::uint32_t other;
    std::size_t blankCount;
    std::size_t otherCount;
};

// Whether people draw empty cells with the character: . - _ 0 o , and, beyond ASCII, the middle
// dot, the dot operator, the light shade, the white square and the circles.
bool drawsBlanks(std::uint32_t key);

// The stand-in among cells cells, of which spaces are spaces and seen counts the printable
// ones by character; the blank is one that people draw blanks with, else the commoner.
std::optional<BlankStandIn> blankStandIn(const std::map<std::uint32_t, std::size_t>& seen,
                                         std::size_t spaces, std::size_t cells);

// How many bytes the UTF-8 character at bytes takes (2 to 4), with its code point; 0 when the
// bytes there, available of them, are no character of more than one byte.
std::size_t utf8Length(const unsigned char* bytes, std::size_t available, std::uint32_t* code);

// A character of several UTF-8 bytes for a reader: its code point and its bytes.
std::string wideCharacterName(std::uint32_t code, const unsigned char* bytes, std::size_t length);

// Whether a token that is no number looks like one too large to be one: digits only after an
// optional sign, or hexadecimal digits after "$".
bool looksLikeNumber(const unsigned char* token, std::size_t length);

// Reads the whole file as its writer meant it.
Intent readAsMeant(const Bytes& file);

// The intended picture in the usual layout: the counts, a space, CR LF, the cells, the tail.
Bytes writtenAsMeant(const Intent& intent);

// The whole file, when the run and the look past its last cell read it all and it is kept
// whole; none otherwise.
std::optional<Bytes> wholeFile(const PictureBytes& bytes);

// What --fix writes: the corrected picture; for a picture with no mistake, the picture as it
// is (up to its last cell, where what follows was not read); none when no fix can be offered.
std::optional<Bytes> pictureToWrite(const Explanation& explanation);

// Why pictureToWrite gives none: the fix's own words, or, for a picture with no mistake, why it
// cannot be written as it is.
std::string unwrittenWhy(const Explanation& explanation);

// Works out the explanation's fix, once its warnings are found: none is needed without a
// mistake; else the corrected picture, run by the same run and offered only when it gives no
// mistake, or the words for why none is offered.
void offerFix(Explanation& explanation);

}  // namespace explain
