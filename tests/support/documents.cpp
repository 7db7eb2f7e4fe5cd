// Reading the documents.
#include "support/documents.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>

namespace support {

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
        text = space == std::string::npos ? "" : text.substr(space + 1);
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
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

}  // namespace support
