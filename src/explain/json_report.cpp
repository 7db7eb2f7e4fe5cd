// The explanation as one JSON object. Byte strings are written byte by byte: printable ASCII as
// itself, CR, LF and TAB as \r, \n and \t, every other byte as \u00XX. A long run of bytes is
// listed up to a limit, with the count of those left out.
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "explain/json_writer.h"
#include "explain/output_buffer.h"
#include "explain/reports.h"
#include "explain/words.h"
#include "platform/program_codes.h"

namespace explain {
namespace {

// The report's tokens handed to a sink one by one, with the member set of JsonWriter: words
// and strings written through Words are gathered whole first, as the text they are.
class SinkWriter {
public:
    explicit SinkWriter(JsonSink& to) : sink(to) {}

    SinkWriter& open(char bracket) {
        sink.open(bracket);
        return *this;
    }
    SinkWriter& close(char bracket) {
        sink.close(bracket);
        return *this;
    }
    SinkWriter& key(Key key) {
        sink.key(std::string_view(key.name, key.length));
        return *this;
    }
    SinkWriter& keyOf(std::string_view name) {
        sink.key(name);
        return *this;
    }
    template <WholeNumber Number>
    SinkWriter& number(Number value) {
        sink.number(static_cast<long long>(value));
        return *this;
    }
    SinkWriter& boolean(bool value) {
        sink.boolean(value);
        return *this;
    }
    SinkWriter& null() {
        sink.null();
        return *this;
    }
    SinkWriter& string(std::string_view bytes) {
        sink.bytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        return *this;
    }
    SinkWriter& string(const Bytes& bytes) {
        sink.bytes(bytes.data(), bytes.size());
        return *this;
    }
    template <std::invocable<Words&> Write>
    SinkWriter& string(Write write) {
        return string(gathered(write));
    }
    template <std::invocable<Words&> Write>
    SinkWriter& words(Write write) {
        return words(gathered(write));
    }
    SinkWriter& words(std::string_view text) {
        sink.words(text);
        return *this;
    }
    SinkWriter& pair(std::uint16_t row, std::uint16_t column) {
        return open('[').number(row).number(column).close(']');
    }

private:
    template <typename Write>
    std::string_view gathered(Write write) {
        scratch.clear();
        Words words(scratch, Words::Form::TEXT);
        write(words);
        return scratch.view();
    }

    JsonSink& sink;
    OutputBuffer scratch{256};
};

// The most bytes one string of bytes lists.
constexpr Offset LISTED = 256;

template <typename Json>
void bytesAt(Json& json, const PictureBytes& bytes, Offset from, Offset to) {
    json.key("offset").number(static_cast<long long>(from));
    Offset listed = bytes.keptFrom(from, std::min(to, from + LISTED));
    char text[LISTED];
    for (Offset at = from; at < from + listed; ++at)
        text[at - from] = static_cast<char>(bytes.at(at));
    json.key("bytes").string(std::string_view(text, static_cast<std::size_t>(listed)));
    if (from + listed < to) {
        json.key("bytesLeftOut").number(static_cast<long long>(to - from - listed));
    }
}

template <typename Json>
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

template <typename Json>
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
        json.key("end").string(skipEndName(header.skipEnd));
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
template <typename Json>
void frameWords(Json& json, const Explanation& explanation, const Frame& frame) {
    json.key("label").words([&](Words& out) { frameLabel(out, explanation, frame); });
    json.key("story").words([&](Words& out) { frameStory(out, explanation, frame); });
}

template <typename Json>
void figures(Json& json, const Explanation& explanation) {
    // The walk's frames go in the figures' order: a start, one per step, an end.
    const Frame* frame = explanation.walk.data();
    const Frame* lastFrame = frame + explanation.walk.size();
    auto next = [&frame, lastFrame]() { return frame != lastFrame ? frame++ : nullptr; };
    json.open('[');
    for (const FigureTrace& figure : explanation.figures) {
        json.open('{');
        json.key("number").number(figure.number).key("size").number(figure.size);
        json.key("row").number(figure.row).key("column").number(figure.column);
        json.key("carriedStep").string(stepName(figure.lastStep));
        json.key("upSteps").number(figure.upSteps).key("restarts").number(figure.restarts);
        json.key("colour").string([&](Words& out) { figureColour(out, figure.number); });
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
            json.open('{').key("move").string(moveName(step.move));
            json.key("from").pair(step.fromRow, step.fromColumn);
            json.key("to").pair(step.row, step.column);
            json.key("lastStep").string(stepName(step.lastStep));
            json.key("size").number(step.size);
            json.key("words").words([&](Words& out) { stepWords(out, step); });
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

const char* frameKindName(FrameKind kind) {
    switch (kind) {
        case FrameKind::START:
            return "start";
        case FrameKind::MOVE:
            return "move";
        case FrameKind::END:
            return "end";
        case FrameKind::SUMMARY:
            break;
    }
    return "summary";
}

// The walk moment by moment, in its order, each moment as what changed since the one before:
// its kind; the figure, the cursor, the remembered direction, the size and the cells taken
// where they changed (null once no figure is walked); a move's index among its figure's steps
// and its kind; and whether it took the cursor's cell or marked it while not filled. A
// moment's words are its figure's (start, steps, end) or the summary's.
// A moment's keys that only a walked figure has.
constexpr Key WALKED_ONLY[] = {"figure", "cursor", "lastStep", "size", "taken"};

template <typename Json>
void frames(Json& json, const Explanation& explanation) {
    json.open('[');
    const Frame* before = nullptr;
    for (const Frame& frame : explanation.walk) {
        json.open('{').key("kind").string(frameKindName(frame.kind));
        bool walked = frame.kind != FrameKind::SUMMARY;
        bool wasWalked = before != nullptr && before->kind != FrameKind::SUMMARY;
        if (!walked) {
            if (wasWalked) {
                for (Key name : WALKED_ONLY) json.key(name).null();
            }
        } else {
            std::uint16_t number = explanation.figures[frame.figure].number;
            if (!wasWalked || before->figure != frame.figure) json.key("figure").number(number);
            if (frame.kind == FrameKind::MOVE) {
                const Step& step = explanation.figures[frame.figure].steps[frame.step];
                json.key("step").number(static_cast<long long>(frame.step));
                json.key("move").string(moveName(step.move));
            }
            if (!wasWalked || before->row != frame.row || before->column != frame.column) {
                json.key("cursor").pair(frame.row, frame.column);
            }
            if (!wasWalked || before->lastStep != frame.lastStep) {
                json.key("lastStep").string(stepName(frame.lastStep));
            }
            if (!wasWalked || before->size != frame.size) json.key("size").number(frame.size);
            if (!wasWalked || before->taken != frame.taken) {
                json.key("taken").number(static_cast<long long>(frame.taken));
            }
            if (frame.takes) json.key("takes").boolean(true);
            if (frame.marksBlank) json.key("marksBlank").boolean(true);
        }
        json.close('}');
        before = &frame;
    }
    json.close(']');
}

template <typename Json>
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
        // Slots are counted from 1, so 0 is free to mean that no later slot has the same size.
        if (slot.recursAt != 0) {
            json.number(slot.recursAt);
        } else {
            json.null();
        }
        json.key("positiveSoFar").number(slot.positiveSoFar).close('}');
    }
    json.close(']');
    // The walk's last frame is the summary's own. Its label and story go into the object that is
    // still open, so this must come before the close.
    if (!explanation.walk.empty()) frameWords(json, explanation, explanation.walk.back());
    json.close('}');
}

// The cells as loaded, a line a row, the row and column beyond the picture included: # filled
// from the data, * filled by the end of the data, . empty, a space beyond the picture.
template <typename Json>
void grid(Json& json, const Explanation& explanation) {
    if (explanation.cells.empty()) {
        json.null();
        return;
    }
    json.open('[');
    std::string line;
    for (std::uint32_t row = 1; row <= explanation.rowCount + 1U; ++row) {
        line.clear();
        for (std::uint32_t column = 1; column <= explanation.columnCount + 1U; ++column) {
            const CellTrace& cell = explanation.cell(row, column);
            line += !cell.inPicture ? ' ' : !cell.filled ? '.' : cell.fromData ? '#' : '*';
        }
        json.string(line);
    }
    json.close(']');
}

template <typename Json>
void roles(Json& json, const Explanation& explanation) {
    json.key("roles").open('[');
    for (const RoleRange& range : explanation.roles) {
        json.open('{').key("role").string(roleName(range.role));
        json.key("offset").number(static_cast<long long>(range.from));
        json.key("length").number(static_cast<long long>(range.to - range.from)).close('}');
    }
    json.close(']');
    json.key("roleWords").open('{');
    for (ByteRole role :
         {ByteRole::COUNT, ByteRole::DISCARDED, ByteRole::SKIP, ByteRole::CELL, ByteRole::LEFT}) {
        json.keyOf(roleName(role)).words(roleWords(role));
    }
    json.keyOf(PASSED_NAME).words(PASSED_WORDS);
    json.close('}');
}

// The corrected picture: null when none is needed; else its bytes (null when none can be
// offered), the result figures gives for it and the words for it or for why there is none.
template <typename Json>
void fix(Json& json, const Fix& fix) {
    if (fix.state == FixState::NOT_NEEDED) {
        json.null();
        return;
    }
    json.open('{').key("bytes");
    bool offered = fix.state == FixState::OFFERED;
    offered ? json.string(fix.picture) : json.null();
    json.key("result");
    offered ? json.string(fix.result) : json.null();
    json.key("words").words(fix.words).close('}');
}

// About how many bytes the report takes, a little more rather than less: each figure and each
// step of the walk is told in a few hundred bytes of words, each cell taken in a few more, and
// each moment of the walk again in a few dozen; the fix's bytes twice, most of them escaped.
std::size_t expectedSize(const Explanation& explanation) {
    std::size_t size = 4096 + 4 * explanation.cells.size() + 80 * explanation.walk.size() +
                       12 * explanation.fix.picture.size();
    for (const FigureTrace& figure : explanation.figures) {
        size += 8 * figure.cells.size() + 620 + 330 * figure.steps.size();
    }
    return size;
}

// The whole report, written once for both writers: JsonWriter for the text, SinkWriter for a
// host's objects.
template <typename Json>
void report(Json& json, const Explanation& explanation) {
    const Outcome& outcome = explanation.outcome;
    json.open('{');
    json.key("formatVersion").number(JSON_FORMAT_VERSION);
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
    figures(json, explanation);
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
    json.key("fix");
    fix(json, explanation.fix);
    // For the page: each cell as loaded, each byte's role, and the words for them.
    json.key("grid");
    grid(json, explanation);
    json.key("noWalk");
    std::string noWalk = noWalkWords(explanation);
    noWalk.empty() ? json.null() : json.words(noWalk);
    roles(json, explanation);
    json.key("resultWords").words(resultWords(outcome));
    json.key("messageWords").words(messageWords(outcome));
    json.key("frames");
    frames(json, explanation);
    json.close('}');
}

}  // namespace

void writeJson(const Explanation& explanation, JsonSink& sink) {
    SinkWriter json(sink);
    report(json, explanation);
}

std::string jsonReport(const Explanation& explanation) {
    OutputBuffer out(expectedSize(explanation));
    JsonWriter json(out);
    report(json, explanation);
    out.put('\n');
    return out.take();
}

}  // namespace explain
