// The companions' tables of options.
#include "command_line/commands.h"

namespace command_line {

namespace {

// Describes the two programs' options and operands as constant data, with no logic of its own.
// Each Command views one option table, and the parser, the help and the bash completion all work
// from that one description. A matched option comes back as a pointer to its entry, whose id tells
// the program which it is. Fields left out take the defaults of Option, so an entry without a
// value kind is a flag. The order of the entries is the order in the help and the usage lines, and
// the order of the words here is what Given::choice counts: auto 0, always 1, never 2.
constexpr const char* COLOUR_WORDS[] = {"auto", "always", "never"};
// An array of one, because words is a span; the parser compares a COUNT_OR_ALL value with its
// first entry, and the messages and the completion show the same word.
constexpr const char* ALL_WORD[] = {"all"};
// A count of steps with more digits than this is beyond any figure's steps: all of them.
constexpr std::uint64_t MOST_STEPS_COUNTED = 999'999'999;

// A least of 1 on the two file options refuses an empty name such as "--fix=". "--color" alone is
// checked as "always", so that text must stay one of the words. "--steps" has no least, so 0 is
// taken. The default of 12 steps stands only in the help text: when the option is not given the
// parser adds nothing, and the program must supply the number itself.
constexpr Option EXPLAIN_OPTIONS[] = {
    {.name = "--json",
     .id = EXPLAIN_JSON,
     .value = ValueKind::NONE,
     .help = "one JSON object instead of the text"},
    {.name = "--svg",
     .id = EXPLAIN_SVG,
     .value = ValueKind::FILE_NAME,
     .valueName = "FILE",
     .least = 1,
     .help = "also draw the walk into FILE as SVG (never PICTURE itself)"},
    {.name = "--fix",
     .id = EXPLAIN_FIX,
     .value = ValueKind::FILE_NAME,
     .valueName = "FILE",
     .least = 1,
     .help = "write the picture with its mistakes mended into FILE ('-': standard output, "
             "in place of the report), once the run finds none left in it; over PICTURE only "
             "when FILE names it"},
    {.name = "--color",
     .id = EXPLAIN_COLOR,
     .value = ValueKind::CHOICE,
     .valueName = "WHEN",
     .words = COLOUR_WORDS,
     .alone = "always",
     .help = "colour the text: auto (on a terminal, unless NO_COLOR is set), always (also "
             "--color alone) or never"},
    {.name = "--steps",
     .id = EXPLAIN_STEPS,
     .value = ValueKind::COUNT_OR_ALL,
     .valueName = "N|all",
     .most = MOST_STEPS_COUNTED,
     .words = ALL_WORD,
     .help = "show the first N steps of each figure in the text (default 12), or every step"},
    {.name = "--help",
     .id = EXPLAIN_HELP,
     .letter = 'h',
     .ends = true,
     .help = "show this help and exit"},
    {.name = "--version", .id = EXPLAIN_VERSION, .ends = true, .help = "show the version and exit"},
};

// The ranges in the help texts are typed by hand, while the check and the error messages use least
// and most, so the two must be changed together. The letter of --null is the character '0', not
// the 0 that means no letter, so "-0" works. For --shard and --collect a most of UINT64_MAX leaves
// only the 64-bit limit. The parser does not check which options go together, so --collect beside
// --jobs is left to the program.
constexpr Option BATCH_OPTIONS[] = {
    {.name = "--from",
     .id = BATCH_FROM,
     .value = ValueKind::FILE_NAME,
     .repeats = true,
     .valueName = "FILE",
     .help = "also the folders named in FILE, one a line ('-': standard input)"},
    {.name = "--null",
     .id = BATCH_NULL,
     .letter = '0',
     .help = "names in FILE end with a NUL byte, not a line end"},
    {.name = "--tree",
     .id = BATCH_TREE,
     .value = ValueKind::FOLDER_NAME,
     .repeats = true,
     .valueName = "ROOT",
     .help = "also every folder under ROOT that holds a test.dat, in sorted order"},
    {.name = "--shard",
     .id = BATCH_SHARD,
     .value = ValueKind::PART,
     .valueName = "K/N",
     .most = UINT64_MAX,
     .help = "only the K-th of N parts (K from 0) of the sorted list, the names of one folder in "
             "one part"},
    {.name = "--jobs",
     .id = BATCH_JOBS,
     .letter = 'j',
     .value = ValueKind::COUNT,
     .valueName = "N",
     .least = 1,
     .most = MOST_JOBS,
     .help = "runs at a time, 1 to 4096 (default: the cores the process may use)"},
    {.name = "--folder-time",
     .id = BATCH_FOLDER_TIME,
     .value = ValueKind::COUNT,
     .valueName = "SECONDS",
     .least = 1,
     .most = MOST_FOLDER_SECONDS,
     .help = "interrupt a folder's run after SECONDS (1 to 1000000), as the interrupt key "
             "would, and go on"},
    {.name = "--all",
     .id = BATCH_ALL,
     .help = "a line for every folder, with the result of the complete ones"},
    {.name = "--json",
     .id = BATCH_JSON,
     .help = "one JSON object per folder, for every folder (--all or not), then one of the "
             "whole list"},
    {.name = "--quiet", .id = BATCH_QUIET, .letter = 'q', .help = "no progress line on a terminal"},
    {.name = "--compare",
     .id = BATCH_COMPARE,
     .help = "write nothing; compare each result with the test.res on disk"},
    {.name = "--warnings",
     .id = BATCH_WARNINGS,
     .help = "figures-explain's warnings for each picture (the text: its mistakes)"},
    {.name = "--collect",
     .id = BATCH_COLLECT,
     .value = ValueKind::COUNT,
     .valueName = "N",
     .least = 1,
     .most = UINT64_MAX,
     .form = "REPORT...",
     .help = "join the --json REPORTs of the shards 0 to N-1 of one list into one report, or "
             "print the shards to run again"},
    {.name = "--help",
     .id = BATCH_HELP,
     .letter = 'h',
     .ends = true,
     .help = "show this help and exit"},
    {.name = "--version", .id = BATCH_VERSION, .ends = true, .help = "show the version and exit"},
};

}  // namespace

// With oneOperand set, a second PICTURE is a problem, but none at all is not: the operands are
// then empty, and the default named in the text is for the program to apply. The long texts are
// split into words at spaces and wrapped again, so each string piece must end with a space or two
// words would run together.
const Command EXPLAIN_COMMAND = {
    .program = "figures-explain",
    .options = EXPLAIN_OPTIONS,
    .operand = "PICTURE",
    .operandKind = OperandKind::FILE_NAME,
    .oneOperand = true,
    .about =
        "Shows how figures reads PICTURE (default: test.dat in the current folder; -: "
        "standard input), walks its figures and sums up their sizes, warns of likely "
        "mistakes, and tells what figures would write to test.res or the stop message it "
        "would give. Nothing on disk is changed but the drawing and the fix asked for.",
    .exitStatus =
        "Exit status: 0 for a complete run with no warning but notes (with --fix: for a "
        "fix written), 1 for a warning of a likely mistake or a run that stops (with "
        "--fix: when no fix can be offered), 2 for bad usage, 3 when the report, the "
        "drawing or the fix cannot be written, 255 after the interrupt key.",
};

// Any number of folders is taken, none included, and the usage line shows "[FOLDER]...". The
// operand kind makes the completion offer folders, until --collect stands among the words before.
// The exit codes are text alone here, so a change to them in the program must be repeated by hand.
const Command BATCH_COMMAND = {
    .program = "figures-batch",
    .options = BATCH_OPTIONS,
    .operand = "FOLDER",
    .operandKind = OperandKind::FOLDER_NAME,
    .oneOperand = false,
    .about =
        "Runs figures in every folder, in one process, and reports the folders that did "
        "not complete, in the list's order.",
    .exitStatus =
        "Exit status: 0 when every folder completed, 1 when any stopped, timed out or "
        "could not be entered or (--compare) would leave a test.res other than the one on "
        "disk or cannot be told without writing, 2 for bad usage, 3 when the report could "
        "not be written, 4 when no folder of a --shard could be entered, 255 after an "
        "interrupt; --collect: 0 when the reports make the whole list, 1 when shards must "
        "run again.",
};

}  // namespace command_line
