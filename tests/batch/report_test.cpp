// The reports of one folder, as text and as JSON, and the summary.
#include "batch/report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

using batch::FolderEnd;
using batch::FolderResult;
using batch::ReportStyle;

const unsigned char LINE[] = {'3', ' ', '2', '\r', '\n'};

FolderResult complete() {
    return {FolderEnd::RUN, {textio::RUN_COMPLETE, 0, 0}, 0, nullptr, 0, true, LINE, 5};
}
FolderResult stopped() {
    return {FolderEnd::RUN, {textio::RUN_STOPPED, 106, 0x00010005}, 0, nullptr, 0, true, LINE, 0};
}
FolderResult missingPicture() {
    return {FolderEnd::RUN, {textio::RUN_STOPPED, 2, 0x00010003}, 0, nullptr, 0, false, LINE, 0};
}
FolderResult broken() {
    return {FolderEnd::RUN, {textio::RUN_BROKEN, 255, 0x00010007}, 0, nullptr, 0, true, LINE, 0};
}
FolderResult notEntered() {
    return {FolderEnd::NOT_ENTERED, {}, ENOENT, nullptr, 0, false, nullptr, 0, "No such file"};
}
FolderResult sameFolder() {
    return {FolderEnd::SAME_FOLDER, {}, 0, "first\n", 6, false, nullptr, 0};
}

std::string reportOf(ReportStyle style, const std::string& folder, const FolderResult& result) {
    std::string lines;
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
    const Case cases[] = {
        {"complete", complete(), "", "f: 3 2\n"},
        {"stopped", stopped(), "f: Runtime error 106 at 0001:0005. (status 106)\n",
         "f: Runtime error 106 at 0001:0005. (status 106)\n"},
        {"broken", broken(), "f: interrupted (status 255)\n", "f: interrupted (status 255)\n"},
        {"sameFolder", sameFolder(), "", "f: the same folder as first\\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reportOf(ReportStyle::FAILURES, "f", c.result), c.failures);
        EXPECT_EQ(reportOf(ReportStyle::ALL, "f", c.result), c.all);
    }
    std::string missing = reportOf(ReportStyle::FAILURES, "f", notEntered());
    EXPECT_EQ(missing, "f: not entered: No such file\n");
}

TEST(BatchReport, NamesOnOneLine) {
    std::string shown;
    batch::appendShownName(shown, "a\nb\rc\td\\e\x01\x7f\xc3\xa9", 13);
    EXPECT_EQ(shown, "a\\nb\\rc\\td\\\\e\\x01\\x7F\xc3\xa9");
}

TEST(BatchReport, JsonObjects) {
    EXPECT_EQ(reportOf(ReportStyle::JSON, "f", complete()),
              "{\"folder\":\"f\",\"status\":0,\"result\":\"3 2\\r\\n\",\"message\":null}\n");
    EXPECT_EQ(reportOf(ReportStyle::JSON, "f", stopped()),
              "{\"folder\":\"f\",\"status\":106,\"result\":\"\",\"message\":\"Runtime error 106 at "
              "0001:0005.\\r\\n\"}\n");
    EXPECT_EQ(reportOf(ReportStyle::JSON, "f", missingPicture()),
              "{\"folder\":\"f\",\"status\":2,\"result\":null,\"message\":\"Runtime error 002 at "
              "0001:0003.\\r\\n\"}\n");
    EXPECT_EQ(reportOf(ReportStyle::JSON, "f", broken()),
              "{\"folder\":\"f\",\"status\":255,\"result\":\"\",\"message\":null}\n");
    EXPECT_EQ(reportOf(ReportStyle::JSON, "f", sameFolder()),
              "{\"folder\":\"f\",\"status\":null,\"result\":null,\"message\":null,"
              "\"sameAs\":\"first\\n\"}\n");
    std::string missing = reportOf(ReportStyle::JSON, "f", notEntered());
    EXPECT_EQ(missing.rfind("{\"folder\":\"f\",\"status\":null,\"result\":null,\"message\":null,"
                            "\"error\":\"",
                            0),
              0u)
        << missing;
}

// A compared folder: the run's result against what the folder holds.
FolderResult compared(FolderResult result, const batch::ExistingFile& onDisk, bool same) {
    result.compared = true;
    result.onDisk = &onDisk;
    result.same = same;
    return result;
}

batch::ExistingFile regularFile(const char* bytes, int length, bool longer = false) {
    batch::ExistingFile file;
    file.kind = batch::ExistingFile::Kind::REGULAR;
    for (int at = 0; at < length; ++at) file.bytes[at] = static_cast<unsigned char>(bytes[at]);
    file.length = length;
    file.longer = longer;
    return file;
}

TEST(BatchReport, Compared) {
    const batch::ExistingFile other = regularFile("3 1\r\n", 5);
    const batch::ExistingFile odd = regularFile("\\\x01", 2, true);
    const batch::ExistingFile none;
    batch::ExistingFile device;
    device.kind = batch::ExistingFile::Kind::OTHER;
    struct Case {
        const char* name;
        FolderResult result;
        const char* failures;
        const char* all;
        const char* json;  // after the message
    };
    const Case cases[] = {
        {"same", compared(complete(), regularFile("3 2\r\n", 5), true), "", "f: 3 2; same\n",
         ",\"onDisk\":\"3 2\\r\\n\",\"same\":true}"},
        {"differs", compared(complete(), other, false),
         "f: 3 2; differs: run \"3 2\\r\\n\", on disk \"3 1\\r\\n\"\n",
         "f: 3 2; differs: run \"3 2\\r\\n\", on disk \"3 1\\r\\n\"\n",
         ",\"onDisk\":\"3 1\\r\\n\",\"same\":false}"},
        {"none on disk", compared(complete(), none, false),
         "f: 3 2; differs: run \"3 2\\r\\n\", on disk none\n",
         "f: 3 2; differs: run \"3 2\\r\\n\", on disk none\n", ",\"onDisk\":null,\"same\":false}"},
        {"longer, escaped", compared(complete(), odd, false),
         "f: 3 2; differs: run \"3 2\\r\\n\", on disk \"\\\\\\x01\" and more\n",
         "f: 3 2; differs: run \"3 2\\r\\n\", on disk \"\\\\\\x01\" and more\n",
         ",\"onDisk\":\"\\\\\\u0001\",\"onDiskLonger\":true,\"same\":false}"},
        {"stopped, emptied", compared(stopped(), other, false),
         "f: Runtime error 106 at 0001:0005. (status 106); differs: run \"\", on disk "
         "\"3 1\\r\\n\"\n",
         "f: Runtime error 106 at 0001:0005. (status 106); differs: run \"\", on disk "
         "\"3 1\\r\\n\"\n",
         ",\"onDisk\":\"3 1\\r\\n\",\"same\":false}"},
        {"not created", compared(missingPicture(), other, true),
         "f: Runtime error 002 at 0001:0003. (status 2); same\n",
         "f: Runtime error 002 at 0001:0003. (status 2); same\n",
         ",\"onDisk\":\"3 1\\r\\n\",\"same\":true}"},
        {"device", compared(complete(), device, true), "", "f: 3 2; same\n",
         ",\"onDisk\":null,\"same\":true}"},
        {"same folder", compared(sameFolder(), none, true), "", "f: the same folder as first\\n\n",
         ",\"sameAs\":\"first\\n\",\"onDisk\":null,\"same\":null}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reportOf(ReportStyle::FAILURES, "f", c.result), c.failures);
        EXPECT_EQ(reportOf(ReportStyle::ALL, "f", c.result), c.all);
        std::string json = reportOf(ReportStyle::JSON, "f", c.result);
        std::string end = std::string(c.json) + "\n";
        EXPECT_TRUE(json.size() > end.size() &&
                    json.compare(json.size() - end.size(), end.size(), end) == 0)
            << json;
    }
    batch::Tally tally;
    for (const Case& c : cases) tally.count(c.result);
    EXPECT_EQ(tally.differ, 4u);
    std::string line = batch::summaryLine(8, tally, false, 1.0, true);
    EXPECT_NE(line.find(", 4 differ from their test.res; "), std::string::npos) << line;
    EXPECT_EQ(batch::summaryLine(8, tally, false, 1.0).find("differ"), std::string::npos);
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
    std::string line = batch::summaryLine(7, tally, false, 0.5);
    EXPECT_EQ(line,
              "figures-batch: 7 folders: 2 complete, 3 stopped (2 with 2, 1 with 106), 1 not "
              "entered, 1 named again; 0.500 s, 14 folders per second\n");
    tally.count(broken());
    tally.notStarted = 4;
    line = batch::summaryLine(12, tally, false, 1.0);
    EXPECT_NE(line.find(", 1 interrupted, 4 not started; 1.000 s, 8 folders per second"),
              std::string::npos)
        << line;
    line = batch::summaryLine(12, tally, true, 1.0);
    EXPECT_NE(line.find(" not started; the report was cut; 1.000 s"), std::string::npos) << line;
}

}  // namespace
