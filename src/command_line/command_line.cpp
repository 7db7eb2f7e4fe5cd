// The companions' command line, read and described from one table per program.
#include "command_line/command_line.h"

#include <algorithm>

#include "text/shown_bytes.h"

namespace command_line {

namespace {

// The help's width: every line but an over-long word fits in it.
constexpr std::size_t HELP_WIDTH = 80;

// Too large is kept apart from not digits because the callers differ: a COUNT or a PART refuses
// both, while a COUNT_OR_ALL takes a number past 64 bits as all of them.
enum class Digits { NUMBER, TOO_LARGE, NOT_DIGITS };

// A number in decimal digits and nothing else (no sign, no space), up to 64 bits.
Digits readDigits(const std::string& text, std::uint64_t* value) {
    if (text.empty()) return Digits::NOT_DIGITS;
    std::uint64_t number = 0;
    bool tooLarge = false;
    // The loop goes on after an overflow, so that a later character can still make the word
    // NOT_DIGITS: twenty nines and an "x" are no number, not a large one. In that case *value is
    // left as it was.
    for (char c : text) {
        if (c < '0' || c > '9') return Digits::NOT_DIGITS;
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before the multiplication, as the sum itself would wrap round unseen. UINT64_MAX
        // ends in 5: with 1844674407370955161 read so far, a digit 5 still fits, but for a digit 6
        // the limit falls to 1844674407370955160 and the number is too large.
        if (number > (UINT64_MAX - digit) / 10) tooLarge = true;
        number = number * 10 + digit;
    }
    *value = number;
    // After TOO_LARGE, *value holds a wrapped number, so callers must look at the result before
    // they use it.
    return tooLarge ? Digits::TOO_LARGE : Digits::NUMBER;
}

// Whether value is one that option takes, filling in what it says.
bool understood(const Option& option, const std::string& value, Given& given) {
    given.text = value;
    std::uint64_t number = 0;
    switch (option.value) {
        case ValueKind::NONE:
            return true;
        case ValueKind::FILE_NAME:
        case ValueKind::FOLDER_NAME:
            // For a name, least is a length: 1 refuses the empty value of "--svg=", and 0 lets an
            // empty name pass. Whether the file or folder exists is not looked at here.
            return value.size() >= option.least;
        case ValueKind::COUNT:
            if (readDigits(value, &number) != Digits::NUMBER) return false;
            given.number = number;
            return number >= option.least && number <= option.most;
        case ValueKind::COUNT_OR_ALL: {
            // The word is tried before the digits. An option of this kind must have at least one
            // entry in words, as the span does not check the index.
            if (value == option.words[0]) {
                given.number = ALL;
                return true;
            }
            Digits digits = readDigits(value, &number);
            if (digits == Digits::NOT_DIGITS) return false;
            // A number above most and one past 64 bits both become ALL. With most 999999999,
            // "999999999" stays itself and "1000000000" gives ALL. least is not looked at, so "0"
            // is taken as 0.
            given.number = digits == Digits::TOO_LARGE || number > option.most ? ALL : number;
            return true;
        }
        case ValueKind::PART: {
            // Split at the first slash: "2/8" gives 2 and 8, while "1/2/3" leaves "2/3" for the
            // second number, which is refused for its slash. An empty side is refused too.
            std::size_t slash = value.find('/');
            if (slash == std::string::npos) return false;
            std::uint64_t of = 0;
            if (readDigits(value.substr(0, slash), &number) != Digits::NUMBER ||
                readDigits(value.substr(slash + 1), &of) != Digits::NUMBER) {
                return false;
            }
            given.number = number;
            given.of = of;
            // K counts from 0, so "7/8" is the last part and "8/8" is refused. The same test rules
            // out N of 0, as no K is below it.
            return number < of && of <= option.most;
        }
        case ValueKind::CHOICE: {
            auto found = std::find(option.words.begin(), option.words.end(), value);
            // For an unknown word this is words.size(), one past the last place; the false
            // returned with it makes parse drop given.
            given.choice = static_cast<std::size_t>(found - option.words.begin());
            return found != option.words.end();
        }
    }
    return false;
}

// Gives the first entry whose long name is the whole word or whose letter is the word's second
// character, else null. The caller has already seen the leading dash. A letter must be alone in
// its word, so "-j4" matches nothing. The pointer leads into the command's own table and is kept
// in Given, so the table must outlive what parse returns.
const Option* findOption(const Command& command, const std::string& word) {
    for (const Option& option : command.options) {
        if (word == option.name) return &option;
        if (option.letter != 0 && word.size() == 2 && word[1] == option.letter) return &option;
    }
    return nullptr;
}

// The option's value as the usage lines and the labels show it: " N", "[=WHEN]" or nothing.
std::string valueShown(const Option& option) {
    if (option.value == ValueKind::NONE) return "";
    if (option.alone != nullptr) return std::string("[=") + option.valueName + "]";
    return std::string(" ") + option.valueName;
}

// "a, b or c" with between ", " and last " or ".
std::string joined(std::span<const char* const> words, const char* between, const char* last) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? last : between;
        text += words[i];
    }
    return text;
}

// Pieces laid out in lines of HELP_WIDTH, a space between two pieces of one line: the first line
// after first, the others after indent spaces.
std::string wrapped(const std::vector<std::string>& pieces, const std::string& first,
                    std::size_t indent) {
    std::string text = first;
    std::size_t column = first.size();
    bool lineEmpty = true;
    for (const std::string& piece : pieces) {
        // The 1 is the space before the piece: at column 75 a piece of 4 still fits, ending at 80,
        // and one of 5 goes to the next line. A line with no piece yet is never broken, so an
        // over-long word stands on it whole instead of leaving an empty line before it.
        if (!lineEmpty && column + 1 + piece.size() > HELP_WIDTH) {
            text += '\n' + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            text += ' ';
            ++column;
        }
        text += piece;
        column += piece.size();
        lineEmpty = false;
    }
    return text + '\n';
}

// Splits at spaces only, and a run of spaces gives no empty words. A line break in the text would
// stay inside its word, and wrapped would then count its columns wrongly.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// The option's spellings for the usage lines: "-j|--jobs N".
std::string synopsisOf(const Option& option) {
    std::string names = option.letter != 0 ? std::string("-") + option.letter + "|" : "";
    return names + option.name + valueShown(option);
}

// A word of the completion script in single quotes.
std::string shellQuoted(const std::string& word) {
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes in a shell, so a quote in the word closes them,
    // adds an escaped quote and opens them again: it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

// Walks the words once, from argv[1]. Each option is looked up by findOption, its value is found
// and understood checks it before it is added. On a problem the options and operands read so far
// stay in the result, so callers must look at problem before they act on them. An option given
// twice is added twice, in order, whether or not it is marked as repeating; what that means is
// left to the program.
Parsed parse(const Command& command, int argc, const char* const* argv) {
    Parsed parsed;
    bool optionsEnded = false;
    for (int at = 1; at < argc; ++at) {
        std::string word = argv[at];
        // "-" alone is an operand: standard input, or a name.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            if (command.oneOperand && !parsed.operands.empty()) {
                parsed.problem = std::string("one ") + command.operand + " only, but " +
                                 text::quoted(word) + " follows " +
                                 text::quoted(parsed.operands[0]);
                return parsed;
            }
            parsed.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // A long option's value may follow "="; a short one's only in the next word.
        std::size_t equals = word[1] == '-' ? word.find('=') : std::string::npos;
        // Without "=", equals is npos and substr gives the whole word. "-j=4" is also looked up
        // whole, and so is an unknown option.
        const Option* option = findOption(command, word.substr(0, equals));
        if (option == nullptr) {
            parsed.problem = "unknown option " + text::quoted(word);
            return parsed;
        }
        // Messages use the long name even when the letter was typed: "-j 0" is answered with
        // "--jobs takes a number from ...".
        std::string name = option->name;
        std::string value;
        // The order matters: a value after "=" comes first, then the value the option has alone,
        // and only then the next word. Were the next word tried before alone, "--color
        // picture.dat" would lose its operand. An empty value after "=" counts as given and is
        // judged by understood.
        if (equals != std::string::npos) {
            if (option->value == ValueKind::NONE) {
                parsed.problem = name + " takes no value";
                return parsed;
            }
            value = word.substr(equals + 1);
        } else if (option->alone != nullptr) {
            value = option->alone;
        } else if (option->value != ValueKind::NONE) {
            if (at + 1 == argc) {
                parsed.problem = name + " needs " + valueWords(*option);
                return parsed;
            }
            // The next word is taken whatever it looks like, even with a leading dash: "--svg
            // --json" draws into a file named "--json". The extra step keeps the loop from reading
            // it again.
            value = argv[++at];
        }
        Given given;
        given.option = option;
        if (!understood(*option, value, given)) {
            // A name is refused only for being too short, so its message is the one for a missing
            // value and does not quote what was written.
            bool isName =
                option->value == ValueKind::FILE_NAME || option->value == ValueKind::FOLDER_NAME;
            parsed.problem =
                isName ? name + " needs " + valueWords(*option)
                       : name + " takes " + valueWords(*option) + ", not " + text::quoted(value);
            return parsed;
        }
        parsed.options.push_back(given);
        if (option->ends) break;
    }
    return parsed;
}

// The words must read well after both "needs" and "takes" in parse's messages. The limits come
// from the table, so a changed range changes the message with it.
std::string valueWords(const Option& option) {
    switch (option.value) {
        case ValueKind::NONE:
            return "no value";
        case ValueKind::FILE_NAME:
            return "a file name";
        case ValueKind::FOLDER_NAME:
            return "a folder name";
        case ValueKind::COUNT:
            return "a number from " + std::to_string(option.least) + " to " +
                   std::to_string(option.most);
        case ValueKind::COUNT_OR_ALL:
            return std::string("a number or ") + option.words[0];
        case ValueKind::PART:
            return "K/N with 0 <= K < N";
        case ValueKind::CHOICE:
            return joined(option.words, ", ", " or ");
    }
    return "";
}

std::string usageMessage(const Command& command, const std::string& problem) {
    return std::string(command.program) + ": " + problem + " (see " + command.program +
           " --help)\n";
}

std::string labelOf(const Option& option) {
    std::string names = option.letter != 0 ? std::string("-") + option.letter + ", " : "";
    return names + option.name + valueShown(option);
}

// Sorts the options into three groups, with ends looked at before form. For figures-batch the
// first line runs "Usage: figures-batch [--from FILE]... [-0|--null]" and on to "[FOLDER]..."; the
// next is "figures-batch --collect N REPORT..."; the last is "figures-batch -h|--help|--version".
std::string usageLines(const Command& command) {
    std::vector<std::string> runs;
    std::vector<std::string> forms;
    std::string answers;
    for (const Option& option : command.options) {
        if (option.ends) {
            answers += (answers.empty() ? "" : "|") + synopsisOf(option);
        } else if (option.form != nullptr) {
            forms.push_back(synopsisOf(option) + " " + option.form);
        } else {
            runs.push_back("[" + synopsisOf(option) + "]" + (option.repeats ? "..." : ""));
        }
    }
    runs.push_back(std::string("[") + command.operand + "]" + (command.oneOperand ? "" : "..."));
    const std::string usage = "Usage: ";
    std::string first = usage + command.program + " ";
    // Further lines start under the first option: "Usage: figures-batch " is 21 characters long,
    // so they are indented by 21.
    std::string text = wrapped(runs, first, first.size());
    // The other lines line up under the first's program name.
    const std::string under = std::string(usage.size(), ' ') + command.program + " ";
    // A form is handed over as one piece and so is never broken, however long; the indent of 0 is
    // not used.
    for (const std::string& form : forms) text += wrapped({form}, under, 0);
    if (!answers.empty()) text += wrapped({answers}, under, 0);
    return text;
}

std::string helpText(const Command& command) {
    std::string text = usageLines(command);
    text += wrapped(wordsOf(command.about), "", 0);
    text += '\n';
    // The widest label must be known before the first is written, hence two passes. In
    // figures-explain it is "--color[=WHEN]" with 14 characters, so the help texts start at column
    // 2 + 14 + 2 = 18. No label is longer than that column, so resize below only pads.
    std::size_t widest = 0;
    for (const Option& option : command.options) widest = std::max(widest, labelOf(option).size());
    std::size_t column = 2 + widest + 2;
    for (const Option& option : command.options) {
        std::string label = "  " + labelOf(option);
        label.resize(column, ' ');
        text += wrapped(wordsOf(option.help), label, column);
    }
    text += '\n';
    text += wrapped(wordsOf(command.exitStatus), "", 0);
    return text;
}

std::string bashCompletion(const Command& command) {
    // The dashes of the program's name become underscores in the function's name: "figures-batch"
    // gives "_figures_batch".
    std::string function = std::string("_") + command.program;
    std::replace(function.begin(), function.end(), '-', '_');
    // Every spelling of every option, those that take their value in the next word, and what
    // each value is completed with.
    std::string spellings;
    std::string valued;
    std::string values;
    std::string forms;  // the options of a command of their own, whose operands are files
    for (const Option& option : command.options) {
        std::string patterns = option.name;
        if (option.letter != 0) patterns += std::string("|-") + option.letter;
        if (option.form != nullptr) forms += (forms.empty() ? "" : "|") + patterns;
        if (option.letter != 0) spellings += std::string(" -") + option.letter;
        spellings += std::string(" ") + option.name;
        if (option.alone != nullptr) spellings += std::string(" ") + option.name + "=";
        if (option.value == ValueKind::NONE) continue;
        // An option with a value of its own is left out, as the word after it is not its value;
        // the script would otherwise skip an operand as if it were one.
        if (option.alone == nullptr) valued += (valued.empty() ? "" : "|") + patterns;
        // Stays for COUNT and PART, whose numbers cannot be listed: nothing is offered.
        std::string complete = "COMPREPLY=()";
        if (option.value == ValueKind::FILE_NAME || option.value == ValueKind::FOLDER_NAME) {
            complete = function + "_names " + (option.value == ValueKind::FILE_NAME ? "-f" : "-d") +
                       " \"$cur\"";
        } else if (option.value == ValueKind::CHOICE || option.value == ValueKind::COUNT_OR_ALL) {
            complete = "mapfile -t COMPREPLY < <(compgen -W " +
                       shellQuoted(joined(option.words, " ", " ")) + " -- \"$cur\")";
        }
        values.append("    ").append(patterns).append(") ").append(complete).append(" ;;\n");
    }
    // The script walks the words before the cursor, then picks by the option it found. For
    // "--color=al" bash has the words "--color", "=" and "al"; the walk sees "=" after the first,
    // finds the cursor within the next two words and sets option to --color. The values' lines
    // must stand before "?*", which offers nothing, because case takes the first pattern that
    // matches.
    std::string text =
        R"(# bash completion for @PROGRAM@: its options, their values and its operands, as its
# table of options gives them.
@FUNCTION@_names() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen "$1" -- "$2")
}
@FUNCTION@() {
    local cur=${COMP_WORDS[COMP_CWORD]} option= at=1 word operands=@OPERANDS@
    # The words before: "--" ends the options, and the option whose value is being written is
    # found (bash makes "--name=value" three words when "=" breaks words, as it does by default).
    while ((at < COMP_CWORD)); do
        word=${COMP_WORDS[at]}
@FORMS@        if [[ $word == -- ]]; then
            option=--
            break
        elif [[ ${COMP_WORDS[at + 1]} == = ]]; then
            ((at + 2 >= COMP_CWORD)) && option=$word
            ((at += 3))
        else
            case $word in
            @VALUED@) ((at + 1 == COMP_CWORD)) && option=$word; ((at += 2)) ;;
            *) ((at += 1)) ;;
            esac
        fi
    done
    [[ $cur == = ]] && cur=
    case $option in
    --) @FUNCTION@_names "$operands" "$cur" ;;
@VALUES@    ?*) COMPREPLY=() ;;
    *)
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '@SPELLINGS@' -- "$cur")
            [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
        else
            @FUNCTION@_names "$operands" "$cur"
        fi
        ;;
    esac
}
complete -F @FUNCTION@ @PROGRAM@
)";
    auto put = [&text](const std::string& mark, const std::string& with) {
        for (std::size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + with.size())) {
            text.replace(at, mark.size(), with);
        }
    };
    put("@PROGRAM@", command.program);
    put("@FUNCTION@", function);
    put("@VALUED@", valued);
    put("@VALUES@", values);
    // The mark stands at the start of a line that goes on with its own indent, so without forms it
    // vanishes and leaves no empty line. For figures-batch, --collect among the words before
    // switches the operands from folders to files.
    put("@FORMS@",
        forms.empty() ? "" : "        case $word in " + forms + ") operands=-f ;; esac\n");
    // Each spelling was added with a space before it, so the first character is dropped. This
    // needs a table with at least one option.
    put("@SPELLINGS@", spellings.substr(1));
    put("@OPERANDS@", command.operandKind == OperandKind::FOLDER_NAME ? "-d" : "-f");
    return text;
}

}  // namespace command_line
