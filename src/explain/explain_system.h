// What figures-explain asks of the system beside the companions' files
// (platform/companion_files.h), as one table of functions with a context, like
// platform::FileServices, so that a test can fail any call: whether standard output shows
// colours, and the drawing written into a new file beside the old one that then takes its
// place, or written in place and cut to its length. posix_explain_system.cpp and
// windows_explain_system.cpp fill it in; a port adds its own file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/call_result.h"
#include "platform/file_services.h"

namespace explain {

// Where a file that figures-explain writes goes (the drawing, the fix), as the system finds its
// name.
struct DrawingTarget {
    std::string path;  // the file a link leads to, which is replaced while the link stays
    bool exists = false;
    // Written anew beside it, then put in its place: a new name, or an ordinary file with no
    // other name (which would keep the old file) whose owner and group a new file can take.
    // Anything else is written straight, in place.
    bool replaceable = false;
    bool ordinary = false;  // a regular file: written in place, it is cut to its new length
    unsigned mode = 0;      // the permissions the new file takes: the old file's, or the usual
    // The old file's owner and group, which the new file takes where the system has them.
    bool keepOwner = false;
    unsigned owner = 0;
    unsigned group = 0;
};

constexpr int STANDARD_INPUT = 0;
constexpr int STANDARD_OUTPUT = 1;
constexpr int STANDARD_ERROR = 2;

using platform::CallResult;

// Each call that can fail returns its platform::CallResult: the program's code for the failure
// and the system's own number for it, which the companions' files put into words. A call that
// a signal broke off is made again by the system's table itself. None throws.
struct ExplainSystem {
    void* context;
    // Whether standard output is a terminal that shows the report's colours. A console that
    // shows them only when asked is asked here, and given its own settings back at the end.
    bool (*terminalTakesColours)(void* context);
    // What the drawing's name leads to; an ordinary file that may not be written is refused.
    CallResult (*findTarget)(void* context, const char* name, DrawingTarget* target);
    // Creates a new, empty file in the folder of path, with a name of its own in *temporary.
    CallResult (*createBeside)(void* context, const char* path, platform::Handle* handle,
                               std::string* temporary);
    // Gives a new file the target's permissions, owner and group, and has its bytes on the disk.
    CallResult (*settle)(void* context, platform::Handle handle, const DrawingTarget& target);
    // Has the file temporary take path's place in one step.
    CallResult (*replace)(void* context, const char* temporary, const char* path);
    CallResult (*removeFile)(void* context, const char* path);
    // Cuts a file written in place to the length of what was written.
    CallResult (*cut)(void* context, platform::Handle handle, std::uint64_t length);
};

// The system's table.
const ExplainSystem& systemExplainSystem();

}  // namespace explain
