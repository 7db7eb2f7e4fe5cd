// The table of check locations: each check of a run ends the phase the table gives it, on the
// table's file, and the README and the manual page list the locations as the table does.
#include "run/check_places.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/documents.h"
#include "support/fake_environment.h"

namespace {

using program::CHECK_PLACES;
using program::CheckPlace;
using program::FileAction;
using program::RunPhase;
using support::FileCall;

// "0001:0003", as the stop message shows a location.
std::string shown(std::uint32_t location) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", location >> 16, location & 0xFFFFU);
    return text;
}

const CheckPlace* placeOfPhase(RunPhase phase) {
    for (const CheckPlace& place : CHECK_PLACES) {
        if (place.phase == phase) return &place;
    }
    return nullptr;
}

// Whether a file call is what the action does to its file: a creation asks whether the file is a
// device, and a closing writes out what is buffered.
bool fits(FileAction action, FileCall call) {
    switch (action) {
        case FileAction::OPEN:
            return call == FileCall::OPEN_EXISTING;
        case FileAction::CREATE:
            return call == FileCall::CREATE_OR_TRUNCATE || call == FileCall::IS_DEVICE;
        case FileAction::READ:
            return call == FileCall::READ_SOME;
        case FileAction::WRITE:
            return call == FileCall::WRITE_ONCE;
        case FileAction::CLOSE:
            return call == FileCall::RELEASE || call == FileCall::WRITE_ONCE;
    }
    return false;
}

// Follows a run: each phase begun with the length of the file system's log then, and each
// check with the phase begun last.
struct Follow {
    const support::FakeSystem& fs;
    std::vector<std::pair<RunPhase, std::size_t>> begun;
    std::vector<std::pair<std::uint32_t, RunPhase>> checks;

    static Follow& of(void* context) { return *static_cast<Follow*>(context); }
    static void phaseBegun(void* context, RunPhase phase) {
        Follow& follow = of(context);
        follow.begun.emplace_back(phase, follow.fs.log.size());
    }
    static void checked(void* context, std::uint32_t location) {
        Follow& follow = of(context);
        ASSERT_FALSE(follow.begun.empty()) << "a check before any phase";
        follow.checks.emplace_back(location, follow.begun.back().first);
    }
};

class CheckPlaces : public support::FakeEnvironment {};

TEST_F(CheckPlaces, EachCheckEndsThePhaseBegunLastOnItsFile) {
    // A device as test.res gets the result line in its own phase, not at the close.
    fs.files["test.dat"].bytes = "2 2 \r\n# ##";
    fs.files["test.res"].isDevice = true;
    Follow follow{fs, {}, {}};
    program::RunObserver decisions{&follow, Follow::phaseBegun, nullptr, nullptr, nullptr, nullptr};
    textio::IoObserver checks{&follow, Follow::checked, nullptr, nullptr, nullptr};
    program::RunObservers observers{nullptr, &checks, nullptr, &decisions};
    support::ProgramEnd end = support::runWholeProgram(run, process, fs.services(), &observers);
    ASSERT_EQ(end.outcome.end, textio::RUN_COMPLETE);

    // Every place of the table, in its order; a place checked again straight away (each cell)
    // counts once.
    std::vector<std::uint32_t> places;
    for (const auto& [location, phase] : follow.checks) {
        SCOPED_TRACE(shown(location));
        const CheckPlace* place = program::findCheckPlace(location);
        ASSERT_NE(place, nullptr) << "a check the table does not have";
        EXPECT_EQ(place->phase, phase) << "the check ends another phase than the one begun";
        if (places.empty() || places.back() != location) places.push_back(location);
    }
    std::vector<std::uint32_t> table;
    for (const CheckPlace& place : CHECK_PLACES) table.push_back(place.location);
    EXPECT_EQ(places, table);

    // What each phase does to the system, it does to its place's file.
    ASSERT_FALSE(follow.begun.empty());
    for (std::size_t at = 0; at < follow.begun.size(); ++at) {
        auto [phase, from] = follow.begun[at];
        std::size_t to = at + 1 < follow.begun.size() ? follow.begun[at + 1].second : fs.log.size();
        const CheckPlace* place = placeOfPhase(phase);
        SCOPED_TRACE(static_cast<int>(phase));
        if (place == nullptr) {
            EXPECT_EQ(phase, RunPhase::TRACING) << "a phase without a check";
            EXPECT_EQ(from, to) << "the tracing calls the system";
            continue;
        }
        for (std::size_t call = from; call < to; ++call) {
            EXPECT_EQ(fs.log[call].name, place->file);
            EXPECT_TRUE(fits(place->action, fs.log[call].kind))
                << "call " << static_cast<int>(fs.log[call].kind);
        }
    }
}

TEST(CheckPlacesDocumented, TheReadmeTableGivesEachLocationItsWords) {
    std::string readme = support::fileText(FIGURES_README);
    std::size_t start = readme.find("Where the run checks, in order:");
    ASSERT_NE(start, std::string::npos) << "no table of locations in the README";
    std::size_t end = readme.find("\n\n", readme.find("| Location |", start));
    std::string section = readme.substr(start, end - start);
    std::regex row(R"(\n\| (\w{4}:\w{4}) \| ([^|\n]*) \|)");
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::sregex_iterator it(section.begin(), section.end(), row), none; it != none; ++it) {
        rows.emplace_back((*it)[1], std::regex_replace((*it)[2].str(), std::regex("`"), ""));
    }
    ASSERT_EQ(rows.size(), std::size(CHECK_PLACES));
    for (std::size_t at = 0; at < rows.size(); ++at) {
        const CheckPlace& place = CHECK_PLACES[at];
        SCOPED_TRACE(place.words);
        EXPECT_EQ(rows[at].first, shown(place.location));
        EXPECT_NE(rows[at].second.find(place.words), std::string::npos)
            << "the README's row says \"" << rows[at].second << "\"";
    }
}

TEST(CheckPlacesDocumented, TheManualPageNamesEachLocationInOrder) {
    std::string page = support::fileText(FIGURES_MANUAL_PAGE);
    std::size_t start = page.find("the check that found it:");
    ASSERT_NE(start, std::string::npos) << "the manual page does not list the locations";
    std::string list = page.substr(start, page.find("The codes:", start) - start);
    std::regex location(R"(\b\w{4}:\w{4}\b)");
    std::vector<std::string> named;
    for (std::sregex_iterator it(list.begin(), list.end(), location), none; it != none; ++it) {
        named.push_back(it->str());
    }
    std::vector<std::string> table;
    for (const CheckPlace& place : CHECK_PLACES) table.push_back(shown(place.location));
    EXPECT_EQ(named, table);
}

}  // namespace
