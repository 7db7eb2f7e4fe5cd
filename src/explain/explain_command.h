// figures-explain's command: the options, the explanation, the drawing and the report, over the
// tables of the system it is handed.
#pragma once

#include <string>

#include "explain/explain_system.h"
#include "platform/companion_files.h"
#include "platform/process_services.h"

namespace explain {

constexpr int STATUS_CLEAN = 0;
constexpr int STATUS_WARNED = 1;
constexpr int STATUS_USAGE = 2;
constexpr int STATUS_UNWRITTEN = 3;

// The whole command, as main runs it, over the companions' files of the current folder; returns
// the exit status.
int runExplain(int argc, const char* const* argv, const ExplainSystem& system,
               const platform::CompanionFiles& files, const platform::ProcessServices& process);

// Writes all of text to the standard stream, going on after short writes: done, or the failure
// that stopped it.
CallResult writeWhole(const platform::CompanionFiles& files, int stream, const std::string& text);

// Writes bytes to the file called name so that it holds either all of them or what it held
// before: into a new file beside it, which then takes its place with the old one's permissions
// (and owner, where the system lets it). A device or a pipe is written straight, and so is a
// file with other names, or one whose owner a new file cannot take, cut to the new length.
// Done, or the failure; *folderRefused (when given) tells that the file may be written but its
// folder, where the new file is made, refuses it.
CallResult writeWholeFile(const ExplainSystem& system, const platform::CompanionFiles& files,
                          const std::string& name, const std::string& bytes,
                          bool* folderRefused = nullptr);

}  // namespace explain
