// The table of the program's codes: complete, each with a name and words, and each documented in
// the manual page with those words.
#include "platform/program_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "support/documents.h"

namespace {

// The codes the program gives a meaning of its own: the system's file errors, a file in use, its
// own failures, the device failures and the picture that does not fit.
bool meansSomething(int code) {
    return (code >= 2 && code <= 6) || code == 32 || (code >= 101 && code <= 106) ||
           (code >= 150 && code <= 181) || code == 201;
}

TEST(ProgramCodes, EveryOwnCodeHasOneEntryWithANameAndWords) {
    std::set<std::string> names;
    int previous = 0;
    for (const platform::ProgramCode& entry : platform::PROGRAM_CODES) {
        SCOPED_TRACE(entry.code);
        EXPECT_GT(entry.code, previous) << "the table is in ascending order";
        previous = entry.code;
        EXPECT_TRUE(meansSomething(entry.code));
        ASSERT_NE(entry.name, nullptr);
        ASSERT_NE(entry.words, nullptr);
        EXPECT_NE(std::string(entry.words), "");
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name << " is named twice";
    }
    for (int code = 0; code <= 0xFFFF; ++code) {
        SCOPED_TRACE(code);
        const platform::ProgramCode* entry = platform::findCode(code);
        ASSERT_EQ(entry != nullptr, meansSomething(code));
        EXPECT_EQ(platform::isOwnCode(code), meansSomething(code));
        if (entry != nullptr) {
            EXPECT_EQ(entry->code, code);
            EXPECT_STREQ(platform::codeWords(code), entry->words);
        } else {
            EXPECT_STREQ(platform::codeWords(code), platform::SYSTEM_CODE_WORDS);
        }
    }
}

// The JSON's schema lets a code's name be each name of the table, and no other.
TEST(ProgramCodes, TheJsonSchemaListsEachName) {
    std::vector<std::string> listed = support::schemaWords(FIGURES_EXPLAIN_SCHEMA, "code");
    std::vector<std::string> names;
    for (const platform::ProgramCode& entry : platform::PROGRAM_CODES)
        names.emplace_back(entry.name);
    std::sort(listed.begin(), listed.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(listed, names);
}

// One entry of the manual page's list of codes: the codes it covers and its text, flattened.
struct ManualEntry {
    int first;
    int last;
    std::string text;
};

// The entries under "The codes:" in DIAGNOSTICS: each a .TP, a .B line with "N" or "A to B",
// and its text up to the next .TP, .PP or .SH.
std::vector<ManualEntry> manualCodes() {
    std::vector<ManualEntry> entries;
    for (const support::TaggedParagraph& paragraph :
         support::taggedParagraphs(FIGURES_MANUAL_PAGE, "DIAGNOSTICS", "The codes:")) {
        ManualEntry entry{0, 0, paragraph.text};
        int parsed = std::sscanf(paragraph.tag.c_str(), ".B %d to %d", &entry.first, &entry.last);
        EXPECT_GE(parsed, 1) << "an entry without a code: " << paragraph.tag;
        if (parsed == 1) entry.last = entry.first;
        entries.push_back(entry);
    }
    return entries;
}

TEST(ProgramCodes, TheManualPageDocumentsEachCodeInItsWords) {
    std::vector<ManualEntry> entries = manualCodes();
    ASSERT_FALSE(entries.empty()) << "no list of codes in DIAGNOSTICS";
    for (const ManualEntry& entry : entries) {
        for (int code = entry.first; code <= entry.last; ++code) {
            EXPECT_TRUE(platform::isOwnCode(code))
                << "the manual page names " << code << ", which is none of the program's codes";
        }
    }
    for (const platform::ProgramCode& code : platform::PROGRAM_CODES) {
        SCOPED_TRACE(code.code);
        auto covers = [&](const ManualEntry& entry) {
            return code.code >= entry.first && code.code <= entry.last;
        };
        auto found = std::find_if(entries.begin(), entries.end(), covers);
        ASSERT_NE(found, entries.end()) << "not documented";
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(), covers), 1)
            << "documented more than once";
        EXPECT_NE(found->text.find(code.words), std::string::npos)
            << "the entry does not say \"" << code.words << "\": " << found->text;
    }
}

}  // namespace
