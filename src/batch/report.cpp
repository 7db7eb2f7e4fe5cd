// The reports of figures-batch.
#include "batch/report.h"

#include <cstdio>

#include "batch/batch_system.h"
#include "batch/warning_tally.h"
#include "explain/dry_result.h"
#include "json/json_string.h"
#include "platform/program_codes.h"
#include "run/check_places.h"
#include "run/program_run.h"
#include "text/shown_bytes.h"

namespace batch {
namespace {

// Turns the result of one folder into a text line or a JSON record, and the counts over many
// folders into a summary. appendReport picks the form, and both forms take the reason for a stop
// from causeOf. The tests differs, cannotTell and completed decide what the text shows, and the
// first two also feed the tally, so that lines and totals agree. Tally::count takes in one result,
// Tally::add merges two tallies, and summaryLine words the total. Output is appended to a string
// that the caller owns.
void appendNumber(std::string& lines, std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so the digits and the closing zero fit in 24.
    char digits[24];
    int count =
        std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
    lines.append(digits, static_cast<std::size_t>(count));
}

// The stop message without its line end.
void appendMessage(std::string& lines, const textio::RunOutcome& outcome) {
    textio::StopMessage message = textio::formatStopMessage(outcome.code, outcome.location);
    lines.append(message.text, static_cast<std::size_t>(textio::STOP_MESSAGE_LENGTH - 2));
}

// The result line as text: its bytes up to the line end.
void appendResultText(std::string& lines, const FolderResult& result) {
    int length = result.resultLength;
    // Takes off every CR and LF at the end, not just one pair; a result of line ends alone becomes
    // empty.
    while (length > 0 && (result.result[length - 1] == '\r' || result.result[length - 1] == '\n')) {
        --length;
    }
    text::appendShownName(lines, reinterpret_cast<const char*>(result.result),
                          static_cast<std::size_t>(length));
}

// The stops told in words of their own: what the run did to its file, and the code.
struct OwnCause {
    // Both fields must match, since one code means different things for different actions: access
    // denied is about test.dat on OPEN and about test.res on CREATE.
    program::FileAction action;
    std::uint16_t code;
    const char* words;
};

// Searched from the top by causeOf, which takes the first match. A pair not listed here is no
// error: it gets the general sentence built there.
constexpr OwnCause OWN_CAUSES[] = {
    {program::FileAction::OPEN, platform::CODE_FILE_NOT_FOUND, "test.dat is missing"},
    {program::FileAction::OPEN, platform::CODE_ACCESS_DENIED, "test.dat may not be read"},
    {program::FileAction::CREATE, platform::CODE_ACCESS_DENIED, "test.res may not be written"},
    {program::FileAction::CREATE, platform::CODE_FILE_IN_USE,
     "test.res is a file in use: test.dat itself, or the batch's own output"},
    {program::FileAction::READ, platform::CODE_NOT_A_NUMBER,
     "a count in the header of test.dat is not a number"},
    {program::FileAction::READ, platform::CODE_PICTURE_TOO_LARGE,
     "the picture in test.dat does not fit the grid"},
};

// Compared: what the run would leave cannot be told without writing, or it is not the same.
bool cannotTell(const FolderResult& result) {
    // While this holds, the value of same says nothing, so callers ask this before they look at
    // same.
    return result.compared && result.end == FolderEnd::RUN &&
           result.untold != platform::Untold::NOTHING;
}

// Why a run was interrupted that the interrupt key did not stop: "ran longer than 30 s".
std::string timedOutWords(const FolderResult& result) {
    // The limit is taken from the result itself, so with a folderTime of 30 the words name 30 s.
    std::string words = "ran longer than ";
    appendNumber(words, result.folderTime);
    words += " s, the time a folder may take";
    return words;
}

// Leaves out the runs that cannot be told, so a folder is counted under differ or under untold,
// but not under both.
bool differs(const FolderResult& result) {
    return result.compared && result.end == FolderEnd::RUN && !result.same && !cannotTell(result);
}

// A file's bytes in the words names are shown in when they are not plain (printable runs in
// quotes, other bytes by name: "3" SP "2" CR LF), plain ones too, so that the two files read
// alike; no byte at all is "empty".
void appendFileBytes(std::string& lines, const unsigned char* bytes, int length) {
    // Without this an empty file would leave a gap in the line, as in "run , on disk none".
    if (length <= 0) {
        lines += "empty";
        return;
    }
    auto count = static_cast<std::uint64_t>(length);
    lines += text::describeBytes([count](std::uint64_t at) { return at < count; },
                                 [bytes](std::uint64_t at) { return bytes[at]; }, 0, count,
                                 static_cast<std::size_t>(count));
}

void appendComparison(std::string& lines, const FolderResult& result) {
    // Comes before the test of same: a run that cannot be told must be reported neither as same
    // nor as differing.
    if (cannotTell(result)) {
        lines += "; cannot be told without writing: ";
        lines += explain::untoldWords(result.untold, program::RESULT_NAME);
        return;
    }
    if (result.same) {
        lines += "; same";
        return;
    }
    lines += "; differs: run ";
    appendFileBytes(lines, result.result, result.resultLength);
    lines += ", on disk ";
    // Read without a null check: a compared run that is neither the same nor untold must come with
    // onDisk set.
    const ExistingFile& onDisk = *result.onDisk;
    switch (onDisk.kind) {
        case ExistingFile::Kind::NONE:
            lines += "none";
            break;
        case ExistingFile::Kind::REGULAR:
            appendFileBytes(lines, onDisk.bytes, onDisk.length);
            // The bytes held are only the beginning of a longer file, so the shown part can equal
            // the run's result and the files still differ.
            if (onDisk.longer) lines += " and more";
            break;
        case ExistingFile::Kind::OTHER:
            break;
        case ExistingFile::Kind::UNREADABLE: {
            lines += "unreadable: ";
            lines += result.onDiskReason;
            break;
        }
    }
}

// Writes one line for the folder, then the lines of its mistakes if there are some. In a style
// other than ALL, a folder gets no line when it completed, neither differs nor is untold, and has
// no mistaken warning; so a folder named twice is passed over there, as completed counts it as
// done.
void appendText(std::string& lines, ReportStyle style, const char* folder, std::size_t length,
                const FolderResult& result) {
    // The pointer may be null, so it is tested before hasMistake looks through it; the call to
    // appendMistakes below relies on this same answer.
    bool mistaken = result.warnings != nullptr && hasMistake(*result.warnings);
    if (style != ReportStyle::ALL && completed(result) && !differs(result) && !cannotTell(result) &&
        !mistaken) {
        return;
    }
    text::appendShownName(lines, folder, length);
    lines += ": ";
    switch (result.end) {
        case FolderEnd::RUN:
            switch (result.outcome.end) {
                case textio::RUN_COMPLETE:
                    appendResultText(lines, result);
                    break;
                case textio::RUN_STOPPED:
                    appendMessage(lines, result.outcome);
                    lines += ' ';
                    lines += causeOf(result);
                    lines += " (status ";
                    appendNumber(lines, static_cast<unsigned>(textio::exitStatus(result.outcome)));
                    lines += ')';
                    break;
                case textio::RUN_BROKEN:
                    // Both cases end as RUN_BROKEN with status 255; only timedOut tells a run that
                    // used up its time from one stopped by the key.
                    if (result.timedOut) {
                        lines += "interrupted: ";
                        lines += timedOutWords(result);
                        lines += " (status 255)";
                    } else {
                        lines += "interrupted (status 255)";
                    }
                    break;
            }
            break;
        case FolderEnd::NOT_ENTERED: {
            lines += "not entered: ";
            lines += result.reason;
            break;
        }
        case FolderEnd::SAME_FOLDER:
            lines += "the same folder as ";
            text::appendShownName(lines, result.sameAs, result.sameAsLength);
            break;
    }
    // Stays on the folder's own line, so it must come before the line end; the mistakes follow on
    // lines of their own.
    if (result.compared && result.end == FolderEnd::RUN) appendComparison(lines, result);
    lines += '\n';
    if (mistaken) appendMistakes(lines, *result.warnings);
}

// A folder not run has nothing to compare: both null.
void appendJsonComparison(std::string& lines, const FolderResult& result) {
    if (result.end != FolderEnd::RUN) {
        lines += R"(,"onDisk":null,"same":null,"untold":null)";
        return;
    }
    // Needed for each compared run here, even one that is the same or cannot be told, where the
    // text form does not look at it.
    const ExistingFile& onDisk = *result.onDisk;
    lines += ",\"onDisk\":";
    // Null stands for no file as well as for one that is not regular or not readable; onDiskError
    // below marks the unreadable one.
    if (onDisk.kind == ExistingFile::Kind::REGULAR) {
        appendJsonString(lines, reinterpret_cast<const char*>(onDisk.bytes),
                         static_cast<std::size_t>(onDisk.length));
    } else {
        lines += "null";
    }
    if (onDisk.longer) lines += ",\"onDiskLonger\":true";
    if (onDisk.kind == ExistingFile::Kind::UNREADABLE) {
        const char* reason = result.onDiskReason;
        lines += ",\"onDiskError\":";
        appendJsonString(lines, reason, std::char_traits<char>::length(reason));
    }
    // Three outcomes in two keys: same is true or false with untold null, or same is null and
    // untold holds the words.
    if (cannotTell(result)) {
        lines += R"(,"same":null,"untold":)";
        std::string words = explain::untoldWords(result.untold, program::RESULT_NAME);
        appendJsonString(lines, words.data(), words.size());
        return;
    }
    lines += result.same ? R"(,"same":true,"untold":null)" : R"(,"same":false,"untold":null)";
}

// Writes one record on one line for every folder, whatever its result. The keys folder, status,
// result, message, code and cause are present each time, null where they do not apply; the others
// appear only in their own case.
void appendJson(std::string& lines, const char* folder, std::size_t length,
                const FolderResult& result) {
    appendRecordStart(lines);
    lines += "\"folder\":";
    appendJsonString(lines, folder, length);
    lines += ",\"status\":";
    if (result.end == FolderEnd::RUN) {
        appendNumber(lines, static_cast<unsigned>(textio::exitStatus(result.outcome)));
    } else {
        lines += "null";
    }
    lines += ",\"result\":";
    // A file created but never written to gives an empty string, and no file created gives null,
    // so a reader can tell the two apart.
    if (result.end == FolderEnd::RUN && result.resultCreated) {
        appendJsonString(lines, reinterpret_cast<const char*>(result.result),
                         static_cast<std::size_t>(result.resultLength));
    } else {
        lines += "null";
    }
    lines += ",\"message\":";
    if (result.end == FolderEnd::RUN && result.outcome.end == textio::RUN_STOPPED) {
        textio::StopMessage message =
            textio::formatStopMessage(result.outcome.code, result.outcome.location);
        // The whole message goes in, its line end included, unlike the text form, which cuts the
        // last two bytes.
        appendJsonString(lines, message.text, textio::STOP_MESSAGE_LENGTH);
        // The code as figures-explain gives it, and the cause.
        const platform::ProgramCode* entry = platform::findCode(result.outcome.code);
        lines += R"(,"code":{"number":)";
        appendNumber(lines, result.outcome.code);
        lines += ",\"name\":";
        // A code that findCode does not know has the name null, but its number and words are still
        // written.
        if (entry != nullptr) {
            appendJsonString(lines, entry->name, std::char_traits<char>::length(entry->name));
        } else {
            lines += "null";
        }
        lines += ",\"words\":";
        const char* words = platform::codeWords(result.outcome.code);
        appendJsonString(lines, words, std::char_traits<char>::length(words));
        std::string cause = causeOf(result);
        lines += "},\"cause\":";
        appendJsonString(lines, cause.data(), cause.size());
    } else if (result.end == FolderEnd::RUN && result.timedOut) {
        std::string cause = timedOutWords(result);
        lines += R"(null,"code":null,"cause":)";
        appendJsonString(lines, cause.data(), cause.size());
    } else {
        lines += R"(null,"code":null,"cause":null)";
    }
    if (result.end == FolderEnd::NOT_ENTERED) {
        const char* reason = result.reason;
        lines += ",\"error\":";
        appendJsonString(lines, reason, std::char_traits<char>::length(reason));
    } else if (result.end == FolderEnd::SAME_FOLDER) {
        lines += ",\"sameAs\":";
        appendJsonString(lines, result.sameAs, result.sameAsLength);
    }
    if (result.compared) appendJsonComparison(lines, result);
    // With warnings at hand their names are written; asked for but not there, both keys are null;
    // not asked for, the keys are left out.
    if (result.warnings != nullptr) {
        appendWarningNames(lines, *result.warnings, result.fix);
    } else if (result.warningsAsked) {
        lines += R"(,"warnings":null,"fix":null)";
    }
    lines += "}\n";
}

}  // namespace

std::string causeOf(const FolderResult& result) {
    const textio::RunOutcome& outcome = result.outcome;
    std::string words = platform::codeWords(outcome.code);
    const program::CheckPlace* place = program::findCheckPlace(outcome.location);
    if (place == nullptr) return words;
    std::string file = place->file;
    // Asked before the table, or an entry for the same action and code would win and hide that the
    // name is a folder.
    if (result.fileIsFolder && program::opensFile(*place)) return file + " is a folder";
    for (const OwnCause& own : OWN_CAUSES) {
        if (own.action == place->action && own.code == outcome.code) return own.words;
    }
    return file + " cannot be " + program::actionDone(place->action) + ": " + words;
}

// A folder named again counts as completed, since its run is reported under the other name. The
// comparison plays no part: a run that completed but differs from its test.res is completed too.
bool completed(const FolderResult& result) {
    return result.end == FolderEnd::SAME_FOLDER ||
           (result.end == FolderEnd::RUN && result.outcome.end == textio::RUN_COMPLETE);
}

// The style matters beyond the choice of form only for text, where it can leave a folder out; JSON
// has a record for each folder given.
void appendReport(std::string& lines, ReportStyle style, const char* folder, std::size_t length,
                  const FolderResult& result) {
    if (style == ReportStyle::JSON) {
        appendJson(lines, folder, length, result);
    } else {
        appendText(lines, style, folder, length, result);
    }
}

// Leaves the object open after a comma, so the caller must add at least one member and then the
// closing brace.
void appendRecordStart(std::string& lines) {
    lines += "{\"";
    lines += FORMAT_VERSION_KEY;
    lines += "\":";
    appendNumber(lines, JSON_FORMAT_VERSION);
    lines += ',';
}

// The length ends the string, not a zero byte, so file contents can be passed as they are.
void appendJsonString(std::string& lines, const char* bytes, std::size_t length) {
    const auto* first = reinterpret_cast<const unsigned char*>(bytes);
    json::appendString(lines, first, first + length);
}

void Tally::count(const FolderResult& result) {
    // Counted beside the outcome, not instead of it: a run that completed but differs adds one to
    // complete and one to differ.
    if (differs(result)) ++differ;
    if (cannotTell(result)) ++untold;
    switch (result.end) {
        case FolderEnd::RUN:
            switch (result.outcome.end) {
                case textio::RUN_COMPLETE:
                    ++complete;
                    break;
                case textio::RUN_STOPPED:
                    // A code met for the first time starts from zero.
                    ++stopped[result.outcome.code];
                    break;
                case textio::RUN_BROKEN:
                    ++(result.timedOut ? timedOut : interrupted);
                    break;
            }
            break;
        case FolderEnd::NOT_ENTERED:
            ++notEntered;
            break;
        case FolderEnd::SAME_FOLDER:
            ++sameFolder;
            break;
    }
}

void Tally::add(const Tally& other) {
    complete += other.complete;
    // Merged code by code: 3 stops with code 2, joined by 1 with code 2 and 4 with code 5, give 4
    // and 4.
    for (const auto& [code, count] : other.stopped) stopped[code] += count;
    interrupted += other.interrupted;
    notEntered += other.notEntered;
    sameFolder += other.sameFolder;
    differ += other.differ;
    untold += other.untold;
    timedOut += other.timedOut;
}

// The complete, stopped and not entered counts are written even at zero; the others appear only
// when there is something to tell. One complete run and three stops, two with code 2 and one with
// code 5, give "1 complete, 3 stopped (2 with 2, 1 with 5), 0 not entered".
std::string tallyWords(const Tally& tally, bool compared) {
    std::string line;
    appendNumber(line, tally.complete);
    line += " complete, ";
    std::size_t stopped = 0;
    for (const auto& [code, count] : tally.stopped) stopped += count;
    appendNumber(line, stopped);
    line += " stopped";
    if (stopped > 0) {
        line += " (";
        bool first = true;
        for (const auto& [code, count] : tally.stopped) {
            if (!first) line += ", ";
            first = false;
            appendNumber(line, count);
            line += " with ";
            appendNumber(line, code);
        }
        line += ')';
    }
    line += ", ";
    appendNumber(line, tally.notEntered);
    line += " not entered";
    if (tally.sameFolder > 0) {
        line += ", ";
        appendNumber(line, tally.sameFolder);
        line += " named again";
    }
    // The two counts come as a pair: if either is above zero both are written, so one of them may
    // read 0.
    if (tally.interrupted > 0 || tally.notStarted > 0) {
        line += ", ";
        appendNumber(line, tally.interrupted);
        line += " interrupted, ";
        appendNumber(line, tally.notStarted);
        line += " not started";
    }
    if (tally.timedOut > 0) {
        line += ", ";
        appendNumber(line, tally.timedOut);
        line += " timed out";
    }
    if (compared) {
        line += ", ";
        appendNumber(line, tally.differ);
        // Only exactly 1 takes the singular; zero reads "0 differ from their test.res".
        line += tally.differ == 1 ? " differs from its test.res" : " differ from their test.res";
        if (tally.untold > 0) {
            line += ", ";
            appendNumber(line, tally.untold);
            line += " cannot be told without writing";
        }
    }
    return line;
}

std::string summaryLine(std::size_t folders, const Tally& tally, bool reportCut, double seconds,
                        bool compared) {
    std::string line = "figures-batch: ";
    appendNumber(line, folders);
    line += folders == 1 ? " folder: " : " folders: ";
    line += tallyWords(tally, compared);
    if (reportCut) line += "; the report was cut";
    char timing[96];
    // Only folders that were started count towards the rate: 10 folders with 2 not started in 4 s
    // make 2 per second. notStarted must not exceed folders, as the difference is unsigned and
    // would wrap. A time of zero gives the rate 0 instead of a division by zero.
    double rate = seconds > 0 ? static_cast<double>(folders - tally.notStarted) / seconds : 0;
    (void)std::snprintf(timing, sizeof timing, "; %.3f s, %.0f folders per second\n", seconds,
                        rate);
    line += timing;
    return line;
}

}  // namespace batch
