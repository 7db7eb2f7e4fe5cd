// The reports' writing: the one buffer as it grows, words in both forms, the JSON writer's
// commas, escapes and values, and whole reports that outgrow their buffer's first size.
#include "explain/json_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "explain/explanation.h"
#include "explain/memory_picture.h"
#include "explain/output_buffer.h"
#include "explain/reports.h"
#include "explain/words.h"

namespace {

using explain::Cell;
using explain::Counted;
using explain::JsonWriter;
using explain::OutputBuffer;
using explain::Text;
using explain::Words;

// Pieces of every length from 0 to 70 and single bytes, through each way in, from a buffer of
// each first size: the text comes out whole, whichever piece meets the buffer's end.
TEST(OutputBuffer, ATextLargerThanTheBufferComesOutWhole) {
    for (std::size_t first : {0U, 1U, 7U, 64U, 1000U}) {
        SCOPED_TRACE(first);
        OutputBuffer buffer(first);
        std::string expected;
        for (int round = 0; round < 3; ++round) {
            for (std::size_t length = 0; length <= 70; ++length) {
                std::string piece;
                for (std::size_t i = 0; i < length; ++i) {
                    piece += static_cast<char>('a' + (length + i) % 26);
                }
                buffer.append(piece.data(), piece.size());
                expected += piece;
                buffer.put(static_cast<char>('0' + length % 10));
                expected += static_cast<char>('0' + length % 10);
                // Room asked for and only partly used, as a number's digits are.
                char* room = buffer.room(length + 1);
                room[0] = '|';
                buffer.wrote(1);
                expected += '|';
                ASSERT_EQ(buffer.size(), expected.size());
            }
        }
        EXPECT_EQ(buffer.take(), expected);
        EXPECT_EQ(buffer.size(), 0U);
    }
}

// A writing into a buffer, and what it must leave there.
struct Writing {
    const char* name;
    std::function<void(JsonWriter&)> write;
    std::string expected;
};

std::string written(const std::function<void(JsonWriter&)>& write, std::size_t first = 16) {
    OutputBuffer buffer(first);
    JsonWriter json(buffer);
    write(json);
    return buffer.take();
}

TEST(JsonWriter, ValuesAndCommas) {
    const Writing cases[] = {
        {"empty object", [](JsonWriter& j) { j.open('{').close('}'); }, "{}"},
        {"empty array in an array",
         [](JsonWriter& j) { j.open('[').open('[').close(']').open('[').close(']').close(']'); },
         "[[],[]]"},
        {"keys and values of each kind",
         [](JsonWriter& j) {
             j.open('{').key("a").number(0).key("b").number(-12).key("c").boolean(true);
             j.key("d").boolean(false).key("e").null().key("f").string("x").close('}');
         },
         R"({"a":0,"b":-12,"c":true,"d":false,"e":null,"f":"x"})"},
        {"the widest numbers",
         [](JsonWriter& j) {
             j.open('[').number(std::numeric_limits<std::int64_t>::min());
             j.number(std::numeric_limits<std::uint64_t>::max()).close(']');
         },
         "[-9223372036854775808,18446744073709551615]"},
        {"objects and arrays nested, each after a key and after a value",
         [](JsonWriter& j) {
             j.open('{').key("a").open('[').number(1).open('{').close('}').number(2).close(']');
             j.key("b").open('{').key("c").open('[').close(']').close('}').close('}');
         },
         R"({"a":[1,{},2],"b":{"c":[]}})"},
        {"cells as pairs", [](JsonWriter& j) { j.open('[').pair(1, 2).pair(60, 61).close(']'); },
         "[[1,2],[60,61]]"},
        {"a key known only when running, escaped",
         [](JsonWriter& j) { j.open('{').keyOf("a\"b").number(1).keyOf("c").null().close('}'); },
         R"({"a\"b":1,"c":null})"},
        {"words after a key and in an array",
         [](JsonWriter& j) {
             j.open('{').key("w").words("plain").key("v").open('[');
             j.words([](Words& out) { out << "size " << 3; }).words("x").close(']').close('}');
         },
         R"({"w":"plain","v":["size 3","x"]})"},
        {"bytes and words through Words: a byte beyond ASCII, and a character",
         [](JsonWriter& j) {
             j.open('[').string([](Words& out) { out << Text("\xC3\xA9") << 1 << "\""; });
             j.words([](Words& out) { out << Text("\xC3\xA9") << 1 << "\""; }).close(']');
         },
         R"(["\u00C3\u00A91\"","\u00E91\""])"},
    };
    for (const Writing& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(c.write), c.expected);
        EXPECT_EQ(written(c.write, 0), c.expected);
    }
}

// A string of bytes: one character per byte, every byte outside printable ASCII escaped, the
// quote and the backslash too.
TEST(JsonWriter, StringsOfBytesEscapeEveryByteThatNeedsIt) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"printable", " ~az09", R"(" ~az09")"},
        {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
        {"by name", "\r\n\t", R"("\r\n\t")"},
        {"controls and beyond ASCII", "\0\x1F\x7F\x80\xC3\xA9\xFF"s,
         R"("\u0000\u001F\u007F\u0080\u00C3\u00A9\u00FF")"},
        {"empty", "", R"("")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written([&](JsonWriter& j) { j.string(c.bytes); }), c.expected);
        explain::Bytes bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(written([&](JsonWriter& j) { j.string(bytes); }), c.expected);
    }
    // Every byte, many times over, through a buffer far smaller than the string.
    std::string every;
    std::string everyEscaped;
    for (int byte = 0; byte < 256; ++byte) {
        every += static_cast<char>(byte);
        if (byte == '"' || byte == '\\') {
            everyEscaped += {'\\', static_cast<char>(byte)};
        } else if (byte >= 0x20 && byte < 0x7F) {
            everyEscaped += static_cast<char>(byte);
        } else if (byte == '\r' || byte == '\n' || byte == '\t') {
            everyEscaped += byte == '\r' ? "\\r" : byte == '\n' ? "\\n" : "\\t";
        } else {
            char escape[8];
            (void)std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(byte));
            everyEscaped += escape;
        }
    }
    std::string many;
    std::string manyExpected = "\"";
    for (int i = 0; i < 40; ++i) {
        many += every;
        manyExpected += everyEscaped;
    }
    manyExpected += '"';
    EXPECT_EQ(written([&](JsonWriter& j) { j.string(many); }, 1), manyExpected);
}

// Words are read as words: a character beyond ASCII is one \uXXXX; text keeps its bytes, and a
// JSON string of bytes escapes each byte beyond ASCII.
TEST(Words, EachPieceInTheTextAndInTheJson) {
    struct Case {
        const char* name;
        std::function<void(Words&)> write;
        std::string text;
        std::string json;
        std::string bytes = json;
    };
    const Case cases[] = {
        {"literals and numbers",
         [](Words& out) { out << "size " << 3 << ", row " << std::uint16_t{60} << ' ' << -7; },
         "size 3, row 60 -7", "size 3, row 60 -7"},
        {"the widest number", [](Words& out) { out << std::numeric_limits<std::uint64_t>::max(); },
         "18446744073709551615", "18446744073709551615"},
        {"a cell",
         [](Words& out) {
             out << Cell{1, 60};
         },
         "(1, 60)", "(1, 60)"},
        {"counted things, one and more",
         [](Words& out) {
             out << Counted{0, "step"} << "; " << Counted{1, "step"} << "; " << Counted{2, "cell"};
         },
         "0 steps; 1 step; 2 cells", "0 steps; 1 step; 2 cells"},
        {"characters beyond ASCII in a literal",
         [](Words& out) { out << "a \u2192 b \u2212 \u00E9"; }, "a \u2192 b \u2212 \u00E9",
         R"(a \u2192 b \u2212 \u00E9)",
         R"(a \u00E2\u0086\u0092 b \u00E2\u0088\u0092 \u00C3\u00A9)"},
        {"quotes and line ends in a literal, in text and as a byte",
         [](Words& out) { out << "say \"hi\"\\\n"
                              << Text("\"x\"\t") << '"'; },
         "say \"hi\"\\\n\"x\"\t\"", R"(say \"hi\"\\\n\"x\"\t\")"},
        {"text beyond ASCII and control bytes", [](Words& out) { out << Text("\u2192\x01"); },
         "\u2192\x01", R"(\u2192\u0001)", R"(\u00E2\u0086\u0092\u0001)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t first : {0U, 64U}) {
            OutputBuffer text(first);
            Words inText(text, Words::Form::TEXT);
            c.write(inText);
            EXPECT_EQ(text.take(), c.text);
            OutputBuffer json(first);
            Words inJson(json, Words::Form::JSON);
            c.write(inJson);
            EXPECT_EQ(json.take(), c.json);
            OutputBuffer bytes(first);
            Words inBytes(bytes, Words::Form::JSON_BYTES);
            c.write(inBytes);
            EXPECT_EQ(bytes.take(), c.bytes);
        }
    }
}

// A report that outgrows the size its buffer started with comes out whole: a picture's name far
// longer than any report of a small picture, in each report.
TEST(Reports, AReportLargerThanItsFirstBufferComesOutWhole) {
    std::string name;
    std::string escaped;
    for (int i = 0; i < 20000; ++i) {
        name += i % 7 == 0 ? '"' : static_cast<char>('a' + i % 26);
        escaped += i % 7 == 0 ? "\\\"" : std::string(1, static_cast<char>('a' + i % 26));
    }
    explain::Explanation e;
    e.pictureName = name;
    e.outcome.result = explain::Bytes{'0', ' ', '0', '\r', '\n'};
    std::string json = explain::jsonReport(e);
    std::string start = "{\"formatVersion\":1,\"picture\":\"" + escaped + "\",";
    EXPECT_EQ(json.substr(0, start.size()), start);
    EXPECT_EQ(json.substr(json.size() - 2), "}\n");
    EXPECT_NE(json.find(R"(,"status":0,"result":"0 0\r\n","message":null,"code":null,)"),
              std::string::npos);
    std::string text = explain::textReport(e, false);
    EXPECT_EQ(text.substr(0, 14 + name.size() + 2), "Picture file: " + name + "\n\n");
    std::string outcome = "  test.res: \"0\" SP \"0\" CR LF (5 bytes)\n";
    EXPECT_EQ(text.substr(text.size() - outcome.size()), outcome);
    std::string drawing = explain::svgReport(e);
    std::string title = name;
    for (std::size_t at = title.find('"'); at != std::string::npos; at = title.find('"', at)) {
        title.replace(at, 1, "&quot;");
    }
    EXPECT_NE(drawing.find(R"(<text x="8" y="24" font-size="16">)" + title + ": result 0 0</text>"),
              std::string::npos);
    EXPECT_EQ(drawing.substr(drawing.size() - 7), "</svg>\n");
}

// Each token a sink hears, written again by the text's own writer, each string as the kind of
// string the sink was told it is.
class TextAgain : public explain::JsonSink {
public:
    explicit TextAgain(OutputBuffer& out) : json(out) {}

    void open(char bracket) override { json.open(bracket); }
    void close(char bracket) override { json.close(bracket); }
    void key(std::string_view name) override { json.keyOf(name); }
    void number(long long value) override { json.number(value); }
    void boolean(bool value) override { json.boolean(value); }
    void null() override { json.null(); }
    void bytes(const unsigned char* from, std::size_t count) override {
        json.string(std::string_view(reinterpret_cast<const char*>(from), count));
    }
    void words(std::string_view text) override { json.words(text); }

private:
    JsonWriter json;
};

// A host's sink hears the text's very report, token by token: a name and bytes beyond ASCII as
// bytes, the walk's arrows and minus signs as words, a stopped run, a walk with restarts.
TEST(Reports, ASinkHearsTheTextsOwnTokens) {
    using namespace std::string_literals;
    const std::string pictures[] = {
        "2 5 \r\n##  \xE9    #"s,
        "3x"s,
        ""s,
        "3 3\r\n###\r\n# #\r\n###\r\n"s,
        "4 4\r\n #  \r\n####\r\n #  \r\n #\x00\x1A"s,
    };
    for (const std::string& bytes : pictures) {
        SCOPED_TRACE(bytes);
        explain::MemoryPicture picture(reinterpret_cast<const unsigned char*>(bytes.data()),
                                       bytes.size());
        explain::Explanation e = explain::explainPicture("a \"\xC3\xA9\".dat", picture.services());
        OutputBuffer heard(0);
        TextAgain sink(heard);
        explain::writeJson(e, sink);
        heard.put('\n');
        EXPECT_EQ(heard.take(), explain::jsonReport(e));
    }
}

}  // namespace
