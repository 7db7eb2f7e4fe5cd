// The project's documents as the tests read them against the program's tables.
#pragma once

#include <string>
#include <vector>

namespace support {

// The whole file; empty, with a failure, when it cannot be read.
std::string fileText(const char* path);

// A line of a manual page as plain text in lower case: a macro's name and the quotes around its
// arguments left out, and no font change or escape (\- is a dash and \(mu an x).
std::string roffText(const std::string& line);

// One tagged paragraph (.TP) of a manual page: its tag's line as written, and its text as
// roffText gives it, the lines joined by spaces.
struct TaggedParagraph {
    std::string tag;
    std::string text;
};

// The tagged paragraphs of the section ".SH section", from the line that is exactly start on
// (from the section's start when it is empty) to the section's end or a plain paragraph (.PP).
std::vector<TaggedParagraph> taggedParagraphs(const char* path, const std::string& section,
                                              const std::string& start = "");

// The words a definition of a JSON Schema of doc/ lets a key take: its first enum, as the file
// lists it, found by the definition's name under "definitions"; empty, with a failure, where it
// has none.
std::vector<std::string> schemaWords(const char* path, const std::string& definition);

}  // namespace support
