// The companions' command line: one table of options per program, read by one small parser, and
// the help, the usage lines and the shell completion made from the same table. An option is
// named in full (no abbreviation) or by its letter, alone in its word; a value follows in the
// next word or after "=" ("--jobs 4", "--jobs=4", "-j 4"). Options and operands may come in
// any order; "--" ends the options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace command_line {

// What an option takes.
enum class ValueKind : std::uint8_t {
    NONE,          // nothing: a flag
    FILE_NAME,     // the name of a file, as written
    FOLDER_NAME,   // the name of a folder, as written
    COUNT,         // decimal digits, from least to most
    COUNT_OR_ALL,  // decimal digits or the word for all (words[0]); above most is all as well
    PART,          // K/N in decimal digits, 0 <= K < N, N at most most
    CHOICE,        // one of words
};

// One option. (The fields lie in an order that leaves no padding between them.)
struct Option {
    const char* name = nullptr;         // the long form, with its dashes: "--jobs"
    int id = 0;                         // the program's own number for it
    char letter = 0;                    // the short form's letter (-j), or 0 for none
    ValueKind value = ValueKind::NONE;  // what it takes
    bool repeats = false;               // each use adds to the last, and the usage lines say so
    bool ends = false;  // answered at once (help, version): the words after it are not read
    const char* valueName = nullptr;       // the value as the help shows it: "N", "K/N", "FILE"
    std::uint64_t least = 0;               // COUNT: the smallest; a name: its shortest length
    std::uint64_t most = 0;                // COUNT, PART (as N) and COUNT_OR_ALL: the largest
    std::span<const char* const> words{};  // CHOICE: the words; COUNT_OR_ALL: the word for all
    // The value that the option alone stands for, when it may go without one: then a value is
    // taken only after "=" ("--color" is "--color=always"; "--color never" names an operand).
    const char* alone = nullptr;
    // An option that makes a command of its own, with the operands it takes after its value
    // ("REPORT..."): the usage lines show it on a line of its own, not among the others.
    const char* form = nullptr;
    const char* help = nullptr;
};

// What the operands (the words that are no options) name, for their completion.
enum class OperandKind { FILE_NAME, FOLDER_NAME };

struct Command {
    const char* program;  // "figures-batch"
    std::span<const Option> options;
    const char* operand;  // "PICTURE", as the usage lines and the messages name it
    OperandKind operandKind;
    bool oneOperand;         // at most one operand, else any number
    const char* about;       // the help's paragraph under the usage lines
    const char* exitStatus;  // the help's last paragraph
};

// The number given for the word that means all.
constexpr std::uint64_t ALL = UINT64_MAX;

// One option as given.
struct Given {
    const Option* option = nullptr;
    std::string text;          // the value as written ("" for none)
    std::uint64_t number = 0;  // COUNT and COUNT_OR_ALL (ALL for all); PART: K
    std::uint64_t of = 0;      // PART: N
    std::size_t choice = 0;    // CHOICE: the word's place in words
};

// The command line read: every option in the order given and the operands, or the first
// problem found, after which nothing is read. Reading stops after an option that ends it.
struct Parsed {
    std::vector<Given> options;
    std::vector<std::string> operands;
    std::string problem;  // empty when the words are all understood
};

Parsed parse(const Command& command, int argc, const char* const* argv);

// The line of a usage error on standard error, the same for every program:
// "figures-batch: PROBLEM (see figures-batch --help)" and a line end.
std::string usageMessage(const Command& command, const std::string& problem);

// What --help prints: the usage lines, what the program does, the options and the exit status.
std::string helpText(const Command& command);

// The usage lines alone ("Usage: PROGRAM ..."), wrapped as the help shows them.
std::string usageLines(const Command& command);

// The option as the help and the manual page label it: "-j, --jobs N", "--color[=WHEN]".
std::string labelOf(const Option& option);

// What the value must be, in words: "a number from 1 to 4096", "auto, always or never".
std::string valueWords(const Option& option);

// A script for bash that completes the program's options, their values and its operands, as
// bash-completion loads it from share/bash-completion/completions/PROGRAM.
std::string bashCompletion(const Command& command);

}  // namespace command_line
