// The companions' command lines: every option of both tables at the edges of its value and in
// every spelling, the help made from the tables, and the tables against the manual pages, the
// README and the committed completions.
#include "command_line/command_line.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command_line/commands.h"

namespace {

using command_line::BATCH_COMMAND;
using command_line::Command;
using command_line::EXPLAIN_COMMAND;
using command_line::Given;
using command_line::ValueKind;

// What a command line was read as, in one line: each option by its long name with its value as
// understood ("--jobs=7", "--steps=all", "--shard=1/3"), each operand in brackets, or the
// problem after "error: ".
std::string readAs(const Command& command, const std::vector<const char*>& words) {
    // The program's name goes first, as in main's argv, so the words under test start at index 1.
    // No null pointer ends this array, so the count passed with it is its only limit.
    std::vector<const char*> argv = {command.program};
    argv.insert(argv.end(), words.begin(), words.end());
    command_line::Parsed parsed =
        command_line::parse(command, static_cast<int>(argv.size()), argv.data());
    // A problem hides whatever was read before it: {"a", "-j"} shows only the error, without [a].
    if (!parsed.problem.empty()) return "error: " + parsed.problem;
    std::string text;
    // Puts a space between pieces but none before the first, so an empty command line reads as an
    // empty string.
    auto add = [&](const std::string& piece) { text += (text.empty() ? "" : " ") + piece; };
    for (const Given& given : parsed.options) {
        std::string shown = given.option->name;
        switch (given.option->value) {
            case ValueKind::NONE:
                break;
            case ValueKind::COUNT:
            case ValueKind::COUNT_OR_ALL:
                // ALL is a marker kept in the number itself, so it must be tested before the
                // number is printed: "--steps 1000000000" arrives as ALL and shows as "all", while
                // 999999999 shows its digits.
                shown += "=" + (given.number == command_line::ALL ? std::string("all")
                                                                  : std::to_string(given.number));
                break;
            case ValueKind::PART:
                // For K/N, number holds K and of holds N: "--shard=3/4" gives 3 and 4.
                shown += "=" + std::to_string(given.number) + "/" + std::to_string(given.of);
                break;
            case ValueKind::CHOICE:
                // The choice is an index into the option's own words, so this shows which word was
                // matched and not what was typed. A bare "--color" thus shows as "--color=always".
                shown += std::string("=") + given.option->words[given.choice];
                break;
            // Kinds without a case of their own show their text as given, so an empty name leaves
            // a bare "=" as in "--from=".
            default:
                shown += "=" + given.text;
                break;
        }
        add(shown);
    }
    // Operands come after all the options wherever they stood, so "a --all b" reads "--all [a]
    // [b]". The rows therefore check the order within options and within operands, but not between
    // the two.
    for (const std::string& operand : parsed.operands) add("[" + operand + "]");
    return text;
}

// One command line and what it must be read as. The words leave out the program's name, which
// readAs puts in front, and the expected text is in the form that readAs writes.
struct Row {
    const Command* command;
    std::vector<const char*> words;
    const char* readAs;
};

// Short names for the two tables' addresses, which keep the rows narrow and let the later tests
// loop over both commands.
const Command* const BATCH = &BATCH_COMMAND;
const Command* const EXPLAIN = &EXPLAIN_COMMAND;

// Some numbers are chosen for what a narrower type would make of them. 4294967297 is 2^32 + 1: cut
// to 32 bits, "1/4294967297" would become 1/1 and be refused. 18446744073709551615 is 2^64 - 1,
// the largest N taken, so the largest K is one less. As a count of jobs the same number fits in 64
// bits, and is refused for being above 4096.
const Row ROWS[] = {
    // --jobs N: 1 to 4096, in every spelling; beyond 64 bits (2^64 + 1 would wrap round to 1).
    {BATCH, {"-j", "1"}, "--jobs=1"},
    {BATCH, {"--jobs", "4096"}, "--jobs=4096"},
    {BATCH, {"--jobs=2"}, "--jobs=2"},
    {BATCH, {"--jobs=007"}, "--jobs=7"},
    {BATCH, {"-j", "0"}, "error: --jobs takes a number from 1 to 4096, not '0'"},
    {BATCH, {"--jobs", "4097"}, "error: --jobs takes a number from 1 to 4096, not '4097'"},
    {BATCH,
     {"--jobs=18446744073709551615"},
     "error: --jobs takes a number from 1 to 4096, not '18446744073709551615'"},
    {BATCH,
     {"--jobs", "18446744073709551617"},
     "error: --jobs takes a number from 1 to 4096, not '18446744073709551617'"},
    {BATCH, {"--jobs", "+4"}, "error: --jobs takes a number from 1 to 4096, not '+4'"},
    {BATCH, {"--jobs", " 4"}, "error: --jobs takes a number from 1 to 4096, not ' 4'"},
    {BATCH, {"--jobs", "4 "}, "error: --jobs takes a number from 1 to 4096, not '4 '"},
    {BATCH, {"--jobs", "-1"}, "error: --jobs takes a number from 1 to 4096, not '-1'"},
    {BATCH, {"--jobs="}, "error: --jobs takes a number from 1 to 4096, not ''"},
    {BATCH, {"a", "-j"}, "error: --jobs needs a number from 1 to 4096"},
    {BATCH, {"-j4"}, "error: unknown option '-j4'"},
    {BATCH, {"-j=4"}, "error: unknown option '-j=4'"},
    // --shard K/N: 0 <= K < N, N up to 2^64 - 1 on every system.
    {BATCH, {"--shard", "0/1"}, "--shard=0/1"},
    {BATCH, {"--shard=3/4"}, "--shard=3/4"},
    {BATCH, {"--shard", "1/4294967297"}, "--shard=1/4294967297"},
    {BATCH,
     {"--shard", "18446744073709551614/18446744073709551615"},
     "--shard=18446744073709551614/18446744073709551615"},
    {BATCH, {"--shard", "1/1"}, "error: --shard takes K/N with 0 <= K < N, not '1/1'"},
    {BATCH, {"--shard", "4/4"}, "error: --shard takes K/N with 0 <= K < N, not '4/4'"},
    {BATCH, {"--shard", "0/0"}, "error: --shard takes K/N with 0 <= K < N, not '0/0'"},
    {BATCH,
     {"--shard", "18446744073709551615/18446744073709551615"},
     "error: --shard takes K/N with 0 <= K < N, not '18446744073709551615/18446744073709551615'"},
    {BATCH,
     {"--shard", "1/18446744073709551617"},
     "error: --shard takes K/N with 0 <= K < N, not '1/18446744073709551617'"},
    {BATCH, {"--shard", "/1"}, "error: --shard takes K/N with 0 <= K < N, not '/1'"},
    {BATCH, {"--shard", "0/"}, "error: --shard takes K/N with 0 <= K < N, not '0/'"},
    {BATCH, {"--shard", "1"}, "error: --shard takes K/N with 0 <= K < N, not '1'"},
    {BATCH, {"--shard", "0/1/2"}, "error: --shard takes K/N with 0 <= K < N, not '0/1/2'"},
    {BATCH, {"--shard", "0/+1"}, "error: --shard takes K/N with 0 <= K < N, not '0/+1'"},
    {BATCH, {"--shard", "-0/1"}, "error: --shard takes K/N with 0 <= K < N, not '-0/1'"},
    {BATCH, {"--shard"}, "error: --shard needs K/N with 0 <= K < N"},
    // Names: "-" and "--" as values are names; an empty one is a name too.
    {BATCH, {"--from", "-"}, "--from=-"},
    {BATCH, {"--from=-"}, "--from=-"},
    {BATCH, {"--from", "--"}, "--from=--"},
    {BATCH, {"--from", "--all", "a"}, "--from=--all [a]"},
    {BATCH, {"--from="}, "--from="},
    {BATCH, {"--tree", "r", "--from", "l", "--tree=s"}, "--tree=r --from=l --tree=s"},
    {BATCH, {"--tree"}, "error: --tree needs a folder name"},
    {BATCH, {"a", "--from"}, "error: --from needs a file name"},
    // Flags, long and short, and no value for them.
    {BATCH,
     {"-0", "--null", "-q", "--quiet", "--all", "--json", "--compare", "--warnings"},
     "--null --null --quiet --quiet --all --json --compare --warnings"},
    {BATCH, {"--all=yes"}, "error: --all takes no value"},
    {BATCH, {"--null="}, "error: --null takes no value"},
    {BATCH, {"-0=x"}, "error: unknown option '-0=x'"},
    {BATCH, {"-0q"}, "error: unknown option '-0q'"},
    // No abbreviation, no other case.
    {BATCH, {"--jso"}, "error: unknown option '--jso'"},
    {BATCH, {"--j", "4"}, "error: unknown option '--j'"},
    {BATCH, {"--JSON"}, "error: unknown option '--JSON'"},
    {BATCH, {"--jsonx"}, "error: unknown option '--jsonx'"},
    {BATCH, {"--frob=1"}, "error: unknown option '--frob=1'"},
    {BATCH, {"-"}, "[-]"},
    {BATCH, {""}, "[]"},
    // Operands anywhere; "--" ends the options, once.
    {BATCH, {"a", "--all", "b"}, "--all [a] [b]"},
    {BATCH, {"--", "--all", "-j"}, "[--all] [-j]"},
    {BATCH, {"--", "--"}, "[--]"},
    {BATCH, {"a", "--", "-"}, "[a] [-]"},
    // Help and version: answered at once, after any problem before them.
    {BATCH, {"-h", "--frob"}, "--help"},
    {BATCH, {"--help"}, "--help"},
    {BATCH, {"--version", "--help"}, "--version"},
    {BATCH, {"--frob", "--help"}, "error: unknown option '--frob'"},
    {BATCH, {"--jobs", "0", "-h"}, "error: --jobs takes a number from 1 to 4096, not '0'"},
    {BATCH, {"--help=x"}, "error: --help takes no value"},
    {BATCH, {"-h=x"}, "error: unknown option '-h=x'"},
    {BATCH, {"--", "-h"}, "[-h]"},

    // --steps N|all: a count above 999999999, or beyond 64 bits, is all of them.
    {EXPLAIN, {"--steps", "0"}, "--steps=0"},
    {EXPLAIN, {"--steps=999999999"}, "--steps=999999999"},
    {EXPLAIN, {"--steps", "1000000000"}, "--steps=all"},
    {EXPLAIN, {"--steps", "18446744073709551617"}, "--steps=all"},
    {EXPLAIN, {"--steps", "all"}, "--steps=all"},
    {EXPLAIN, {"--steps=all"}, "--steps=all"},
    {EXPLAIN, {"--steps", "3", "--steps", "5"}, "--steps=3 --steps=5"},
    {EXPLAIN, {"--steps", "ALL"}, "error: --steps takes a number or all, not 'ALL'"},
    {EXPLAIN, {"--steps", "-1"}, "error: --steps takes a number or all, not '-1'"},
    {EXPLAIN, {"--steps", "+1"}, "error: --steps takes a number or all, not '+1'"},
    {EXPLAIN, {"--steps", "1e3"}, "error: --steps takes a number or all, not '1e3'"},
    {EXPLAIN, {"--steps="}, "error: --steps takes a number or all, not ''"},
    {EXPLAIN, {"--steps"}, "error: --steps needs a number or all"},
    // --color[=WHEN]: its value only after "=".
    {EXPLAIN, {"--color"}, "--color=always"},
    {EXPLAIN, {"--color=never"}, "--color=never"},
    {EXPLAIN, {"--color=auto"}, "--color=auto"},
    {EXPLAIN, {"--color", "never"}, "--color=always [never]"},
    {EXPLAIN, {"--color="}, "error: --color takes auto, always or never, not ''"},
    {EXPLAIN, {"--color=Always"}, "error: --color takes auto, always or never, not 'Always'"},
    {EXPLAIN, {"--color=al"}, "error: --color takes auto, always or never, not 'al'"},
    {EXPLAIN, {"--color=nevermore"}, "error: --color takes auto, always or never, not 'nevermore'"},
    {EXPLAIN, {"--colour"}, "error: unknown option '--colour'"},
    // --svg FILE: never empty; "-" and an option's name are names.
    {EXPLAIN, {"--svg", "walk.svg"}, "--svg=walk.svg"},
    {EXPLAIN, {"--svg=walk.svg", "p.dat"}, "--svg=walk.svg [p.dat]"},
    {EXPLAIN, {"--svg", "-"}, "--svg=-"},
    {EXPLAIN, {"--svg", "--json"}, "--svg=--json"},
    {EXPLAIN, {"--svg="}, "error: --svg needs a file name"},
    {EXPLAIN, {"--svg", ""}, "error: --svg needs a file name"},
    {EXPLAIN, {"p.dat", "--svg"}, "error: --svg needs a file name"},
    {EXPLAIN, {"--json=x"}, "error: --json takes no value"},
    // One picture at most, "-" among them.
    {EXPLAIN, {"-"}, "[-]"},
    {EXPLAIN, {"--json", "-"}, "--json [-]"},
    {EXPLAIN, {"-", "--json"}, "--json [-]"},
    {EXPLAIN, {"--", "-h"}, "[-h]"},
    {EXPLAIN, {"a", "b"}, "error: one PICTURE only, but 'b' follows 'a'"},
    {EXPLAIN, {"a", "--", "b"}, "error: one PICTURE only, but 'b' follows 'a'"},
    {EXPLAIN, {"a", "b", "--help"}, "error: one PICTURE only, but 'b' follows 'a'"},
    {EXPLAIN, {"--help", "a", "b"}, "--help"},
    {EXPLAIN, {"-h"}, "--help"},
    {EXPLAIN, {"--version", "--frob"}, "--version"},
    {EXPLAIN, {"-x"}, "error: unknown option '-x'"},
    {EXPLAIN, {"-0"}, "error: unknown option '-0'"},
    {EXPLAIN, {"--js"}, "error: unknown option '--js'"},
    // A value shown in a message never brings a control byte with it.
    {EXPLAIN, {"--steps", "\x1b[2J"}, "error: --steps takes a number or all, not 0x1B \"[2J\""},
};

TEST(CommandLine, EachRowIsReadAsItSays) {
    for (const Row& row : ROWS) {
        // Each word is put in brackets for the trace, so that an empty word, or a space at the
        // edge of one such as " 4", can be seen when a row fails.
        std::string words;
        for (const char* word : row.words) words += std::string(" [") + word + "]";
        SCOPED_TRACE(std::string(row.command->program) + words);
        EXPECT_EQ(readAs(*row.command, row.words), row.readAs);
    }
}

TEST(CommandLine, AUsageErrorIsOneLineInOneFormForBoth) {
    EXPECT_EQ(command_line::usageMessage(BATCH_COMMAND, "no folder given"),
              "figures-batch: no folder given (see figures-batch --help)\n");
    EXPECT_EQ(command_line::usageMessage(EXPLAIN_COMMAND, "unknown option '-x'"),
              "figures-explain: unknown option '-x' (see figures-explain --help)\n");
}

// The help's lines fit in 80 columns, and every option's words start in one column.
TEST(CommandLine, TheHelpIsLaidOutInItsColumns) {
    for (const Command* command : {BATCH, EXPLAIN}) {
        SCOPED_TRACE(command->program);
        std::string help = command_line::helpText(*command);
        // rfind with position 0 can match only at the start, so this asks that the help begin with
        // the usage lines, not merely hold them.
        EXPECT_EQ(help.rfind(command_line::usageLines(*command), 0), 0U);
        std::istringstream lines(help);
        std::string line;
        // 0 means that no option line has been met yet. A real column cannot be 0, since an option
        // line starts with two spaces.
        std::size_t column = 0;
        while (std::getline(lines, line)) {
            EXPECT_LE(line.size(), 80U) << line;
            // Only lines indented by two spaces and then a dash start an option. The others, such
            // as usage lines and continued descriptions, are held to the width alone.
            if (line.rfind("  -", 0) != 0) continue;
            // The search starts at 2 to pass over the indent, finds the first gap of two spaces
            // after the label, then the first byte past it. In "  --all   x" the gap is at 7 and
            // the words start at 10. Single spaces inside a label do not end it.
            std::size_t words = line.find_first_not_of(' ', line.find("  ", 2));
            // The first option sets the column that the rest must share, so the test does not fix
            // a number of its own.
            if (column == 0) column = words;
            EXPECT_EQ(words, column) << line;
        }
        // Without this, a help with no line that looks like an option would pass, as the loop
        // would have compared no columns.
        EXPECT_GT(column, 0U) << "no option in the help";
    }
}

// The labels of a manual page's OPTIONS section and the text of each, flattened from roff: a
// macro's words joined (with no space for the alternating fonts: .BR, .BI, ...), font changes
// and \c dropped, "\-" a dash, and the label in lower case.
struct ManualOption {
    std::string label;
    std::string text;
};

// Splits a macro's arguments at spaces, except inside double quotes, where spaces belong to the
// word: "a b" c gives two words, a b and c. The quotes are dropped, and an empty pair gives an
// empty word. A quote inside an unquoted word is an ordinary byte.
std::vector<std::string> roffWords(const std::string& arguments) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < arguments.size()) {
        if (arguments[at] == ' ') {
            ++at;
        } else if (arguments[at] == '"') {
            std::size_t end = arguments.find('"', at + 1);
            // An unclosed quote takes the rest of the line as its word. The position then lands
            // one past the size, which ends the loop just as the size itself would.
            if (end == std::string::npos) end = arguments.size();
            words.push_back(arguments.substr(at + 1, end - at - 1));
            at = end + 1;
        } else {
            std::size_t end = arguments.find(' ', at);
            if (end == std::string::npos) end = arguments.size();
            words.push_back(arguments.substr(at, end - at));
            at = end;
        }
    }
    return words;
}

// Works in two passes: first a macro line is reduced to its joined words, then the escapes are
// taken out. Escapes in macro arguments and in plain lines are thus treated alike.
std::string roffText(const std::string& line) {
    std::string joined = line;
    if (!line.empty() && line[0] == '.') {
        std::size_t space = line.find(' ');
        // A macro with no arguments leaves this name empty, which does no harm: there are no words
        // to join, so such a line gives an empty text.
        std::string macro = line.substr(1, space == std::string::npos ? 0 : space - 1);
        std::vector<std::string> words =
            roffWords(space == std::string::npos ? "" : line.substr(space + 1));
        bool alternating = macro == "BR" || macro == "BI" || macro == "IB" || macro == "IR" ||
                           macro == "RB" || macro == "RI";
        // The copy of the line still holds the macro's name, which must not end up in the text.
        joined.clear();
        for (std::size_t i = 0; i < words.size(); ++i) {
            // ".B a b" gives "a b", but ".BR a b" gives "ab". A space wanted between alternating
            // words has to be inside a quoted one.
            if (i > 0 && !alternating) joined += ' ';
            joined += words[i];
        }
    }
    std::string plain;
    for (std::size_t i = 0; i < joined.size(); ++i) {
        if (joined.compare(i, 2, "\\f") == 0) {
            // Skips the backslash and the f here, and the loop's own step skips the font letter:
            // three bytes in all, as in \fB. Font names are expected to be one letter long.
            i += 2;
        } else if (joined.compare(i, 2, "\\-") == 0 || joined.compare(i, 2, "\\&") == 0 ||
                   joined.compare(i, 2, "\\c") == 0) {
            // The byte after the backslash exists, since two bytes have just matched. Of the three
            // escapes only the dash leaves something in the text. A backslash before any other
            // byte is copied as it is.
            if (joined[i + 1] == '-') plain += '-';
            ++i;
        } else {
            plain += joined[i];
        }
    }
    return plain;
}

std::string lowered(std::string text) {
    // tolower is defined only for values of unsigned char and EOF, so a byte above 127, which may
    // be negative as a char, has to be converted first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A file that cannot be opened gives an empty string, the same as an empty file. Callers that need
// the contents must check for that, as the manual page and README tests do before comparing.
std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Reads the page line by line with three flags: whether the OPTIONS section has begun, whether the
// next line is a label because .TP came just before, and whether a label continues from the line
// above. Any other line in the section is text of the latest entry.
std::vector<ManualOption> manualOptions(const std::string& page) {
    std::vector<ManualOption> options;
    std::istringstream lines(page);
    std::string line;
    bool inOptions = false;
    bool labelNext = false;
    bool labelGoesOn = false;
    while (std::getline(lines, line)) {
        if (line.rfind(".SH", 0) == 0) {
            // The next section heading ends the reading, so a .TP list in a later section adds no
            // entries.
            if (inOptions) break;
            inOptions = line == ".SH OPTIONS";
        } else if (!inOptions) {
            continue;
        } else if (line == ".TP") {
            labelNext = true;
        } else if (labelNext || labelGoesOn) {
            // Only a line right after .TP opens an entry. One reached through \c adds to the label
            // already there, so a label split over two lines still counts as one option.
            if (labelNext) options.push_back({});
            labelNext = false;
            // A label that ends in \c goes on in the next line.
            labelGoesOn = line.size() >= 2 && line.compare(line.size() - 2, 2, "\\c") == 0;
            // Lower case here and in the test's labelOf makes the comparison ignore how the page
            // or the table capitalises a value's name.
            options.back().label += lowered(roffText(line));
        } else if (!options.empty()) {
            // The space stands for the line break, so a phrase broken over two lines of the page,
            // such as "1 to" and "4096", is still found as "1 to 4096".
            options.back().text += roffText(line) + " ";
        }
    }
    return options;
}

// Each option of the table has an entry in the manual page's OPTIONS, in the table's order and
// labelled with its spellings and its value; an entry tells a count's limits and each word of
// a choice.
TEST(CommandLine, TheManualPagesListEachOption) {
    for (const Command* command : {BATCH, EXPLAIN}) {
        SCOPED_TRACE(command->program);
        std::string page =
            fileText(std::string(FIGURES_SOURCE_DIR "/doc/") + command->program + ".1");
        ASSERT_FALSE(page.empty());
        std::vector<ManualOption> entries = manualOptions(page);
        // The loop uses one index for both lists, so unequal lengths must stop the test here,
        // before it reads past the shorter one. This also catches an entry in the page for an
        // option that the table lacks.
        ASSERT_EQ(entries.size(), command->options.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const command_line::Option& option = command->options[i];
            SCOPED_TRACE(option.name);
            EXPECT_EQ(entries[i].label, lowered(command_line::labelOf(option)));
            if (option.value == ValueKind::COUNT) {
                // The limits are made from the table, so changing one there fails this test until
                // the page says the new range in the same "least to most" form.
                std::string limits =
                    std::to_string(option.least) + " to " + std::to_string(option.most);
                EXPECT_NE(entries[i].text.find(limits), std::string::npos) << entries[i].text;
            }
            if (option.value == ValueKind::CHOICE || option.value == ValueKind::COUNT_OR_ALL) {
                for (const char* word : option.words) {
                    EXPECT_NE(entries[i].text.find(word), std::string::npos)
                        << word << " in " << entries[i].text;
                }
            }
        }
    }
}

// The README shows each program's whole help, as the program prints it.
TEST(CommandLine, TheReadmeShowsEachHelp) {
    std::string readme = fileText(FIGURES_SOURCE_DIR "/README.md");
    ASSERT_FALSE(readme.empty());
    for (const Command* command : {BATCH, EXPLAIN}) {
        SCOPED_TRACE(command->program);
        // The block is matched byte for byte, with its fences and prompt line. The closing fence
        // follows the help directly, so the help must end in a line end for the fence to start a
        // line.
        std::string shown = std::string("```\n$ ") + command->program + " --help\n" +
                            command_line::helpText(*command) + "```\n";
        EXPECT_NE(readme.find(shown), std::string::npos) << "the README should hold, as it is:\n"
                                                         << shown;
    }
}

// The completions installed are those the tables make. A fresh one is left in the tests'
// scratch folder to copy over the committed one.
TEST(CommandLine, TheCommittedCompletionsAreTheTables) {
    for (const Command* command : {BATCH, EXPLAIN}) {
        SCOPED_TRACE(command->program);
        std::string committed = std::string(FIGURES_SOURCE_DIR "/completions/") + command->program;
        std::string made = command_line::bashCompletion(*command);
        // A missing completion file reads as empty and so differs from what was made. It takes the
        // same path as an outdated one, and the fresh copy is still written.
        if (fileText(committed) == made) continue;
        const char* scratch = std::getenv("TMPDIR");
        std::string fresh = std::string(scratch != nullptr ? scratch : "/tmp") + "/" +
                            command->program + ".completion";
        // The unnamed stream is closed at the end of this statement, so the file is written out
        // before the message tells anyone to copy it.
        std::ofstream(fresh) << made;
        // Records the failure without leaving the test, so one run reports and renews both
        // commands' completions. The committed file itself is not touched.
        ADD_FAILURE() << committed << " is not what the table makes; renew it with\n  cp " << fresh
                      << " " << committed;
    }
}

}  // namespace
