// What figures-explain asks of the system beside the program's file services: standard output
// as bytes and whether it is a terminal, whether two names lead to one file, the picture from
// standard input, and a file written whole or not at all. posix_explain_system.cpp and
// windows_explain_system.cpp implement it; a port adds its own file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_services.h"

namespace explain {

// Makes standard output and standard error take the bytes as they are, with no line-end
// translation.
void writeStandardOutputAsBytes();

// Whether standard output is a terminal that shows the report's colours. A console that shows
// them only when asked is asked here, and given its own settings back when the program ends.
bool terminalTakesColours();

// Which file a name leads to, links followed; none when there is no such file.
struct FileIdentity {
    std::uint64_t device;
    std::uint64_t file;
    // A system may not tell the device of a handle (Wine, for a redirected standard input); the
    // file's number alone then decides, which may refuse a drawing on another device but never
    // lets one replace the picture.
    bool deviceKnown = true;
    bool operator==(const FileIdentity& other) const {
        return file == other.file && (!deviceKnown || !other.deviceKnown || device == other.device);
    }
};
std::optional<FileIdentity> identifyFile(const std::string& name);
std::optional<FileIdentity> identifyStandardInput();

// The system's file services, but the picture that the run opens is the process's standard
// input, which stays open.
const platform::FileServices& standardInputServices();

// Writes the bytes to the file called name so that it holds either all of them or what it held
// before: into a new file beside it, which then takes its place. A device or a pipe is written
// straight. Empty on success, else the cause in the system's words.
std::string writeWholeFile(const std::string& name, const std::string& bytes);

// The cause of the latest failed C library call, in the system's words.
std::string lastErrorText();

}  // namespace explain
