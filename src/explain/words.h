// The words every view of an explanation shares: the text, the JSON and, through the JSON, the
// page. Each rule of the run is told here once, from what the explanation holds. The words of
// each step and moment of the walk are written straight into the report being made, through
// Words, in the form that report takes.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "explain/explanation.h"
#include "explain/output_buffer.h"
#include "json/json_string.h"

namespace explain {

// A piece of words written as a literal: its bytes, and whether a JSON string takes them as
// they are, which is settled when compiling.
struct Literal {
    const char* text;
    std::size_t length;
    bool unescaped;

    template <std::size_t N>
    // NOLINTNEXTLINE(google-explicit-constructor): a literal is the piece itself
    consteval Literal(const char (&literal)[N])
        : text(literal), length(N - 1), unescaped(json::unescaped(literal, N - 1)) {}
};

// Words known only when running (a name, a message, bytes in words), looked at byte by byte
// where a JSON string takes them.
struct Text {
    std::string_view bytes;
    explicit Text(std::string_view text) : bytes(text) {}
};

// A cell as the words give it: "(row, column)".
struct Cell {
    std::uint16_t row, column;
};

// A count and its thing, plural unless it is one: "1 byte", "2 bytes".
struct Counted {
    std::uint64_t count;
    Literal thing;
};

// A number written in digits: any integer type but bool and char, which are no numbers here.
template <typename Type>
concept WholeNumber = std::integral<Type> && !std::same_as<Type, bool> && !std::same_as<Type, char>;

// Where words are written: into a text as they are, or into the inside of a JSON string. In a
// string of words (JSON) a character beyond ASCII is written as \uXXXX, so that the string reads
// as the words and not as their bytes, and the rest as a string of bytes is; in a string of
// bytes (JSON_BYTES) every byte follows the rule for bytes.
class Words {
public:
    enum class Form { TEXT, JSON, JSON_BYTES };

    Words(OutputBuffer& buffer, Form as) : out(buffer), form(as) {}

    Words& operator<<(Literal piece) {
        if (piece.unescaped || form == Form::TEXT) {
            out.append(piece.text, piece.length);
        } else {
            escaped(std::string_view(piece.text, piece.length));
        }
        return *this;
    }
    Words& operator<<(Text text) {
        if (form == Form::TEXT) {
            out.append(text.bytes.data(), text.bytes.size());
        } else {
            escaped(text.bytes);
        }
        return *this;
    }
    Words& operator<<(char byte) {
        if (form == Form::TEXT || json::unescaped(static_cast<unsigned char>(byte))) {
            out.put(byte);
        } else {
            escaped(std::string_view(&byte, 1));
        }
        return *this;
    }
    template <WholeNumber Number>
    Words& operator<<(Number number) {
        constexpr std::size_t DIGITS = 24;  // a sign and the digits of any 64-bit number
        char* at = out.room(DIGITS);
        out.wrote(static_cast<std::size_t>(std::to_chars(at, at + DIGITS, number).ptr - at));
        return *this;
    }
    Words& operator<<(Cell cell) { return *this << '(' << cell.row << ", " << cell.column << ')'; }
    Words& operator<<(Counted counted) {
        *this << counted.count << ' ' << counted.thing;
        return counted.count == 1 ? *this : *this << 's';
    }

private:
    void escaped(std::string_view words);

    OutputBuffer& out;
    Form form;
};

// A cell as words built as a string name it, as Cell writes it.
std::string cellAt(std::uint16_t row, std::uint16_t column);

// Bytes as the README writes a file: a run of printable bytes as it is, the others by name.
std::string readmeBytes(const Bytes& bytes);

// How the reader took the header, one line each, as the text report lists them.
std::vector<std::string> headerLines(const Explanation& explanation);

// A step in the README's words, as the text report numbers them.
void stepWords(Words& out, const Step& step);

// The walk's frames in the page's words: a line for the list of steps, and the words beside
// the grid.
void frameLabel(Words& out, const Explanation& explanation, const Frame& frame);
void frameStory(Words& out, const Explanation& explanation, const Frame& frame);

// What the page says when there is no walk to step through; empty when there is one or the
// run has no stop to tell of.
std::string noWalkWords(const Explanation& explanation);

// The summary told as one paragraph: the sizes, P, L and the second number.
void summaryStory(Words& out, const Explanation& explanation);

// The role of a byte: its name in the JSON and the page's words for it.
const char* roleName(ByteRole role);
const char* roleWords(ByteRole role);
// A byte of no role range: passed over before a count.
constexpr const char* PASSED_NAME = "passed";
constexpr const char* PASSED_WORDS = "passed over before a count";

// test.res, standard output and the status as the page's result panel shows them.
std::string resultWords(const Outcome& outcome);
std::string messageWords(const Outcome& outcome);

// Figure k's colour, the same in the drawing and on the page: light, and far apart on the
// colour wheel for neighbouring numbers.
void figureColour(Words& out, std::uint16_t figure);

// The words for how a line skip ended, as the JSON gives them.
const char* skipEndName(SkipEnd end);

}  // namespace explain
