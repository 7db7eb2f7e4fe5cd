// The table of warnings against the README's table and the manual page's list: each kind
// documented once in each, in the table's words, and called a note exactly where it is one.
#include "explain/warning_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/documents.h"

namespace {

using explain::Severity;
using explain::WARNING_TABLE;
using explain::WarningEntry;

// One entry of a document's list: the kinds it names and its text in lower case, markup left out.
struct Documented {
    std::vector<std::string> kinds;
    std::string text;
};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The README's table under "### Warnings": | `kind`, `kind` | the mistake |.
std::vector<Documented> readmeWarnings() {
    std::string readme = support::fileText(FIGURES_README);
    std::size_t start = readme.find("### Warnings");
    std::size_t table = readme.find("| Warning |", start);
    std::size_t end = readme.find("\n\n", table);
    if (start == std::string::npos || table == std::string::npos) return {};
    std::string rows = readme.substr(table, end - table);
    std::vector<Documented> found;
    std::regex row(R"(\n\| ([^|\n]*) \| ([^|\n]*) \|)");
    std::regex kind("`([a-z0-9-]+)`");
    for (std::sregex_iterator it(rows.begin(), rows.end(), row), none; it != none; ++it) {
        std::string names = (*it)[1];
        Documented entry;
        for (std::sregex_iterator k(names.begin(), names.end(), kind); k != none; ++k) {
            entry.kinds.push_back((*k)[1]);
        }
        if (entry.kinds.empty()) continue;  // the line under the heading
        entry.text = lower(std::regex_replace((*it)[2].str(), std::regex("[`*]"), ""));
        found.push_back(entry);
    }
    return found;
}

// The manual page's WARNINGS: each entry's tag names its kinds (.B name, or
// .BR name ", " name).
std::vector<Documented> manualWarnings() {
    std::vector<Documented> found;
    for (const support::TaggedParagraph& paragraph :
         support::taggedParagraphs(FIGURES_EXPLAIN_MANUAL_PAGE, "WARNINGS")) {
        Documented entry{{}, paragraph.text};
        std::string tag = support::roffText(paragraph.tag);
        std::regex kind("[a-z0-9-]+");
        for (std::sregex_iterator k(tag.begin(), tag.end(), kind), none; k != none; ++k) {
            entry.kinds.push_back(k->str());
        }
        found.push_back(entry);
    }
    return found;
}

bool saysNote(const std::string& text) {
    return std::regex_search(text, std::regex(R"(\bnote\b)"));
}

void expectEachKindInItsWords(const std::vector<Documented>& documented) {
    ASSERT_FALSE(documented.empty()) << "no list of warnings";
    std::map<std::string, const WarningEntry*> table;
    for (const WarningEntry& entry : WARNING_TABLE) table[entry.name] = &entry;
    std::multiset<std::string> named;
    for (const Documented& entry : documented) {
        bool note = false;
        for (const std::string& kind : entry.kinds) {
            SCOPED_TRACE(kind);
            named.insert(kind);
            auto row = table.find(kind);
            if (row == table.end()) {
                ADD_FAILURE() << "documented, but not in the table";
                continue;
            }
            note = note || row->second->severity == Severity::NOTE;
            EXPECT_NE(entry.text.find(lower(row->second->words)), std::string::npos)
                << "the entry does not say \"" << row->second->words << "\": " << entry.text;
        }
        EXPECT_EQ(saysNote(entry.text), note)
            << (note ? "a note not called one: " : "a mistake called a note: ") << entry.text;
    }
    for (const WarningEntry& entry : WARNING_TABLE) {
        EXPECT_EQ(named.count(entry.name), 1U) << entry.name << " is not documented exactly once";
    }
}

TEST(WarningKinds, TheReadmeTableTellsEachInItsWords) {
    expectEachKindInItsWords(readmeWarnings());
}

TEST(WarningKinds, TheManualPageTellsEachInItsWords) { expectEachKindInItsWords(manualWarnings()); }

// A kind the JSON's schema does not list makes every report that gives it fail the schema.
TEST(WarningKinds, TheJsonSchemaListsEach) {
    std::vector<std::string> listed = support::schemaWords(FIGURES_EXPLAIN_SCHEMA, "warningKind");
    std::multiset<std::string> named(listed.begin(), listed.end());
    std::set<std::string> table;
    for (const WarningEntry& entry : WARNING_TABLE) {
        table.insert(entry.name);
        EXPECT_EQ(named.count(entry.name), 1U) << entry.name << " is not listed exactly once";
    }
    for (const std::string& word : listed) EXPECT_TRUE(table.contains(word)) << word;
}

TEST(WarningKinds, EachKindHasOneName) {
    std::set<std::string> names;
    for (const WarningEntry& entry : WARNING_TABLE) {
        EXPECT_TRUE(std::regex_match(entry.name, std::regex("[a-z0-9]+(-[a-z0-9]+)*")))
            << entry.name;
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name << " is named twice";
        EXPECT_STRNE(entry.words, "") << entry.name;
    }
}

}  // namespace
