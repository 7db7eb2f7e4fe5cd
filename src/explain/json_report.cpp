// The explanation as one JSON object. Byte strings are written byte by byte: printable ASCII as
// itself, CR, LF and TAB as \r, \n and \t, every other byte as \u00XX. A long run of bytes is
// listed up to a limit, with the count of those left out.
#include <algorithm>
#include <string>

#include "explain/reports.h"
#include "json/json_string.h"
#include "platform/program_codes.h"

namespace explain {
namespace {

// A small writer: values are appended with the commas between them.
class Json {
public:
    std::string text;

    Json& open(char bracket) {
        separate();
        text += bracket;
        fresh = true;
        return *this;
    }
    Json& close(char bracket) {
        text += bracket;
        fresh = false;
        return *this;
    }
    Json& key(const char* name) {
        separate();
        appendString(name, std::char_traits<char>::length(name));
        text += ':';
        fresh = true;
        return *this;
    }
    Json& number(long long value) {
        separate();
        text += std::to_string(value);
        return *this;
    }
    Json& boolean(bool value) {
        separate();
        text += value ? "true" : "false";
        return *this;
    }
    Json& null() {
        separate();
        text += "null";
        return *this;
    }
    Json& string(const std::string& value) {
        separate();
        appendString(value.data(), value.size());
        return *this;
    }
    Json& string(const Bytes& value) {
        separate();
        appendString(value.data(), value.size());
        return *this;
    }
    Json& pair(std::uint16_t row, std::uint16_t column) {
        open('[').number(row).number(column).close(']');
        return *this;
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

const char* skipEndName(SkipEnd end) {
    switch (end) {
        case SkipEnd::CARRIAGE_RETURN:
            return "CR";
        case SkipEnd::CR_LF:
            return "CR LF";
        case SkipEnd::END_OF_FILE_CHAR:
            return "SUB";
        case SkipEnd::END_OF_DATA:
            return "end of data";
    }
    return "end of data";
}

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
    json.close('}');
}

void figures(Json& json, const Explanation& explanation) {
    json.open('[');
    for (const FigureTrace& figure : explanation.figures) {
        json.open('{');
        json.key("number").number(figure.number).key("size").number(figure.size);
        json.key("row").number(figure.row).key("column").number(figure.column);
        json.key("carriedStep").string(std::string(stepName(figure.carried)));
        json.key("upSteps").number(figure.upSteps).key("restarts").number(figure.restarts);
        json.key("cells").open('[');
        for (const auto& [row, column] : figure.cells) json.pair(row, column);
        json.close(']');
        json.key("steps").open('[');
        for (const Step& step : figure.steps) {
            json.open('{').key("move").string(std::string(moveName(step.move)));
            json.key("from").pair(step.fromRow, step.fromColumn);
            json.key("to").pair(step.row, step.column);
            json.key("lastStep").string(std::string(stepName(step.lastStep)));
            json.key("size").number(step.size).close('}');
        }
        json.close(']').close('}');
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
    json.close(']').close('}');
}

}  // namespace

std::string jsonReport(const Explanation& explanation) {
    const Outcome& outcome = explanation.outcome;
    Json json;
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
    bool counted = explanation.header.countsAccepted;
    json.key("rows");
    counted ? json.number(explanation.rowCount) : json.null();
    json.key("columns");
    counted ? json.number(explanation.columnCount) : json.null();
    json.key("header");
    header(json, explanation);
    json.key("figureCount").number(explanation.figureCount);
    json.key("figures");
    figures(json, explanation);
    json.key("summary");
    summary(json, explanation);
    json.key("warnings").open('[');
    for (const Warning& warning : explanation.warnings) {
        json.open('{')
            .key("kind")
            .string(warning.kind)
            .key("severity")
            .string(severityName(warning.severity))
            .key("text")
            .string(warning.text);
        json.close('}');
    }
    json.close(']').close('}');
    return json.text + "\n";
}

}  // namespace explain
