// The explanation as one JSON object. Byte strings are written byte by byte: printable ASCII as
// itself, CR, LF and TAB as \r, \n and \t, every other byte as \u00XX. A long run of bytes is
// listed up to a limit, with the count of those left out.
#include <algorithm>
#include <string>

#include "explain/reports.h"
#include "explain/words.h"
#include "json/json_string.h"
#include "platform/program_codes.h"

namespace explain {
namespace {

// The JSON text: values are appended with the commas between them.
class JsonText : public JsonSink {
public:
    std::string text;

    void open(char bracket) override {
        separate();
        text += bracket;
        fresh = true;
    }
    void close(char bracket) override {
        text += bracket;
        fresh = false;
    }
    void key(const char* name) override {
        separate();
        appendString(name, std::char_traits<char>::length(name));
        text += ':';
        fresh = true;
    }
    void number(long long value) override {
        separate();
        text += std::to_string(value);
    }
    void boolean(bool value) override {
        separate();
        text += value ? "true" : "false";
    }
    void null() override {
        separate();
        text += "null";
    }
    void bytes(const unsigned char* from, std::size_t count) override {
        separate();
        appendString(from, count);
    }
    // Words, which may hold characters beyond ASCII in UTF-8: each such character as \uXXXX,
    // so that the string reads as the words and not as their bytes.
    void words(const std::string& value) override {
        static constexpr char HEX[] = "0123456789ABCDEF";
        separate();
        text += '"';
        const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
        for (std::size_t at = 0; at < value.size(); ++at) {
            auto byte = bytes[at];
            if (byte < 0x80) {
                std::size_t ascii = at + 1;
                while (ascii < value.size() && bytes[ascii] < 0x80) ++ascii;
                json::appendEscaped(text, bytes + at, bytes + ascii);
                at = ascii - 1;
                continue;
            }
            int more = byte >= 0xE0 ? 2 : 1;
            unsigned code = byte & (more == 2 ? 0x0FU : 0x1FU);
            for (int i = 0; i < more && at + 1 < value.size(); ++i) {
                code = code << 6U | (static_cast<unsigned char>(value[++at]) & 0x3FU);
            }
            text += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) text += HEX[(code >> shift) & 0xFU];
        }
        text += '"';
    }

private:
    bool fresh = true;  // nothing written yet in the current object or array, or after a key

    void separate() {
        if (!fresh) text += ',';
        fresh = false;
    }
    void appendString(const void* bytes, std::size_t length) {
        const auto* first = static_cast<const unsigned char*>(bytes);
        json::appendString(text, first, first + length);
    }
};

// The report's tokens to a sink, one after the other.
class Json {
public:
    explicit Json(JsonSink& sink) : out(sink) {}

    Json& open(char bracket) {
        out.open(bracket);
        return *this;
    }
    Json& close(char bracket) {
        out.close(bracket);
        return *this;
    }
    Json& key(const char* name) {
        out.key(name);
        return *this;
    }
    Json& number(long long value) {
        out.number(value);
        return *this;
    }
    Json& boolean(bool value) {
        out.boolean(value);
        return *this;
    }
    Json& null() {
        out.null();
        return *this;
    }
    Json& string(const std::string& value) {
        out.bytes(reinterpret_cast<const unsigned char*>(value.data()), value.size());
        return *this;
    }
    Json& string(const Bytes& value) {
        out.bytes(value.data(), value.size());
        return *this;
    }
    Json& words(const std::string& value) {
        out.words(value);
        return *this;
    }
    Json& pair(std::uint16_t row, std::uint16_t column) {
        open('[').number(row).number(column).close(']');
        return *this;
    }

private:
    JsonSink& out;
};

// The most bytes one string of bytes lists.
constexpr Offset LISTED = 256;

void bytesAt(Json& json, const PictureBytes& bytes, Offset from, Offset to) {
    json.key("offset").number(static_cast<long long>(from));
    Offset listed = bytes.keptFrom(from, std::min(to, from + LISTED));
    std::string text;
    for (Offset at = from; at < from + listed; ++at) text += static_cast<char>(bytes.at(at));
    json.key("bytes").string(text);
    if (from + listed < to) {
        json.key("bytesLeftOut").number(static_cast<long long>(to - from - listed));
    }
}

void count(Json& json, const Explanation& explanation, const std::optional<CountRead>& read) {
    if (!read) {
        json.null();
        return;
    }
    json.open('{');
    bytesAt(json, explanation.bytes, read->start, read->end);
    json.key("value").number(read->value).key("kept").number(read->kept);
    json.key("isNumber").boolean(read->isNumber);
    json.close('}');
}

void header(Json& json, const Explanation& explanation) {
    const HeaderRead& header = explanation.header;
    const PictureBytes& bytes = explanation.bytes;
    json.open('{');
    json.key("rows");
    count(json, explanation, header.rows);
    json.key("columns");
    count(json, explanation, header.columns);
    json.key("discarded");
    if (header.discardedAt) {
        json.open('{');
        bytesAt(json, bytes, *header.discardedAt, *header.discardedAt + 1);
        json.close('}');
    } else {
        json.null();
    }
    json.key("skip");
    if (header.countsAccepted) {
        json.open('{');
        bytesAt(json, bytes, header.skipStart, header.cellsStart);
        json.key("end").string(std::string(skipEndName(header.skipEnd)));
        json.close('}');
        json.key("cellsOffset").number(static_cast<long long>(header.cellsStart));
    } else {
        json.null().key("cellsOffset").null();
    }
    json.key("lines").open('[');
    for (const std::string& line : headerLines(explanation)) json.words(line);
    json.close(']');
    json.close('}');
}

// A moment of the walk as the page tells it: its line in the list and its words.
void frameWords(Json& json, const Explanation& explanation, const Frame& frame) {
    json.key("label").words(frameLabel(explanation, frame));
    json.key("story").words(frameStory(explanation, frame));
}

void figures(Json& json, const Explanation& explanation, JsonDetail detail) {
    // The walk's frames go in the figures' order: a start, one per step, an end.
    const bool whole = detail == JsonDetail::WHOLE;
    const Frame* frame = explanation.walk.data();
    const Frame* lastFrame = frame + explanation.walk.size();
    auto next = [&frame, lastFrame]() { return frame != lastFrame ? frame++ : nullptr; };
    json.open('[');
    for (const FigureTrace& figure : explanation.figures) {
        json.open('{');
        json.key("number").number(figure.number).key("size").number(figure.size);
        json.key("row").number(figure.row).key("column").number(figure.column);
        json.key("carriedStep").string(std::string(stepName(figure.lastStep)));
        json.key("upSteps").number(figure.upSteps).key("restarts").number(figure.restarts);
        json.key("colour").string(figureColour(figure.number));
        if (!whole) {
            json.key("stepCount").number(static_cast<long long>(figure.steps.size()));
            json.key("cells").open('[');
            for (const auto& [row, column] : figure.cells) json.pair(row, column);
            json.close(']').close('}');
            continue;
        }
        if (const Frame* start = next()) {
            json.key("start").open('{');
            frameWords(json, explanation, *start);
            json.close('}');
        }
        json.key("cells").open('[');
        for (const auto& [row, column] : figure.cells) json.pair(row, column);
        json.close(']');
        json.key("steps").open('[');
        for (const Step& step : figure.steps) {
            json.open('{').key("move").string(std::string(moveName(step.move)));
            json.key("from").pair(step.fromRow, step.fromColumn);
            json.key("to").pair(step.row, step.column);
            json.key("lastStep").string(std::string(stepName(step.lastStep)));
            json.key("size").number(step.size);
            json.key("words").words(stepWords(step));
            if (const Frame* moved = next()) {
                json.key("takes")
                    .boolean(moved->takes)
                    .key("marksBlank")
                    .boolean(moved->marksBlank);
                json.key("taken").number(static_cast<long long>(moved->taken));
                frameWords(json, explanation, *moved);
            }
            json.close('}');
        }
        json.close(']');
        if (const Frame* end = next()) {
            json.key("end").open('{');
            frameWords(json, explanation, *end);
            json.close('}');
        }
        json.close('}');
    }
    json.close(']');
}

void summary(Json& json, const Explanation& explanation) {
    if (!explanation.pictureLoaded) {
        json.null();
        return;
    }
    json.open('{');
    json.key("positiveCount").number(explanation.summary.positiveCount);
    json.key("repeatBase").number(explanation.summary.repeatBase);
    json.key("L").number(explanation.summary.repeatBase + 1);
    json.key("second").number(analysis::secondNumber(explanation.summary));
    json.key("slots").open('[');
    for (const SlotTrace& slot : explanation.slots) {
        json.open('{').key("slot").number(slot.slot).key("size").number(slot.size);
        json.key("recursAt");
        if (slot.recursAt != 0) {
            json.number(slot.recursAt);
        } else {
            json.null();
        }
        json.key("positiveSoFar").number(slot.positiveSoFar).close('}');
    }
    json.close(']');
    if (!explanation.walk.empty()) frameWords(json, explanation, explanation.walk.back());
    json.close('}');
}

// The cells as loaded, a line a row, the row and column beyond the picture included: # filled
// from the data, * filled by the end of the data, . empty, a space beyond the picture.
void grid(Json& json, const Explanation& explanation) {
    if (explanation.cells.empty()) {
        json.null();
        return;
    }
    json.open('[');
    for (std::uint32_t row = 1; row <= explanation.rowCount + 1U; ++row) {
        std::string line;
        for (std::uint32_t column = 1; column <= explanation.columnCount + 1U; ++column) {
            const CellTrace& cell = explanation.cell(row, column);
            line += !cell.inPicture ? ' ' : !cell.filled ? '.' : cell.fromData ? '#' : '*';
        }
        json.string(line);
    }
    json.close(']');
}

void roles(Json& json, const Explanation& explanation) {
    json.key("roles").open('[');
    for (const RoleRange& range : explanation.roles) {
        json.open('{').key("role").string(std::string(roleName(range.role)));
        json.key("offset").number(static_cast<long long>(range.from));
        json.key("length").number(static_cast<long long>(range.to - range.from)).close('}');
    }
    json.close(']');
    json.key("roleWords").open('{');
    for (ByteRole role :
         {ByteRole::COUNT, ByteRole::DISCARDED, ByteRole::SKIP, ByteRole::CELL, ByteRole::LEFT}) {
        json.key(roleName(role)).words(roleWords(role));
    }
    json.key(PASSED_NAME).words(PASSED_WORDS);
    json.close('}');
}

}  // namespace

void writeJson(const Explanation& explanation, JsonSink& sink, JsonDetail detail) {
    const Outcome& outcome = explanation.outcome;
    Json json(sink);
    json.open('{');
    json.key("picture").string(explanation.pictureName);
    json.key("status").number(outcome.status);
    json.key("result");
    if (outcome.result) {
        json.string(*outcome.result);
    } else {
        json.null();
    }
    json.key("message");
    if (outcome.message) {
        json.string(*outcome.message);
    } else {
        json.null();
    }
    json.key("code");
    if (outcome.message) {
        const platform::ProgramCode* entry = platform::findCode(outcome.run.code);
        json.open('{').key("number").number(outcome.run.code).key("name");
        entry != nullptr ? json.string(entry->name) : json.null();
        json.key("words").string(platform::codeWords(outcome.run.code)).close('}');
    } else {
        json.null();
    }
    // Only where writing alone could tell what the run does with test.res.
    if (outcome.untold != platform::Untold::NOTHING) {
        json.key("untold").words(untoldWords(outcome.untold, shownName(outcome.resultName)));
    }
    bool counted = explanation.header.countsAccepted;
    json.key("rows");
    counted ? json.number(explanation.rowCount) : json.null();
    json.key("columns");
    counted ? json.number(explanation.columnCount) : json.null();
    json.key("header");
    header(json, explanation);
    json.key("figureCount").number(explanation.figureCount);
    json.key("figures");
    figures(json, explanation, detail);
    json.key("summary");
    summary(json, explanation);
    json.key("warnings").open('[');
    for (const Warning& warning : explanation.warnings) {
        json.open('{')
            .key("kind")
            .string(warning.name())
            .key("severity")
            .string(severityName(warning.severity()))
            .key("text")
            .string(warning.text);
        json.close('}');
    }
    json.close(']');
    // For the page: each cell as loaded, each byte's role, and the words for them.
    json.key("grid");
    grid(json, explanation);
    json.key("noWalk");
    std::string noWalk = noWalkWords(explanation);
    noWalk.empty() ? json.null() : json.words(noWalk);
    roles(json, explanation);
    json.key("resultWords").words(resultWords(outcome));
    json.key("messageWords").words(messageWords(outcome));
    if (detail == JsonDetail::FIRST_SIGHT) {
        // In the steps' place: how many moments the walk has, and the cells its marks leave
        // while not filled.
        json.key("walkLength").number(static_cast<long long>(explanation.walk.size()));
        json.key("blanks").open('[');
        for (std::uint32_t row = 1; !explanation.cells.empty() && row <= explanation.rowCount + 1U;
             ++row) {
            for (std::uint32_t column = 1; column <= explanation.columnCount + 1U; ++column) {
                if (explanation.cell(row, column).plusBy != 0) {
                    json.pair(static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column));
                }
            }
        }
        json.close(']');
    }
    json.close('}');
}

std::string jsonReport(const Explanation& explanation, JsonDetail detail) {
    JsonText text;
    writeJson(explanation, text, detail);
    return text.text + "\n";
}

}  // namespace explain
