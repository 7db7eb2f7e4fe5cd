// The reader of figures-batch's JSON, in one loop over the text with the containers still
// open on a stack of their own, so that no text can nest calls.
#include "batch/json_reader.h"

namespace batch {
namespace {

// Reports nest three deep; anything much deeper is no report.
constexpr std::size_t DEEPEST = 8;

// A cursor moves forward over the text and is never set back to an earlier value. Each helper
// consumes what it accepts, and the first false ends the reading, leaving the value filled only up
// to there.
class Reader {
public:
    explicit Reader(std::string_view whole) : text(whole) {}

    bool whole(JsonValue& value) {
        // These pointers stay good while items grow: only the innermost open container gets new
        // items, and its earlier items are closed by then, so nothing on the stack points into
        // storage that moves.
        std::vector<JsonValue*> open;  // the containers not yet closed, innermost last
        JsonValue* next = &value;      // where the next value goes
        for (;;) {
            skipSpaces();
            if (at == text.size()) return false;
            char c = text[at];
            if (c == '{' || c == '[') {
                // Eight containers may be open at once; the ninth opening bracket is refused.
                if (open.size() == DEEPEST) return false;
                ++at;
                next->kind = c == '{' ? JsonValue::Kind::OBJECT : JsonValue::Kind::ARRAY;
                open.push_back(next);
                skipSpaces();
                // An empty container must be closed here, since slotIn would ask for a key or make
                // an item. After a comma there is no such test, so [1,] fails.
                if (!take(c == '{' ? "}" : "]")) {
                    next = slotIn(*next);
                    if (next == nullptr) return false;
                    continue;
                }
                open.pop_back();
            } else if (!readScalar(*next)) {
                return false;
            }
            // A value is read: the containers it ends are closed, then the next value's slot.
            for (;;) {
                skipSpaces();
                // With nothing open the outermost value is complete, and only spaces may follow
                // it: "1 2" is refused.
                if (open.empty()) return at == text.size();
                JsonValue& container = *open.back();
                // In {"a":[1]} the 1 is followed by two rounds here, one closing the array and one
                // the object, before the end of the text is checked.
                if (take(container.kind == JsonValue::Kind::OBJECT ? "}" : "]")) {
                    open.pop_back();
                    continue;
                }
                if (!take(",")) return false;
                next = slotIn(container);
                if (next == nullptr) return false;
                break;
            }
        }
    }

private:
    // A new item of the container (an object's after its key and colon), or null when the
    // text has no key there.
    JsonValue* slotIn(JsonValue& container) {
        if (container.kind == JsonValue::Kind::OBJECT) {
            std::string key;
            skipSpaces();
            if (!readString(key)) return nullptr;
            skipSpaces();
            if (!take(":")) return nullptr;
            // Pushed together with the item below, so that keys[i] names items[i], which find
            // relies on. An array's keys stay empty.
            container.keys.push_back(std::move(key));
        }
        return &container.items.emplace_back();
    }

    void skipSpaces() {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
            ++at;
        }
    }

    // Looks for no word boundary: "nullx" passes as null here, and the x then fails where whole()
    // expects a comma, a bracket or the end.
    bool take(std::string_view word) {
        if (text.substr(at, word.size()) != word) return false;
        at += word.size();
        return true;
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool readString(std::string& into) {
        if (!take("\"")) return false;
        into.clear();
        while (at < text.size()) {
            auto c = static_cast<unsigned char>(text[at++]);
            if (c == '"') return true;
            // Only printable ASCII may stand as itself; any other byte, UTF-8 included, has to be
            // written as an escape.
            if (c < 0x20 || c > 0x7E) return false;
            if (c != '\\') {
                into += static_cast<char>(c);
                continue;
            }
            if (at == text.size()) return false;
            char escape = text[at++];
            switch (escape) {
                case '"':
                case '\\':
                case '/':
                    into += escape;
                    break;
                case 'b':
                    into += '\b';
                    break;
                case 'f':
                    into += '\f';
                    break;
                case 'n':
                    into += '\n';
                    break;
                case 'r':
                    into += '\r';
                    break;
                case 't':
                    into += '\t';
                    break;
                case 'u': {
                    if (text.size() - at < 4) return false;
                    int code = 0;
                    for (int i = 0; i < 4; ++i) {
                        int digit = hexDigit(text[at++]);
                        if (digit < 0) return false;
                        code = code * 16 + digit;
                    }
                    // An escape gives one byte, not UTF-8: 00e9 adds up to 14 * 16 + 9 = 233 and
                    // is kept, while 0100 gives 256 and is refused.
                    if (code > 0xFF) return false;
                    into += static_cast<char>(code);
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }

    bool readNumber(std::string& into) {
        std::size_t start = at;
        // False for an empty run, which is what refuses "1." and "1e".
        auto digits = [this] {
            std::size_t first = at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
            return at > first;
        };
        if (at < text.size() && text[at] == '-') ++at;
        // A leading zero stands alone: of "012" only the 0 is read, and the caller then fails on
        // the 1.
        if (at < text.size() && text[at] == '0') {
            ++at;
        } else if (!digits()) {
            return false;
        }
        if (at < text.size() && text[at] == '.') {
            ++at;
            if (!digits()) return false;
        }
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            ++at;
            if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
            if (!digits()) return false;
        }
        // Kept as written, so no precision is lost; count() converts it when asked.
        into.assign(text.substr(start, at - start));
        return true;
    }

    // Needs at least one byte left, which whole() has checked.
    bool readScalar(JsonValue& value) {
        if (text[at] == '"') {
            value.kind = JsonValue::Kind::STRING;
            return readString(value.text);
        }
        // Sets no kind, so the slot must be newly made.
        if (take("null")) return true;
        if (take("true")) {
            value.kind = JsonValue::Kind::BOOLEAN;
            value.boolean = true;
            return true;
        }
        if (take("false")) {
            value.kind = JsonValue::Kind::BOOLEAN;
            return true;
        }
        value.kind = JsonValue::Kind::NUMBER;
        return readNumber(value.text);
    }

    // Only a view: the caller's bytes must outlive the reader, while strings and numbers are
    // copied out.
    std::string_view text;
    std::size_t at = 0;
};

}  // namespace

// Of a repeated key the first item is found; null also for a value without keys.
const JsonValue* JsonValue::find(std::string_view key) const {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) return &items[i];
    }
    return nullptr;
}

// Takes plain digits only, so -1, 1.5 and 1e3 are refused though they are JSON numbers. On false
// the caller's value is untouched.
bool JsonValue::count(std::uint64_t& value) const {
    if (kind != Kind::NUMBER || text.empty() || (text.size() > 1 && text[0] == '0')) return false;
    std::uint64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so nothing wraps: after 1844674407370955161 a last digit 5
        // gives exactly UINT64_MAX and passes, while 6 lowers the limit to 1844674407370955160 and
        // fails.
        if (number > (UINT64_MAX - digit) / 10) return false;
        number = number * 10 + digit;
    }
    value = number;
    return true;
}

bool readJson(std::string_view text, JsonValue& value) {
    // Items are appended, so those of an earlier reading must go first. The text must therefore
    // not be a view into this same value.
    value = JsonValue();
    return Reader(text).whole(value);
}

}  // namespace batch
