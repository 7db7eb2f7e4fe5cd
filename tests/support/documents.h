// The project's documents as the tests read them against the program's tables.
#pragma once

#include <string>

namespace support {

// The whole file; empty, with a failure, when it cannot be read.
std::string fileText(const char* path);

// A line of a manual page as plain text in lower case: a macro's name and the quotes around its
// arguments left out, and no font change or escape (\- is a dash and \(mu an x).
std::string roffText(const std::string& line);

}  // namespace support
