// The reports of one folder, as text and as JSON, and the summary.
#include "batch/report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "batch/report_output.h"
#include "explain/explanation.h"
#include "text/shown_bytes.h"

namespace {

using batch::FolderEnd;
using batch::FolderResult;
using batch::ReportStyle;

// No NUL ends these bytes, so a result pointing here has to give its length. Being static, they
// outlive every FolderResult that the builders below return by value.
const unsigned char LINE[] = {'3', ' ', '2', '\r', '\n'};

// The values are given by position, so they follow the order in which FolderResult declares its
// members; a member added in the middle would shift them in each builder here. Five is the length
// of LINE with its CR LF, which the text report drops and the JSON keeps.
FolderResult complete() {
    return {FolderEnd::RUN, {textio::RUN_COMPLETE, 0, 0}, 0, nullptr, 0, true, LINE, 5, "", false};
}
FolderResult stopped() {
    // test.res was created but nothing written: the flag is true and the length 0, so the JSON
    // says "" for the result, not null. The location prints as two halves of four hex digits,
    // 0x00010005 as 0001:0005.
    return {
        FolderEnd::RUN, {textio::RUN_STOPPED, 106, 0x00010005}, 0, nullptr, 0, true, LINE, 0, "",
        false};
}
FolderResult missingPicture() {
    // Here test.res was never created. The false flag alone makes the JSON result null; the
    // pointer to LINE is still set and must not be read as a result. Code 2 is padded to three
    // digits in the message, 002, but stays 2 as the status.
    return {FolderEnd::RUN, {textio::RUN_STOPPED, 2, 0x00010003}, 0, nullptr, 0, false, LINE, 0, "",
            false};
}
FolderResult broken() {
    // An interrupted run has neither message nor code, even though a code and a location are
    // filled in here: just the 255 reaches the report, as the status.
    return {FolderEnd::RUN, {textio::RUN_BROKEN, 255, 0x00010007}, 0, nullptr, 0, true, LINE, 0, "",
            false};
}
// Interrupted for the time a folder may take.
FolderResult timedOut() {
    // Built on broken() so that the end, the status 255 and the empty result are alike, and a
    // difference in the report can come just from the two members set here. The time is in
    // seconds: 30 is told as "30 s".
    FolderResult result = broken();
    result.timedOut = true;
    result.folderTime = 30;
    return result;
}
FolderResult notEntered() {
    // No run took place, so the outcome stays zeroed and there is no result to point at. The text
    // report takes its words from the reason given here.
    return {FolderEnd::NOT_ENTERED, {},   ENOENT, nullptr, 0, false, nullptr, 0,
            "No such file",         false};
}
FolderResult sameFolder() {
    // The length 6 counts the line feed at the end of the name. That byte makes the name need
    // showing: text gives "first" LF, JSON gives first\n.
    return {FolderEnd::SAME_FOLDER, {}, 0, "first\n", 6, false, nullptr, 0, "", false};
}

std::string reportOf(ReportStyle style, const std::string& folder, const FolderResult& result) {
    std::string lines;
    // appendReport adds to the string it is given, so a fresh one is used for each call. The name
    // goes as pointer and length, which lets a name holding a NUL byte through whole.
    batch::appendReport(lines, style, folder.data(), folder.size(), result);
    return lines;
}

TEST(BatchReport, TextLines) {
    struct Case {
        const char* name;
        FolderResult result;
        const char* failures;  // the default report
        const char* all;       // --all
    };
    // The two styles differ for a completed folder and for one named again: both are silent by
    // default and get a line with --all. Stops and interruptions read the same in either style.
    const Case cases[] = {
        {"complete", complete(), "", "f: 3 2\n"},
        {"stopped", stopped(),
         "f: Runtime error 106 at 0001:0005. a count in the header of test.dat is not a number "
         "(status 106)\n",
         "f: Runtime error 106 at 0001:0005. a count in the header of test.dat is not a number "
         "(status 106)\n"},
        {"broken", broken(), "f: interrupted (status 255)\n", "f: interrupted (status 255)\n"},
        {"timedOut", timedOut(),
         "f: interrupted: ran longer than 30 s, the time a folder may take (status 255)\n",
         "f: interrupted: ran longer than 30 s, the time a folder may take (status 255)\n"},
        {"sameFolder", sameFolder(), "", "f: the same folder as \"first\" LF\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reportOf(ReportStyle::FAILURES, "f", c.result), c.failures);
        EXPECT_EQ(reportOf(ReportStyle::ALL, "f", c.result), c.all);
    }
    // A folder that could not be entered counts as a failure, so the default report tells it
    // although nothing ran.
    std::string missing = reportOf(ReportStyle::FAILURES, "f", notEntered());
    EXPECT_EQ(missing, "f: not entered: No such file\n");
}

// With --warnings, a folder that completed is told all the same when its picture has a mistake,
// the mistake under its line; a note alone tells nothing.
TEST(BatchReport, CompletedFolderToldForItsMistakes) {
    using explain::WarningKind;
    // The note stands before the mistake on purpose of the check: the expected text has just the
    // mistake's line, so a report that printed the whole list, or its first entry, would fail.
    const std::vector<explain::Warning> mistake = {{WarningKind::TRAILING_LINE_END, "a note"},
                                                   {WarningKind::NO_BYTE_AFTER_COUNT, "the words"}};
    const std::vector<explain::Warning> note = {{WarningKind::TRAILING_LINE_END, "a note"}};
    FolderResult result = complete();
    // Both members are set: one says that warnings were asked for, the other points at what was
    // found. The vectors are pointed at, not copied, so they must live as long as the result is
    // used.
    result.warningsAsked = true;
    result.warnings = &mistake;
    EXPECT_EQ(reportOf(ReportStyle::FAILURES, "f", result),
              "f: 3 2\n  no-byte-after-count: the words\n");
    // The same result is now pointed at the list with the note alone. The default report falls
    // silent again, and --all gives the plain line with no note under it.
    result.warnings = &note;
    EXPECT_EQ(reportOf(ReportStyle::FAILURES, "f", result), "");
    EXPECT_EQ(reportOf(ReportStyle::ALL, "f", result), "f: 3 2\n");
}

// A folder's name reaches the terminal as figures-explain shows names: plain ASCII as it is,
// anything else (C0, DEL, C1, any byte above 0x7F) in byte names, never raw.
TEST(BatchReport, NamesShownAsFiguresExplainShowsThem) {
    struct Case {
        // A std::string rather than a pointer, since one of the names holds a NUL byte that a
        // plain C string would end at.
        std::string name;
        const char* shown;
    };
    // The literals with \x9b are split before "2J" because a hex escape takes in every hex digit
    // that follows, and the 2 would become part of it. A space stays inside the quotes of a plain
    // name's text, but is written SP once the name has to be told in byte names. The NUL name
    // gives its length 4, or the constructor would stop before the NUL.
    const Case cases[] = {
        {"plain name, with \\ and \"", "plain name, with \\ and \""},
        {"a\nb\rc\td", "\"a\" LF \"b\" CR \"c\" TAB \"d\""},
        {"csi\x9b"
         "2J",
         "\"csi\" 0x9B \"2J\""},
        {"x\xc2\x9b"
         "2J",
         "\"x\" 0xC2 0x9B \"2J\""},
        {"esc\x1b[2J", "\"esc\" 0x1B \"[2J\""},
        {"del\x7f", "\"del\" 0x7F"},
        {"\xc3\xa9t\xc3\xa9 a", "0xC3 0xA9 \"t\" 0xC3 0xA9 SP \"a\""},
        {std::string("nul\0", 4), "\"nul\" NUL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // The folder's own name and the one after "the same folder as" both go through the same
        // showing, so one line checks the two places.
        EXPECT_EQ(reportOf(ReportStyle::ALL, c.name, sameFolder()),
                  std::string(c.shown) + ": the same folder as \"first\" LF\n");
        EXPECT_EQ(text::shownName(c.name), c.shown);
    }
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int byte = 0; byte < 256; ++byte) {
        std::string line =
            reportOf(ReportStyle::ALL, std::string(1, static_cast<char>(byte)), complete());
        // The last character is left out: it is the line feed that ends the report line, the one
        // control byte that belongs there.
        for (char c : line.substr(0, line.size() - 1)) {
            auto shown = static_cast<unsigned char>(c);
            EXPECT_TRUE(shown >= 0x20 && shown < 0x7F) << "byte " << byte << ": " << line;
        }
    }
}

TEST(BatchReport, JsonObjects) {
    // The result keeps its CR LF here, escaped, where the text report drops it. Members with
    // nothing to tell are null rather than left out, so a reader finds the same keys for each run.
    EXPECT_EQ(reportOf(ReportStyle::JSON, "f", complete()),
              "{\"formatVersion\":1,\"folder\":\"f\",\"status\":0,\"result\":\"3 2\\r\\n\","
              "\"message\":null,\"code\":null,\"cause\":null}\n");
    // The code's words are general, "a header count is not a number", while the cause names the
    // file concerned. The message keeps the line end that the text report leaves off.
    EXPECT_EQ(reportOf(ReportStyle::JSON, "f", stopped()),
              "{\"formatVersion\":1,\"folder\":\"f\",\"status\":106,\"result\":\"\","
              "\"message\":\"Runtime error 106 at 0001:0005.\\r\\n\",\"code\":{\"number\":106,"
              "\"name\":\"NOT_A_NUMBER\",\"words\":\"a header count is not a number\"},"
              "\"cause\":\"a count in the header of test.dat is not a number\"}\n");
    // A result of null says that test.res was never created; the "" of the stopped run above says
    // that it was created and left empty.
    EXPECT_EQ(reportOf(ReportStyle::JSON, "f", missingPicture()),
              "{\"formatVersion\":1,\"folder\":\"f\",\"status\":2,\"result\":null,"
              "\"message\":\"Runtime error 002 at 0001:0003.\\r\\n\",\"code\":{\"number\":2,"
              "\"name\":\"FILE_NOT_FOUND\",\"words\":\"file not found\"},"
              "\"cause\":\"test.dat is missing\"}\n");
    EXPECT_EQ(reportOf(ReportStyle::JSON, "f", broken()),
              "{\"formatVersion\":1,\"folder\":\"f\",\"status\":255,\"result\":\"\","
              "\"message\":null,\"code\":null,\"cause\":null}\n");
    EXPECT_EQ(reportOf(ReportStyle::JSON, "f", timedOut()),
              "{\"formatVersion\":1,\"folder\":\"f\",\"status\":255,\"result\":\"\","
              "\"message\":null,\"code\":null,"
              "\"cause\":\"ran longer than 30 s, the time a folder may take\"}\n");
    // The status is null, not 0, since this name had no run of its own. The key sameAs comes after
    // the common ones and is absent from the objects above.
    EXPECT_EQ(reportOf(ReportStyle::JSON, "f", sameFolder()),
              "{\"formatVersion\":1,\"folder\":\"f\",\"status\":null,\"result\":null,"
              "\"message\":null,\"code\":null,\"cause\":null,\"sameAs\":\"first\\n\"}\n");
    std::string missing = reportOf(ReportStyle::JSON, "f", notEntered());
    // Searching backwards from position 0 can match at the start alone, so this is a test for a
    // prefix. It ends with the opening quote of the error, leaving the error's words unchecked.
    EXPECT_EQ(missing.rfind("{\"formatVersion\":1,\"folder\":\"f\",\"status\":null,"
                            "\"result\":null,\"message\":null,\"code\":null,\"cause\":null,"
                            "\"error\":\"",
                            0),
              0u)
        << missing;
}

// A compared folder: the run's result against what the folder holds.
FolderResult compared(FolderResult result, const batch::ExistingFile& onDisk, bool same) {
    result.compared = true;
    // The address is kept, so the file must be a named object that outlives the result; a
    // temporary would bind to the parameter and leave the pointer dangling.
    result.onDisk = &onDisk;
    result.same = same;
    return result;
}

batch::ExistingFile regularFile(const char* bytes, int length, bool longer = false) {
    batch::ExistingFile file;
    file.kind = batch::ExistingFile::Kind::REGULAR;
    // The length must fit the array in ExistingFile, as nothing here checks it. It counts the
    // bytes held; when longer is set, the file on disk goes on past them.
    for (int at = 0; at < length; ++at) file.bytes[at] = static_cast<unsigned char>(bytes[at]);
    file.length = length;
    file.longer = longer;
    return file;
}

FolderResult cannotTell(FolderResult result, platform::Untold why) {
    // The value of same is left as it was. The reason set here takes precedence over it, so a
    // result marked same still reports null for it in JSON.
    result.untold = why;
    return result;
}

TEST(BatchReport, Compared) {
    using platform::Untold;
    // The results point at these, which outlive them.
    const batch::ExistingFile sameBytes = regularFile("3 2\r\n", 5);
    const batch::ExistingFile other = regularFile("3 1\r\n", 5);
    // A backslash and a control byte: text shows the backslash as it is inside quotes and the
    // other as 0x01, while JSON has to escape both. The longer flag adds "and more" to the text
    // and the key onDiskLonger to the JSON.
    const batch::ExistingFile odd = regularFile("\\\x01", 2, true);
    const batch::ExistingFile oneByte = regularFile("3", 1);
    // Left as constructed, an ExistingFile stands for no test.res at all: "none" in text, null in
    // JSON.
    const batch::ExistingFile none;
    batch::ExistingFile device;
    // Something that is not a regular file has no bytes to show, so onDisk is null in JSON just as
    // for a missing file; the verdict can still be same.
    device.kind = batch::ExistingFile::Kind::OTHER;
    struct Case {
        const char* name;
        FolderResult result;
        const char* failures;
        const char* all;
        const char* json;  // after the message
    };
    // The report takes the verdict from the result and does not compare bytes itself: "not
    // created" is told as same although the file holds 3 1, because the run left it alone. A
    // difference makes a completed folder worth telling by default, and so does a verdict that
    // cannot be given.
    const Case cases[] = {
        {"same", compared(complete(), sameBytes, true), "", "f: 3 2; same\n",
         ",\"onDisk\":\"3 2\\r\\n\",\"same\":true,\"untold\":null}"},
        {"differs", compared(complete(), other, false),
         "f: 3 2; differs: run \"3\" SP \"2\" CR LF, on disk \"3\" SP \"1\" CR LF\n",
         "f: 3 2; differs: run \"3\" SP \"2\" CR LF, on disk \"3\" SP \"1\" CR LF\n",
         ",\"onDisk\":\"3 1\\r\\n\",\"same\":false,\"untold\":null}"},
        {"none on disk", compared(complete(), none, false),
         "f: 3 2; differs: run \"3\" SP \"2\" CR LF, on disk none\n",
         "f: 3 2; differs: run \"3\" SP \"2\" CR LF, on disk none\n",
         ",\"onDisk\":null,\"same\":false,\"untold\":null}"},
        {"one byte", compared(complete(), oneByte, false),
         "f: 3 2; differs: run \"3\" SP \"2\" CR LF, on disk \"3\"\n",
         "f: 3 2; differs: run \"3\" SP \"2\" CR LF, on disk \"3\"\n",
         ",\"onDisk\":\"3\",\"same\":false,\"untold\":null}"},
        {"longer, escaped", compared(complete(), odd, false),
         "f: 3 2; differs: run \"3\" SP \"2\" CR LF, on disk \"\\\" 0x01 and more\n",
         "f: 3 2; differs: run \"3\" SP \"2\" CR LF, on disk \"\\\" 0x01 and more\n",
         ",\"onDisk\":\"\\\\\\u0001\",\"onDiskLonger\":true,\"same\":false,\"untold\":null}"},
        {"stopped, emptied", compared(stopped(), other, false),
         "f: Runtime error 106 at 0001:0005. a count in the header of test.dat is not a number "
         "(status 106); differs: run empty, on disk "
         "\"3\" SP \"1\" CR LF\n",
         "f: Runtime error 106 at 0001:0005. a count in the header of test.dat is not a number "
         "(status 106); differs: run empty, on disk "
         "\"3\" SP \"1\" CR LF\n",
         ",\"onDisk\":\"3 1\\r\\n\",\"same\":false,\"untold\":null}"},
        {"not created", compared(missingPicture(), other, true),
         "f: Runtime error 002 at 0001:0003. test.dat is missing (status 2); same\n",
         "f: Runtime error 002 at 0001:0003. test.dat is missing (status 2); same\n",
         ",\"onDisk\":\"3 1\\r\\n\",\"same\":true,\"untold\":null}"},
        {"device", compared(complete(), device, true), "", "f: 3 2; same\n",
         ",\"onDisk\":null,\"same\":true,\"untold\":null}"},
        // Where only writing tells, the line says so whatever the run did, and never same.
        {"cannot be told", cannotTell(compared(complete(), sameBytes, true), Untold::FIFO),
         "f: 3 2; cannot be told without writing: test.res is a FIFO: the line would go to "
         "whatever reads it, or the run would wait for a reader\n",
         "f: 3 2; cannot be told without writing: test.res is a FIFO: the line would go to "
         "whatever reads it, or the run would wait for a reader\n",
         ",\"onDisk\":\"3 2\\r\\n\",\"same\":null,\"untold\":\"test.res is a FIFO: the line "
         "would go to whatever reads it, or the run would wait for a reader\"}"},
        {"cannot be told, stopped", cannotTell(compared(stopped(), none, false), Untold::FULL),
         "f: Runtime error 106 at 0001:0005. a count in the header of test.dat is not a number "
         "(status 106); cannot be told without writing: the file system of test.res has little "
         "room left, and only writing tells whether the line fits\n",
         "f: Runtime error 106 at 0001:0005. a count in the header of test.dat is not a number "
         "(status 106); cannot be told without writing: the file system of test.res has little "
         "room left, and only writing tells whether the line fits\n",
         ",\"onDisk\":null,\"same\":null,\"untold\":\"the file system of test.res has little "
         "room left, and only writing tells whether the line fits\"}"},
        {"same folder", compared(sameFolder(), none, true), "",
         "f: the same folder as \"first\" LF\n",
         ",\"sameAs\":\"first\\n\",\"onDisk\":null,\"same\":null,\"untold\":null}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reportOf(ReportStyle::FAILURES, "f", c.result), c.failures);
        EXPECT_EQ(reportOf(ReportStyle::ALL, "f", c.result), c.all);
        std::string json = reportOf(ReportStyle::JSON, "f", c.result);
        std::string end = std::string(c.json) + "\n";
        // The size is checked first: with a shorter string the subtraction would wrap round and
        // compare would throw instead of failing the check. Just the end is matched, as the part
        // before it is covered by the test of JSON objects.
        EXPECT_TRUE(json.size() > end.size() &&
                    json.compare(json.size() - end.size(), end.size(), end) == 0)
            << json;
    }
    batch::Tally tally;
    for (const Case& c : cases) tally.count(c.result);
    // Five cases differ: differs, none on disk, one byte, longer, and stopped, emptied. "cannot be
    // told, stopped" also has same set to false, but it counts under untold and not here.
    EXPECT_EQ(tally.differ, 5u);
    EXPECT_EQ(tally.untold, 2u);
    std::string line = batch::summaryLine(10, tally, false, 1.0, true);
    EXPECT_NE(line.find(", 5 differ from their test.res, 2 cannot be told without writing; "),
              std::string::npos)
        << line;
    // Without the last argument the summary says nothing of differences, though the tally holds
    // five.
    EXPECT_EQ(batch::summaryLine(10, tally, false, 1.0).find("differ"), std::string::npos);
    batch::Tally told;
    // With the comparison asked for but no folder left untold, the words for that count are left
    // out rather than given with a 0.
    told.count(cases[0].result);
    EXPECT_EQ(batch::summaryLine(1, told, false, 1.0, true).find("cannot be told"),
              std::string::npos);
}

// Two stops with one code tell their causes apart: which file, and what about it.
TEST(BatchReport, CauseInWords) {
    struct Case {
        std::uint16_t code;
        std::uint32_t location;
        bool folder;
        const char* cause;
    };
    // The location tells which step stopped and so which file is meant: code 5 is about test.dat
    // at 0001:0003 and about test.res at 0001:0004, and code 101 is a failed write at 000A but a
    // failed close at 000C. Code 77 has no words of its own and falls back to the general ones.
    const Case cases[] = {
        {2, 0x00010003, false, "test.dat is missing"},
        {5, 0x00010003, true, "test.dat is a folder"},
        {5, 0x00010003, false, "test.dat may not be read"},
        {4, 0x00010003, false, "test.dat cannot be opened: too many open files"},
        {5, 0x00010004, true, "test.res is a folder"},
        {5, 0x00010004, false, "test.res may not be written"},
        {32, 0x00010004, false,
         "test.res is a file in use: test.dat itself, or the batch's own output"},
        {150, 0x00010004, false, "test.res cannot be created: write-protected medium"},
        {106, 0x00010005, false, "a count in the header of test.dat is not a number"},
        {201, 0x00010005, false, "the picture in test.dat does not fit the grid"},
        {154, 0x00010007, false, "test.dat cannot be read: data error"},
        {101, 0x0001000A, false, "test.res cannot be written: disk full"},
        {161, 0x0001000B, false, "test.dat cannot be closed: read fault"},
        {101, 0x0001000C, false, "test.res cannot be closed: disk full"},
        {77, 0x0001000C, false, "test.res cannot be closed: the system's own error number"},
    };
    for (const Case& c : cases) {
        FolderResult result = stopped();
        // Just the code, the location and the folder flag change; the rest stays that of a stopped
        // run, so the cause can depend on nothing else here.
        result.outcome.code = c.code;
        result.outcome.location = c.location;
        result.fileIsFolder = c.folder;
        EXPECT_EQ(batch::causeOf(result), c.cause);
        std::string line = reportOf(ReportStyle::FAILURES, "f", result);
        // The cause is looked for with its surroundings: after the full stop that ends the message
        // and before the status.
        EXPECT_NE(line.find(std::string(". ") + c.cause + " (status "), std::string::npos) << line;
        std::string json = reportOf(ReportStyle::JSON, "f", result);
        // The closing brace in the search makes the cause the last key, which holds as no
        // comparison or warnings were asked for.
        EXPECT_NE(json.find(std::string(",\"cause\":\"") + c.cause + "\"}"), std::string::npos)
            << json;
    }
}

TEST(BatchReport, JsonStringsOneCharacterPerByte) {
    std::string json;
    batch::appendJsonString(json, "q\"b\\\r\n\t\x1f\x7f\xc3\xa9 ~", 13);
    EXPECT_EQ(json, "\"q\\\"b\\\\\\r\\n\\t\\u001F\\u007F\\u00C3\\u00A9 ~\"");
}

TEST(BatchReport, Summary) {
    batch::Tally tally;
    for (const FolderResult& result : {complete(), complete(), stopped(), missingPicture(),
                                       missingPicture(), notEntered(), sameFolder()}) {
        tally.count(result);
    }
    // Seven folders in half a second give 14 per second. The stops are grouped by code: two with 2
    // and one with 106.
    std::string line = batch::summaryLine(7, tally, false, 0.5);
    EXPECT_EQ(line,
              "figures-batch: 7 folders: 2 complete, 3 stopped (2 with 2, 1 with 106), 1 not "
              "entered, 1 named again; 0.500 s, 14 folders per second\n");
    tally.count(broken());
    // Set directly, since a folder never started has no result to count.
    tally.notStarted = 4;
    line = batch::summaryLine(12, tally, false, 1.0);
    // The rate leaves out what was not started: 12 folders less 4, in one second, is 8.
    EXPECT_NE(line.find(", 1 interrupted, 4 not started; 1.000 s, 8 folders per second"),
              std::string::npos)
        << line;
    line = batch::summaryLine(12, tally, true, 1.0);
    EXPECT_NE(line.find(" not started; the report was cut; 1.000 s"), std::string::npos) << line;
    // Timed out apart from interrupted, and said only when there are some.
    tally.count(timedOut());
    // A timed-out run is a broken one too, with the same 255, yet the interrupted count stays at
    // 1: the two counts do not overlap.
    line = batch::summaryLine(13, tally, false, 1.0);
    EXPECT_NE(line.find(", 1 interrupted, 4 not started, 1 timed out; 1.000 s"), std::string::npos)
        << line;
}

// The progress line names the folder whose run has gone on longest, when one has.
TEST(BatchReport, ProgressLine) {
    // The line is redrawn in place: the carriage return goes back to its start, and the escape at
    // the end clears what a longer line before it left behind. 49 folders in 2 seconds are 24.5
    // per second, given as 24.
    EXPECT_EQ(batch::progressLine(49, 50, 2.0, 1),
              "\r49 of 50 done, 24 folders per second, 1 not complete\033[K");
    // The name is handed over already in its shown form and goes in unchanged; 61.4 seconds are
    // told as 61.
    EXPECT_EQ(batch::progressLine(49, 50, 2.0, 1, "\"p\" LF \"9\"", 61.4),
              "\r49 of 50 done, 24 folders per second, 1 not complete; running longest: \"p\" LF "
              "\"9\" (61 s)\033[K");
}

}  // namespace
