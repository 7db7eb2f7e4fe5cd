// Reading the documents.
#include "support/documents.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>

namespace support {

// Turns the project's documents into plain strings that tests can compare: a whole file, the
// tagged paragraphs of a manual page, or the words of a schema's enum. taggedParagraphs walks a
// page line by line with a few flags and cleans each text line through roffText, while schemaWords
// searches the string that fileText returns. Nothing is kept between calls. A file that cannot be
// opened records a test failure without stopping the test, and the caller goes on with an empty
// result.
std::string fileText(const char* path) {
    std::ifstream file(path);
    EXPECT_TRUE(file) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string roffText(const std::string& line) {
    std::string text = line;
    bool macro = !text.empty() && text[0] == '.';
    if (macro) {
        std::size_t space = text.find(' ');
        // A macro without a space has no arguments and so no text: ".PP" gives "", ".B Name" gives
        // "name".
        text = space == std::string::npos ? "" : text.substr(space + 1);
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops three characters, the loop's own step taking the font letter: "\fBName\fR" gives
        // "name". An \f that ends the line is copied as it stands.
        if (text.compare(i, 2, "\\f") == 0 && i + 2 < text.size()) {
            i += 2;
        } else if (text.compare(i, 2, "\\&") == 0 || text.compare(i, 2, "\\c") == 0) {
            ++i;
        } else if (text.compare(i, 2, "\\-") == 0) {
            out += '-';
            ++i;
        } else if (text.compare(i, 4, "\\(mu") == 0) {
            out += 'x';
            i += 3;
        } else if (!(macro && text[i] == '"')) {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        }
    }
    return out;
}

std::vector<TaggedParagraph> taggedParagraphs(const char* path, const std::string& section,
                                              const std::string& start) {
    std::ifstream page(path);
    EXPECT_TRUE(page) << "cannot read " << path;
    std::vector<TaggedParagraph> found;
    std::string line;
    bool inSection = false;
    bool listing = false;
    bool tagNext = false;
    while (std::getline(page, line)) {
        if (line.rfind(".SH", 0) == 0) {
            if (listing) break;
            inSection = line == ".SH " + section;
            listing = inSection && start.empty();
        } else if (inSection && !listing) {
            // The start line only switches listing on and is used up here, so collecting begins
            // with the line after it.
            listing = line == start;
        } else if (listing && line == ".TP") {
            tagNext = true;
        } else if (listing && line.rfind(".PP", 0) == 0) {
            break;
        } else if (tagNext) {
            tagNext = false;
            found.push_back({line, ""});
        } else if (listing && !found.empty()) {
            // Text before the first tag has no paragraph to join and is dropped. Each line adds a
            // space, so a text also ends in one.
            found.back().text += roffText(line) + " ";
        }
    }
    return found;
}

std::vector<std::string> schemaWords(const char* path, const std::string& definition) {
    std::string text = fileText(path);
    // A search that starts at npos finds nothing, so any missing piece carries npos through to end
    // and the single test below catches it.
    std::size_t at = text.find("\"" + definition + "\": {", text.find("\"definitions\""));
    std::size_t list = at == std::string::npos ? at : text.find("\"enum\": [", at);
    std::size_t end = list == std::string::npos ? list : text.find(']', list);
    std::vector<std::string> words;
    if (end == std::string::npos) {
        ADD_FAILURE() << path << " has no enum in the definition " << definition;
        return words;
    }
    // Starting at the bracket keeps the quotes of "enum" itself from being taken for a word. When
    // no quote is left, open is npos, which is not below end, and the loop stops.
    for (std::size_t open = text.find('"', text.find('[', list)); open < end;
         open = text.find('"', open)) {
        std::size_t close = text.find('"', open + 1);
        words.push_back(text.substr(open + 1, close - open - 1));
        // Steps past the closing quote, which the next search would otherwise take for an opening
        // one.
        open = close + 1;
    }
    return words;
}

}  // namespace support
