// What figures-explain asks of the system beside the program's file services, as one table of
// functions with a context, like platform::FileServices, so that a test can fail any call:
// standard output and standard error, whether standard output shows colours, which file a name
// leads to, the picture from standard input, and the drawing written into a new file beside
// the old one that then takes its place. posix_explain_system.cpp and
// windows_explain_system.cpp fill it in; a port adds its own file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/call_result.h"
#include "platform/file_services.h"
#include "platform/system_services.h"

namespace explain {

// Which file a name leads to, links followed.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    // A system may not tell the device of a handle (Wine, for a redirected standard input); the
    // file's number alone then decides, which may refuse a drawing on another device but never
    // lets one replace the picture.
    bool deviceKnown = true;
    bool folder = false;
    bool operator==(const FileIdentity& other) const {
        return file == other.file && (!deviceKnown || !other.deviceKnown || device == other.device);
    }
};

// Where the drawing goes, as the system finds its name.
struct DrawingTarget {
    std::string path;  // the file a link leads to, which is replaced while the link stays
    bool exists = false;
    bool replaceable = false;  // an ordinary file, written anew beside it; else written straight
    unsigned mode = 0;         // the permissions the new file takes: the old file's, or the usual
};

constexpr int STANDARD_OUTPUT = 1;
constexpr int STANDARD_ERROR = 2;

// Each call that can fail returns its platform::CallResult: the program's code for the failure
// and the system's own number for it, which errorText puts into words. A call that a signal
// broke off is made again by the system's table itself. None throws.

using platform::CallResult;

struct ExplainSystem {
    void* context;
    // Called once, after the process is readied, with the standard streams it found closed
    // (platform::closedStream): writing to them fails from now on as it would have, though the
    // null device now holds their numbers. Has both outputs take the bytes as they are, with no
    // line-end translation.
    void (*closedAtStart)(void* context, unsigned streams);
    // One write request to STANDARD_OUTPUT or STANDARD_ERROR; *written may come back short.
    CallResult (*writeStandard)(void* context, int stream, const char* bytes, std::size_t count,
                                std::size_t* written);
    // Whether standard output is a terminal that shows the report's colours. A console that
    // shows them only when asked is asked here, and given its own settings back at the end.
    bool (*terminalTakesColours)(void* context);
    // Which file name leads to, or standard input when name is null; *found false when there
    // is no such file.
    CallResult (*identify)(void* context, const char* name, bool* found, FileIdentity* identity);
    // What the drawing's name leads to; an ordinary file that may not be written is refused.
    CallResult (*findTarget)(void* context, const char* name, DrawingTarget* target);
    // Opens an existing device or pipe for writing, to be written straight.
    CallResult (*openStraight)(void* context, const char* path, platform::Handle* handle);
    // Creates a new, empty file in the folder of path, with a name of its own in *temporary.
    CallResult (*createBeside)(void* context, const char* path, platform::Handle* handle,
                               std::string* temporary);
    // One write request; *written may come back short.
    CallResult (*writeFile)(void* context, platform::Handle handle, const char* bytes,
                            std::size_t count, std::size_t* written);
    // Gives a new file its permissions and has its bytes on the disk.
    CallResult (*settle)(void* context, platform::Handle handle, unsigned mode);
    // Gives the handle back; a failure may be a write that did not reach the disk.
    CallResult (*closeFile)(void* context, platform::Handle handle);
    // Has the file temporary take path's place in one step.
    CallResult (*replace)(void* context, const char* temporary, const char* path);
    CallResult (*removeFile)(void* context, const char* path);
    // A failure's number in the system's words.
    std::string (*errorText)(void* context, int error);
    // The file services the run reads the picture through: the system's, or for standard input
    // ones whose opening gives the process's standard input, which stays open.
    const platform::FileServices* (*pictureFiles)(void* context, bool standardInput);
};

// pictureFiles for a system whose standard input is opened by OPEN_INPUT: the system's own
// file services, or for standard input the same with that opening.
template <int (*OPEN_INPUT)(void*, const char*, platform::Handle*, bool*)>
const platform::FileServices* systemPictureFiles(void* /*context*/, bool standardInput) {
    static const platform::FileServices fromInput = [] {
        platform::FileServices services = platform::systemFileServices();
        services.openExisting = OPEN_INPUT;
        return services;
    }();
    return standardInput ? &fromInput : &platform::systemFileServices();
}

// The system's table.
const ExplainSystem& systemExplainSystem();

}  // namespace explain
