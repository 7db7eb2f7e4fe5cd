// The picture as its writer meant it, and the fix made of it. The file is read the way a person
// reads it: a byte-order mark and SUBs in the header are no part of it, the first line holds the
// counts, the lines after it are the rows (or one run of cells), a character of several UTF-8
// bytes is one cell, a tab in front of a row is indentation when the counts say so, and a
// printable byte that stands for the empty cells is told by how often it comes. Each step that
// changes what the run would read is a finding, in its warning's words.
#include "explain/picture_fix.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "analysis/grid.h"
#include "explain/picture_chars.h"
#include "textio/text_reader.h"

namespace explain {
namespace {

// Works out from a picture's bytes what was meant and, when that can be told, a corrected file.
// Reader goes through the bytes in a fixed order: mark, header, body, blanks. The header yields
// the usable counts and the body's start, the body is laid out as cells, and the blanks decide
// which cells are empty. A step that cannot decide sets a reason, and the later steps are skipped.
// offerFix writes the result out, has it explained anew as proof, and stores the outcome in the
// explanation's fix, which pictureToWrite and unwrittenWhy read afterwards.
bool isLineEnd(unsigned char byte) { return byte == CR || byte == LF; }

std::string at(Offset offset) { return "offset " + std::to_string(offset); }

// What people draw empty cells with, the likeliest first: . - _ 0 o , and, beyond ASCII, the
// middle dot, the dot operator, the light shade, the white square and the circles.
constexpr std::uint32_t USUAL_BLANKS[] = {'.',    '-',    '_',    '0',    'o',    ',',
                                          0x00B7, 0x22C5, 0x2591, 0x25A1, 0x25CB, 0x25E6};

// One character of a line: a byte, or the bytes of one UTF-8 character of more than one.
struct Character {
    // Counted in the whole file and not in the line, so that a message can give it as it is.
    std::size_t offset;
    // 0 for a space that layOut adds at the end of a short row: such a cell has no bytes in the
    // file.
    std::size_t length;
    std::uint32_t code;  // the byte, or the character's code point
};

}  // namespace

// Needs at least one byte, as the lead is read before available is looked at. Gives 2 to 4, or 0
// for ASCII, a stray continuation byte, a cut or malformed sequence; code is written only on
// success.
std::size_t utf8Length(const unsigned char* bytes, std::size_t available, std::uint32_t* code) {
    unsigned char lead = bytes[0];
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || length > available) return 0;
    // The mask leaves the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For 0xC2 0xB7 the lead gives 2, and 2 shifted by six with 0x37 added is 0xB7, the middle
    // dot.
    std::uint32_t value = lead & (0x7FU >> length);
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char next = bytes[i];
        if ((next & 0xC0U) != 0x80U) return 0;
        value = value << 6U | (next & 0x3FU);
    }
    // The shortest form only, and no surrogate.
    static constexpr std::uint32_t LEAST[] = {0, 0, 0x80, 0x800, 0x10000};
    // The bytes 0xE0 0x80 0xAF give 0x2F, below the 0x800 that three bytes must reach, so they
    // count as no character.
    if (value < LEAST[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *code = value;
    return length;
}

std::string wideCharacterName(std::uint32_t code, const unsigned char* bytes, std::size_t length) {
    char point[16];
    (void)std::snprintf(point, sizeof point, "U+%04X", static_cast<unsigned>(code));
    // The bytes are copied out so that describeBytes can be given the range from 0, whatever file
    // they came from.
    Bytes own(bytes, bytes + length);
    return std::string(point) + " (" + describeBytes(own, 0, length) + ")";
}

// Judges the form only: a sign if there is one, a $ for hexadecimal, then digits. The size plays
// no part, which is what lets countOf tell a number that is too large from a word.
bool looksLikeNumber(const unsigned char* token, std::size_t length) {
    std::size_t i = 0;
    if (i < length && (token[i] == '+' || token[i] == '-')) ++i;
    bool hex = i < length && token[i] == '$';
    if (hex) ++i;
    // An empty token, a lone sign and a lone $ are no numbers.
    if (i == length) return false;
    for (; i < length; ++i) {
        unsigned char c = token[i];
        bool digit =
            (c >= '0' && c <= '9') || (hex && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')));
        if (!digit) return false;
    }
    return true;
}

namespace {

// Each byte of [from, to) ends up in exactly one character. A sequence cannot reach past to, as
// only the bytes up to there are offered to utf8Length.
std::vector<Character> charactersOf(const Bytes& file, std::size_t from, std::size_t to) {
    std::vector<Character> line;
    for (std::size_t i = from; i < to;) {
        std::uint32_t code = file[i];
        std::size_t length = file[i] >= 0x80 ? utf8Length(file.data() + i, to - i, &code) : 1;
        // A byte that begins no valid character stands for itself. For 0xE2 0x96 followed by A,
        // the third byte is no continuation, so the line gets three characters of one byte each.
        if (length == 0) {
            length = 1;
            code = file[i];
        }
        line.push_back({i, length, code});
        i += length;
    }
    return line;
}

bool isWide(const Character& character) { return character.length > 1; }
// This, isControl and the plain space divide the characters among them with no overlap, which
// findBlanks relies on when it counts. Bytes of 0x80 and more count as printable even when they
// are no UTF-8.
bool isPrintable(const Character& character) {
    return isWide(character) || (character.code > SP && character.code < 127) ||
           character.code >= 0x80;
}
// A tab is a control here, so one that layOut does not remove as indentation becomes an empty
// cell.
bool isControl(const Character& character) {
    return !isWide(character) && (character.code < SP || character.code == 127);
}

// A character as the count of characters keeps it: its code point, or, for a byte of 0x80 or
// more that begins no UTF-8 character, a number beyond every code point.
std::uint32_t keyOf(const Character& character) {
    // A lone byte 0xB7 gets the key 0x1100B7 and the UTF-8 middle dot the key 0xB7, so the two are
    // counted apart and cannot be taken for each other.
    return !isWide(character) && character.code >= 0x80 ? 0x110000 + character.code
                                                        : character.code;
}

}  // namespace

// Takes a key as keyOf makes it; a lone byte of 0x80 or more therefore never matches.
bool drawsBlanks(std::uint32_t key) {
    return std::find(std::begin(USUAL_BLANKS), std::end(USUAL_BLANKS), key) !=
           std::end(USUAL_BLANKS);
}

// Picks the character that stands for empty cells from the two commonest in seen, or nothing. Of
// 100 cells with 60 # and 40 dots and no spaces, the pair covers all, the dot is a usual blank and
// # is not, so the dot is the blank although it is the rarer one.
std::optional<BlankStandIn> blankStandIn(const std::map<std::uint32_t, std::size_t>& seen,
                                         std::size_t spaces, std::size_t cells) {
    // The two commonest, the lower one first where two are as common.
    std::optional<std::pair<std::uint32_t, std::size_t>> first;
    std::optional<std::pair<std::uint32_t, std::size_t>> second;
    // The map runs from low keys to high and the comparisons are strict, so an equal count never
    // displaces an earlier key.
    for (const auto& entry : seen) {
        if (!first || entry.second > first->second) {
            second = first;
            first = entry;
        } else if (!second || entry.second > second->second) {
            second = entry;
        }
    }
    // The pair must cover more than half of the cells: counts of 30 and 20 among 100 give 2 * 50 =
    // 100, which is not enough. A single kind of character never gets this far.
    if (!second || 2 * (first->second + second->second) <= cells) return std::nullopt;
    // The blank is one that people draw blanks with, the earlier in their list, else the
    // commoner.
    auto blank = *first;
    auto other = *second;
    // The first list entry that matches either one settles it. With 0 the commoner and a dot
    // second, the dot stands earlier in the list, so the two are swapped. If neither is listed,
    // the commoner stays the blank.
    for (std::uint32_t usual : USUAL_BLANKS) {
        if (usual == first->first) break;
        if (usual == second->first) {
            std::swap(blank, other);
            break;
        }
    }
    // Where spaces are at least as common, they already draw the empty cells. With 50 #, 40 spaces
    // and 10 dots the dot would be the candidate, but 40 is not below 10, so dots stay filled
    // cells.
    if (spaces >= blank.second) return std::nullopt;
    return BlankStandIn{blank.first, other.first, blank.second, other.second};
}

namespace {

// The character in the words: a printable ASCII byte in quotes, another by its code point and
// bytes.
std::string characterName(const Bytes& file, const Character& character) {
    // A character of one byte has a code of at most 0xFF, so the cast loses nothing.
    if (!isWide(character)) return byteName(static_cast<unsigned char>(character.code));
    return wideCharacterName(character.code, file.data() + character.offset, character.length);
}

// A stretch of header bytes above SP, from start up to but not including end, as offsets in the
// file.
struct Token {
    std::size_t start, end;
};

// What a count of the header is: a number the grid takes, or why not.
enum class CountIs { GOOD, NO_NUMBER, BEYOND_NUMBERS, ZERO, TOO_LARGE };

// The count a token gives as the run takes it: its low 16 bits.
CountIs countOf(const Bytes& file, const Token& token, std::uint16_t* kept) {
    std::int32_t value = 0;
    std::size_t length = token.end - token.start;
    // The length is tested first, so parseInteger is given no token above its limit and the cast
    // to int fits. What fails here is then sorted by its form alone.
    if (length > static_cast<std::size_t>(textio::MAX_TOKEN_LENGTH) ||
        !textio::parseInteger(file.data() + token.start, static_cast<int>(length), &value)) {
        return looksLikeNumber(file.data() + token.start, length) ? CountIs::BEYOND_NUMBERS
                                                                  : CountIs::NO_NUMBER;
    }
    *kept = static_cast<std::uint16_t>(value);
    // The tests look at the low 16 bits and not at the number written: 65536 keeps 0 and is told
    // as zero, while 65596 keeps 60 and is good.
    if (*kept == 0) return CountIs::ZERO;
    return *kept > GRID_SIDE ? CountIs::TOO_LARGE : CountIs::GOOD;
}

// The reading, step by step.
class Reader {
public:
    // Only refers to the bytes, which must outlive the reader.
    explicit Reader(const Bytes& bytes) : file(bytes) {}

    // May be called once for each Reader, as it moves the intent out and leaves the counts and
    // cells behind.
    Intent read() {
        std::size_t start = markLength();
        readHeader(start);
        if (!unknown()) readBody();
        if (!unknown()) findBlanks();
        intent.known = !unknown();
        // The findings stay, so the reader of the report still learns what was noticed; the
        // picture's parts are dropped so that no half-read picture is taken for a whole one.
        if (!intent.known) {
            intent.cells.clear();
            intent.tail.clear();
        }
        return std::move(intent);
    }

private:
    const Bytes& file;
    Intent intent;
    // Empty also for a count that was judged unusable. When layOut returns without a reason, both
    // are set, and findBlanks reads them without asking.
    std::optional<std::uint16_t> rows, columns;  // as the header gives them, where it does
    std::size_t bodyStart = 0;
    std::vector<Character> cells;  // the cells' characters, row by row, once laid out

    // The reason's text doubles as the sign, so a reason passed to cannotKnow must not be empty.
    [[nodiscard]] bool unknown() const { return !intent.unknownWhy.empty(); }

    // The true marks a finding that the reading goes on past; cannotKnow stores false.
    void mended(WarningKind kind, std::string words) {
        intent.findings.push_back({kind, std::move(words), true});
    }
    // What was meant cannot be known: why, and the warning it is, if one.
    void cannotKnow(std::string why, std::optional<WarningKind> kind = std::nullopt) {
        // The finding takes a copy of the words, and so has to come before the move below.
        if (kind) intent.findings.push_back({*kind, why, false});
        // The first reason wins: when neither count is a number, the row count's is the one told.
        if (intent.unknownWhy.empty()) intent.unknownWhy = std::move(why);
    }

    // Returns how many bytes to skip. Unskipped, these bytes lie above SP and would join the first
    // count, which would then be no number.
    std::size_t markLength() {
        if (file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF) {
            mended(WarningKind::BYTE_ORDER_MARK,
                   "the file begins with a UTF-8 byte-order mark (0xEF 0xBB 0xBF at offsets 0 to "
                   "2), which is no part of the picture: save the file without it");
            return 3;
        }
        return 0;
    }

    // For a header of 5, space, 7, space, CR, LF the tokens are [0, 1) and [2, 3), the line end is
    // at 4, and the body starts at 6.
    void readHeader(std::size_t start) {
        std::size_t end = start;
        while (end < file.size() && !isLineEnd(file[end])) ++end;
        std::vector<Token> tokens;
        std::vector<std::size_t> subs;
        for (std::size_t i = start; i < end;) {
            // Every byte up to SP parts tokens, SUB included. SUBs are only noted here, since
            // whether one matters depends on where the second token ends.
            if (file[i] <= SP) {
                if (file[i] == SUB) subs.push_back(i);
                ++i;
                continue;
            }
            std::size_t first = i;
            while (i < end && file[i] > SP) ++i;
            tokens.push_back({first, i});
        }
        // The byte right after the second count is discarded, whatever it is: a SUB there does
        // no harm. Any other stops a count or the line skip.
        for (std::size_t sub : subs) {
            if (tokens.size() >= 2 && sub == tokens[1].end) continue;
            mended(WarningKind::SUB_IN_HEADER,
                   "a SUB (byte 26) at " + at(sub) +
                       " stands in the header line, and the reader stops in front of every SUB: "
                       "delete it");
            // One finding is enough for several SUBs, as writtenAsMeant makes the header anew and
            // takes none of them over.
            break;
        }
        if (tokens.size() > 2) {
            mended(WarningKind::EXTRA_COUNT,
                   "the header line holds more after the two counts (" +
                       describeBytes(file, tokens[2].start, tokens.back().end) + " at " +
                       offsetRange(tokens[2].start, tokens.back().end) +
                       "): figures reads two counts only, rows then columns; delete the rest");
        }
        // Tokens past the second are reported above but never judged, so a word after the counts
        // does no harm to the reading.
        for (std::size_t which = 0; which < 2 && which < tokens.size(); ++which) {
            judgeCount(tokens[which], COUNT_NAMES[which], which == 0 ? rows : columns);
        }
        if (tokens.empty()) cannotKnow("the first line holds no count");
        // The single count was judged as the row count; the columns are left for layOut to read
        // off the lines.
        if (tokens.size() == 1) {
            mended(WarningKind::MISSING_COUNT,
                   "the first line holds one count only (" +
                       describeBytes(file, tokens[0].start, tokens[0].end) + " at " +
                       offsetRange(tokens[0].start, tokens[0].end) +
                       "): give both counts, rows then columns");
        }
        // Without a line end there is no body, and the checks of the line end below have nothing
        // to look at.
        if (end == file.size()) {
            bodyStart = end;
            return;
        }
        // CR LF is one line end of two bytes; a CR or an LF alone is one of a single byte.
        std::size_t lineEnd =
            file[end] == CR && end + 1 < file.size() && file[end + 1] == LF ? 2U : 1U;
        bodyStart = end + lineEnd;
        if (file[end] == LF) {
            mended(WarningKind::BARE_LINE_FEED,
                   "the header line ends with a bare LF (" + at(end) +
                       "), and a line skip ends only at a CR: end it with CR LF");
        }
        // The line end is still skipped whole here, so the body starts in the same place as it
        // would with the space written.
        if (tokens.size() >= 2 && tokens[1].end == end) {
            mended(WarningKind::NO_BYTE_AFTER_COUNT,
                   "the header's line end follows the second count directly (" + at(end) +
                       "), so it is the byte discarded after the count: write a space between "
                       "them");
        }
    }

    // Only a good count is stored. One that is no number ends the reading, while one that is zero,
    // too large or overflowing stays empty, so that layOut can take it from the lines if there are
    // several.
    void judgeCount(const Token& token, const char* name, std::optional<std::uint16_t>& count) {
        std::uint16_t kept = 0;
        std::string told = std::string("the ") + name + " " +
                           describeBytes(file, token.start, token.end) + " (" + at(token.start) +
                           ")";
        switch (countOf(file, token, &kept)) {
            case CountIs::GOOD:
                count = kept;
                return;
            case CountIs::NO_NUMBER:
                cannotKnow(told + " is no number");
                return;
            case CountIs::BEYOND_NUMBERS:
                mended(WarningKind::COUNT_OVERFLOW,
                       told + " is too large to be a number: give the picture's " + name);
                return;
            case CountIs::ZERO:
                mended(WarningKind::ZERO_COUNT,
                       told + " keeps 0: give the picture's " + name + ", 1 to 60");
                return;
            case CountIs::TOO_LARGE:
                mended(WarningKind::COUNT_TOO_LARGE,
                       told + " keeps " + std::to_string(kept) +
                           ", more than the grid's 60: give the picture's " + name);
                return;
        }
    }

    void readBody() {
        // The line ends and SUBs at the end of the file follow the last cell: the SUBs go (an
        // editor's end-of-file mark), the line ends stay as they are, harmless.
        std::size_t end = file.size();
        while (end > bodyStart && (isLineEnd(file[end - 1]) || file[end - 1] == SUB)) --end;
        std::optional<std::size_t> lastSub;
        // From end on there are only CR, LF and SUB bytes. A file that closes with CR LF SUB gives
        // a tail of CR LF. A SUB in front of the last cell is not touched here and becomes a
        // control cell.
        for (std::size_t i = end; i < file.size(); ++i) {
            if (file[i] == SUB) {
                lastSub = i;
            } else {
                intent.tail.push_back(file[i]);
            }
        }
        if (lastSub) {
            mended(WarningKind::DATA_LEFT_OVER,
                   "a SUB (byte 26, an end-of-file mark) at " + at(*lastSub) +
                       " follows the picture's last cell, where figures never reads it: delete "
                       "it");
        }
        // The lines: CR LF, CR and LF each end one.
        std::vector<std::vector<Character>> lines;
        std::size_t lineEnds = 0;
        std::optional<std::size_t> firstLineEnd;
        // The loop leaves through its break, so there is at least one line, an empty one for an
        // empty body. Two line ends in a row give an empty line between them, which counts as a
        // row; those after the last cell were cut off above and give none.
        for (std::size_t i = bodyStart; i <= end;) {
            std::size_t first = i;
            while (i < end && !isLineEnd(file[i])) ++i;
            lines.push_back(charactersOf(file, first, i));
            if (i == end) break;
            if (!firstLineEnd) firstLineEnd = i;
            ++lineEnds;
            i += file[i] == CR && i + 1 < end && file[i + 1] == LF ? 2U : 1U;
        }
        // With both counts known an empty body goes on to layOut, which tells how many cells are
        // missing.
        if (lines.size() == 1 && lines[0].empty() && (!rows || !columns)) {
            cannotKnow(
                "the counts do not give the picture's rows and columns, and no cell "
                "follows the header to tell them");
            return;
        }
        layOut(lines);
        if (unknown()) return;
        // Reported only once the cells are laid out, so a picture given up in layOut does not get
        // this finding too.
        if (lineEnds > 0) {
            mended(WarningKind::LINE_END_IN_PICTURE,
                   counted(lineEnds, "line end") + " between the rows (the first at " +
                       at(*firstLineEnd) +
                       "), which figures reads as filled cells: write the cells after the "
                       "header as one run, each row as long as the column count");
        }
    }

    // The tabs in front of a line's first other character.
    static std::size_t leadingTabs(const std::vector<Character>& line) {
        std::size_t tabs = 0;
        while (tabs < line.size() && line[tabs].code == TAB && !isWide(line[tabs])) ++tabs;
        return tabs;
    }

    // Leaves cells filled row by row with rows and columns set, or a reason. One line is a plain
    // run that must match the counts exactly; several lines are rows, which may be padded and may
    // supply a count the header lacks. The lines are changed on the way.
    void layOut(std::vector<std::vector<Character>>& lines) {
        std::size_t total = 0;
        std::size_t tabs = 0;
        std::size_t longest = 0;
        for (const auto& line : lines) {
            total += line.size();
            tabs += leadingTabs(line);
            longest = std::max(longest, line.size());
        }
        // One run of cells: the counts alone tell its rows.
        if (lines.size() == 1) {
            if (!rows || !columns) {
                cannotKnow(
                    "the counts do not give the picture's rows and columns, and one run "
                    "of cells does not tell them");
                return;
            }
            std::size_t wanted = std::size_t{*rows} * *columns;
            // Tabs are dropped from a run only if that makes it fit exactly. For 5 x 7 = 35 cells,
            // 37 characters with 2 leading tabs become 35; 36 characters with 2 tabs keep them and
            // are told as too many.
            if (total != wanted && tabs > 0 && total - tabs == wanted) {
                indented(lines, tabs);
                total -= tabs;
            }
            // A single run is not padded as a short row is, since nothing shows where in it the
            // cells are missing.
            if (total < wanted) {
                cannotKnow("the cells after the header are " + std::to_string(total) + " of the " +
                               std::to_string(*rows) + " x " + std::to_string(*columns) + " = " +
                               std::to_string(wanted) +
                               " counted: which cells were meant is unknown",
                           WarningKind::DATA_SHORT);
                return;
            }
            if (total > wanted) {
                cannotKnow("the cells after the header are " + std::to_string(total) +
                               ", more than the " + std::to_string(*rows) + " x " +
                               std::to_string(*columns) + " = " + std::to_string(wanted) +
                               " counted: whether the counts or the cells are wrong is unknown",
                           WarningKind::DATA_LEFT_OVER);
                return;
            }
            cells = lines[0];
            return;
        }
        // Lines as rows: each row as long as the column count, its missing cells at its end
        // (an editor drops a row's last spaces). Tabs in front of a row too long with them are
        // indentation, and so are those of every row.
        if (columns) {
            // One row is enough to decide for them all. With 7 columns, a tab and 7 cells make 8
            // characters, too many, and 7 without the tab, which fits; then the leading tabs of
            // the other rows go as well.
            bool indents = std::any_of(lines.begin(), lines.end(), [this](const auto& line) {
                std::size_t in = leadingTabs(line);
                return in > 0 && line.size() > *columns && line.size() - in <= *columns;
            });
            if (indents) {
                indented(lines, tabs);
                total -= tabs;
                longest = 0;
                for (const auto& line : lines) longest = std::max(longest, line.size());
            }
        }
        if (rows && lines.size() != *rows) {
            // Line ends somewhere in one run of exactly the cells counted: the run is the rows.
            if (columns && total == std::size_t{*rows} * *columns) {
                // The total counts no line ends, so for 5 x 7 three lines holding 35 cells
                // together are joined, and the header's counts stand.
                for (const auto& line : lines) cells.insert(cells.end(), line.begin(), line.end());
                return;
            }
            cannotKnow(
                "the lines after the header are " + std::to_string(lines.size()) + ", not the " +
                    counted(*rows, "row") + " counted: which cells were meant is unknown",
                lines.size() < *rows ? WarningKind::DATA_SHORT : WarningKind::DATA_LEFT_OVER);
            return;
        }
        // Without a usable column count the longest line gives the width, and shorter lines are
        // taken to have lost spaces at their end.
        std::size_t width = columns ? *columns : longest;
        // A row count from the header has passed the grid's limit already; one read off the lines
        // is held to it here.
        if (!rows && (lines.size() > GRID_SIDE || lines.empty())) {
            cannotKnow("the lines after the header are " + std::to_string(lines.size()) +
                       ", and the row count cannot be read off them");
            return;
        }
        if (width == 0 || width > GRID_SIDE) {
            cannotKnow("the longest line after the header has " + counted(longest, "cell") +
                       ", and the column count cannot be read off it");
            return;
        }
        // A row too long is not trimmed, as which of its cells are surplus cannot be told. The
        // rows are checked before the loop that pads them, so cells stays empty on a failure.
        for (std::size_t row = 0; row < lines.size(); ++row) {
            if (lines[row].size() > width) {
                cannotKnow("row " + std::to_string(row + 1) + " (" +
                               at(lines[row].empty() ? bodyStart : lines[row][0].offset) +
                               ") has " + counted(lines[row].size(), "cell") + ", more than the " +
                               std::to_string(width) + " counted",
                           WarningKind::DATA_LEFT_OVER);
                return;
            }
        }
        // Both casts fit, as lines and width have been held to GRID_SIDE above.
        rows = static_cast<std::uint16_t>(lines.size());
        columns = static_cast<std::uint16_t>(width);
        for (auto& line : lines) {
            // Added spaces have no place of their own in the file and get the offset just after
            // the row's last character. With 7 columns a row of three # gets four of them.
            std::size_t after = line.empty() ? bodyStart : line.back().offset + line.back().length;
            while (line.size() < width) line.push_back({after, 0, SP});
            cells.insert(cells.end(), line.begin(), line.end());
        }
    }

    // Removes the leading tabs of every line. The caller must have found at least one and must
    // lower its own total afterwards.
    void indented(std::vector<std::vector<Character>>& lines, std::size_t tabs) {
        std::size_t first = 0;
        for (auto& line : lines) {
            std::size_t in = leadingTabs(line);
            // Kept one higher than the offset, so that 0 can mean none found yet; the message
            // takes the one off again.
            if (in > 0 && first == 0) first = line[0].offset + 1;
            line.erase(line.begin(), line.begin() + static_cast<long>(in));
        }
        mended(WarningKind::TAB_INDENT,
               counted(tabs, "tab") + " in front of the cells (the first at " + at(first - 1) +
                   "), as indentation, which the counts leave no room for: figures reads " +
                   (tabs == 1 ? "it" : "each") + " as a filled cell; delete " +
                   (tabs == 1 ? "it" : "them"));
    }

    // The cells as empty or filled, and the byte written for each.
    void findBlanks() {
        // Control bytes are counted apart from seen, so none can be chosen as the blank or tip the
        // choice; they are written as empty cells in either case.
        std::map<std::uint32_t, std::size_t> seen;
        std::size_t spaces = 0;
        std::size_t wide = 0;
        std::optional<std::size_t> firstWide;
        std::size_t controls = 0;
        std::optional<std::size_t> firstControl;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Character& cell = cells[i];
            if (cell.code == SP && !isWide(cell)) {
                ++spaces;
            } else if (isControl(cell)) {
                if (controls++ == 0) firstControl = i;
            } else if (isPrintable(cell)) {
                ++seen[keyOf(cell)];
                if (isWide(cell) && wide++ == 0) firstWide = i;
            }
        }
        std::optional<std::uint32_t> blank;
        if (std::optional<BlankStandIn> standIn = blankStandIn(seen, spaces, cells.size())) {
            blank = standIn->blank;
        }
        // One kind of character without a single space shows no contrast to judge by. Dots alone
        // end the reading here, while # alone is no usual blank and goes on as filled cells.
        if (!blank && seen.size() == 1 && spaces == 0 && drawsBlanks(seen.begin()->first)) {
            cannotKnow("every cell is " + name(seen.begin()->first) +
                       ", and whether it stands for an empty cell or a filled one is unknown");
            return;
        }
        // Starts with each cell empty, so the loop below writes only the filled ones.
        intent.cells.assign(cells.size(), SP);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Character& cell = cells[i];
            bool empty = (cell.code == SP && !isWide(cell)) || isControl(cell) ||
                         (blank && keyOf(cell) == *blank);
            if (empty) continue;
            // A filled cell keeps its own byte, and one drawn with several bytes becomes #, so
            // that one cell is one byte in the corrected picture.
            intent.cells[i] = isWide(cell) ? '#' : static_cast<unsigned char>(cell.code);
        }
        intent.rows = *rows;
        intent.columns = *columns;
        if (wide > 0) {
            const Character& one = cells[*firstWide];
            mended(WarningKind::UTF_8_CELL,
                   counted(wide, "cell") + " drawn with multi-byte UTF-8 characters (the first " +
                       characterName(file, one) + " at " + at(one.offset) +
                       "), each of which figures reads as several filled cells: draw each cell "
                       "with one byte, \"#\" for a filled one and a space for an empty one");
        }
        // The blank came out of seen, so the lookup finds its entry and adds none. A blank of
        // several bytes is reported here and as a UTF-8 cell above.
        if (blank) {
            mended(WarningKind::PRINTABLE_EMPTY_CELL,
                   counted(seen[*blank], "cell") + " drawn with " + name(*blank) +
                       ", which stands for the empty ones, and figures fills every cell but a "
                       "space: write a space in its place");
        }
        if (controls > 0) {
            const Character& one = cells[*firstControl];
            mended(WarningKind::CONTROL_CELL,
                   counted(controls, "cell") + " drawn with a control byte (the first " +
                       byteName(static_cast<unsigned char>(one.code)) + " at " + at(one.offset) +
                       "), which figures reads as a filled cell: write a space for each empty "
                       "cell");
        }
    }

    // A key does not hold the character's bytes, so the first cell with that key is looked up for
    // them. A key no cell has gives an empty string.
    [[nodiscard]] std::string name(std::uint32_t key) const {
        for (const Character& cell : cells) {
            if (keyOf(cell) == key) return characterName(file, cell);
        }
        return "";
    }
};

}  // namespace

Intent readAsMeant(const Bytes& file) { return Reader(file).read(); }

// Meant for a known intent: an unknown one has no cells and would give little more than a header.
// The space after the second count is the byte discarded there, which leaves CR LF for the line
// skip. A 5 x 7 picture takes 6 + 35 = 41 bytes and its tail.
Bytes writtenAsMeant(const Intent& intent) {
    std::string header =
        std::to_string(intent.rows) + " " + std::to_string(intent.columns) + " \r\n";
    Bytes out(header.begin(), header.end());
    out.insert(out.end(), intent.cells.begin(), intent.cells.end());
    out.insert(out.end(), intent.tail.begin(), intent.tail.end());
    return out;
}

// The size from the file services comes before an end found by reading. A gap among the kept bytes
// gives nothing, while a file of size 0 gives an empty vector, which is not the same answer.
std::optional<Bytes> wholeFile(const PictureBytes& bytes) {
    std::optional<Offset> end = bytes.fileSize;
    if (!end) end = bytes.endFound();
    if (!end || *end > READ_WHOLE_AT_MOST || bytes.keptFrom(0, *end) != *end) return std::nullopt;
    Bytes file;
    file.reserve(static_cast<std::size_t>(*end));
    for (Offset i = 0; i < *end; ++i) file.push_back(bytes.at(i));
    return file;
}

namespace {

bool warned(const Explanation& explanation, WarningKind kind) {
    return std::any_of(explanation.warnings.begin(), explanation.warnings.end(),
                       [kind](const Warning& warning) { return warning.kind == kind; });
}

// Why the picture cannot be read whole, as a fix needs it.
std::string notWhole(const PictureBytes& bytes) {
    if (bytes.fileSize && *bytes.fileSize > READ_WHOLE_AT_MOST) {
        return "the file holds " + counted(*bytes.fileSize, "byte") + ", more than the " +
               std::to_string(READ_WHOLE_AT_MOST) + " that figures-explain mends";
    }
    return "the picture is no plain file (a pipe or a device), which figures-explain reads no "
           "further than the run, and the run did not read it to its end";
}

}  // namespace

// Needs the outcome, the warnings and the kept bytes in place, and replaces whatever fix was
// there. When the run completed without a mistake, the fix stays as a new Fix is made, neither
// offered nor refused, which pictureToWrite takes as leave to write the picture unchanged.
void offerFix(Explanation& explanation) {
    Fix& fix = explanation.fix;
    fix = Fix{};
    auto none = [&fix](std::string why) {
        fix.state = FixState::NONE;
        fix.words = std::move(why);
    };
    const Outcome& outcome = explanation.outcome;
    if (!explanation.hasMistake()) {
        // A stop that no mistake of the picture's explains (a missing file, a count that is no
        // number) is nothing a fix can mend.
        if (outcome.run.end == textio::RUN_COMPLETE) return;
        if (outcome.run.end == textio::RUN_BROKEN) {
            none("the run was interrupted");
        } else {
            std::string message = outcome.message.value_or("");
            if (message.size() >= 2) message.resize(message.size() - 2);
            none("figures stops on the picture (" + message +
                 "), and no mistake of its layout tells why");
        }
        return;
    }
    if (explanation.pictureIsFolder) {
        none("the picture named is a folder: there is nothing to mend");
        return;
    }
    // Has to come before the reading, which knows single bytes and UTF-8 only: the zero bytes of
    // UTF-16 text would pass for control cells.
    if (warned(explanation, WarningKind::UTF_16)) {
        none("UTF-16 text is not mended: save the file as plain ASCII first");
        return;
    }
    std::optional<Bytes> file = wholeFile(explanation.bytes);
    if (!file) {
        none(notWhole(explanation.bytes));
        return;
    }
    Intent intent = readAsMeant(*file);
    if (!intent.known) {
        none(intent.unknownWhy);
        return;
    }
    Bytes corrected = writtenAsMeant(intent);
    // The run itself judges the corrected picture.
    Explanation proof = warningsOf(corrected);
    // The reading above may still have guessed wrong, so a fix is offered only if the corrected
    // bytes run to completion, show no mistake and give a result, which is read further down
    // without another test.
    if (proof.outcome.run.end != textio::RUN_COMPLETE || proof.hasMistake() ||
        !proof.outcome.result) {
        std::string left;
        for (const Warning& warning : proof.warnings) {
            // Warnings of lesser severity do not stand in the way of a fix and are not named.
            if (warning.severity() != Severity::MISTAKE) continue;
            left += std::string(left.empty() ? "" : ", ") + warning.name();
        }
        none("the picture as meant would still give " +
             (left.empty() ? std::string("no complete run") : left));
        return;
    }
    // Nothing is stored as offered before the proof has passed. The words are built from
    // fix.picture and fix.result, so they come after both assignments, and corrected is empty of
    // use once moved.
    fix.state = FixState::OFFERED;
    fix.picture = std::move(corrected);
    fix.result = *proof.outcome.result;
    fix.words = "the corrected picture, " + counted(fix.picture.size(), "byte") + " (" +
                describeBytes(fix.picture, 0, fix.picture.size()) +
                "), mends every mistake above: figures gives " +
                describeBytes(fix.result, 0, fix.result.size()) +
                " for it, and figures-explain finds no mistake in it";
}

// Relies on offerFix having set the state. An offered fix gives the corrected bytes and a refused
// one nothing; otherwise the picture goes out as it was read.
std::optional<Bytes> pictureToWrite(const Explanation& explanation) {
    const Fix& fix = explanation.fix;
    if (fix.state == FixState::OFFERED) return fix.picture;
    if (fix.state == FixState::NONE) return std::nullopt;
    if (std::optional<Bytes> file = wholeFile(explanation.bytes)) return file;
    const PictureBytes& bytes = explanation.bytes;
    // A file that is not known whole can still be written up to its last cell if those bytes were
    // kept without a gap; what follows the cells is then left out.
    Offset end = explanation.cellsEnd;
    if (!explanation.pictureLoaded || bytes.keptFrom(0, end) != end) return std::nullopt;
    Bytes picture;
    for (Offset i = 0; i < end; ++i) picture.push_back(bytes.at(i));
    return picture;
}

// Meant for when pictureToWrite gave nothing, and asks in the same order: a refused fix brings its
// own words, then a run that loaded no picture, then bytes that were not kept.
std::string unwrittenWhy(const Explanation& explanation) {
    if (explanation.fix.state == FixState::NONE) return explanation.fix.words;
    if (!explanation.pictureLoaded) return "the run read no picture to write as it is";
    return "the picture has no mistake to mend, but its bytes up to the last cell were not all "
           "kept to write it as it is: " +
           notWhole(explanation.bytes);
}

}  // namespace explain
