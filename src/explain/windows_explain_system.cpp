// figures-explain's system calls on Windows: each function of the table makes one call, or the
// few that one question needs, and gives back the system's error number. Standard output and
// standard error are written with WriteFile, so no C library text mode turns LF into CR LF, and
// a console shows colours only in its virtual-terminal mode.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "explain/explain_system.h"
#include "platform/process_services.h"
#include "platform/system_services.h"
#include "platform/windows_error_codes.h"

namespace explain {
namespace {

HANDLE consoleOutput = INVALID_HANDLE_VALUE;
DWORD consoleModeBefore = 0;

void restoreConsoleMode() { (void)SetConsoleMode(consoleOutput, consoleModeBefore); }

// The standard output and error, none where the caller left one closed.
struct WindowsStreams {
    HANDLE handles[3] = {nullptr, nullptr, nullptr};
};
WindowsStreams streams;

WindowsStreams& streamsOf(void* context) { return *static_cast<WindowsStreams*>(context); }

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

CallResult failure() { return platform::windowsFailure(GetLastError()); }

void closedAtStart(void* context, unsigned closed) {
    WindowsStreams& own = streamsOf(context);
    for (int stream : {STANDARD_OUTPUT, STANDARD_ERROR}) {
        own.handles[stream] =
            (closed & platform::closedStream(stream)) != 0
                ? nullptr
                : GetStdHandle(stream == STANDARD_OUTPUT ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    }
}

// One request is at most 1 MB: a console takes no more at once.
DWORD requestSize(std::size_t count) {
    return static_cast<DWORD>(std::min<std::size_t>(count, std::size_t{1} << 20));
}

CallResult writeHandle(HANDLE handle, const char* bytes, std::size_t count, std::size_t* written) {
    DWORD put = 0;
    if (WriteFile(handle, bytes, requestSize(count), &put, nullptr) == 0) return failure();
    *written = put;
    return {};
}

CallResult writeStandard(void* context, int stream, const char* bytes, std::size_t count,
                         std::size_t* written) {
    HANDLE handle = streamsOf(context).handles[stream];
    if (!usable(handle)) return platform::windowsFailure(ERROR_INVALID_HANDLE);
    return writeHandle(handle, bytes, count, written);
}

bool terminalTakesColours(void* context) {
    HANDLE output = streamsOf(context).handles[STANDARD_OUTPUT];
    DWORD mode = 0;
    // Only a console has a mode; a file or a pipe has none.
    if (!usable(output) || GetConsoleMode(output, &mode) == 0) return false;
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
    // An older console refuses the mode; it then gets the text without colour.
    if (SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) return false;
    if (consoleOutput == INVALID_HANDLE_VALUE) {
        consoleOutput = output;
        consoleModeBefore = mode;
        (void)std::atexit(restoreConsoleMode);
    }
    return true;
}

// The file's volume and number. The 128-bit number is asked for first, which Wine also answers
// for a redirected standard input (with the volume as 0, unknown); a system without it answers
// the older 64-bit form for every handle alike.
bool identity(HANDLE handle, FileIdentity* found) {
    BY_HANDLE_FILE_INFORMATION information{};
    bool haveInformation = GetFileInformationByHandle(handle, &information) != 0;
    found->folder =
        haveInformation && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) != 0) {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        std::memcpy(&low, id.FileId.Identifier, sizeof low);
        std::memcpy(&high, id.FileId.Identifier + sizeof low, sizeof high);
        found->device = id.VolumeSerialNumber;
        found->file = low ^ (high * 0x9E3779B97F4A7C15ULL);
        found->deviceKnown = id.VolumeSerialNumber != 0;
        return true;
    }
    if (!haveInformation) return false;
    found->device = information.dwVolumeSerialNumber;
    found->file = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    found->deviceKnown = true;
    return true;
}

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
}

CallResult identify(void* /*context*/, const char* name, bool* found, FileIdentity* identified) {
    *found = false;
    if (name == nullptr) {
        HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        // A standard input that cannot tell its number is no file a drawing could replace.
        *found = usable(input) && identity(input, identified);
        return {};
    }
    // Asking for no access at all reaches a file that another handle holds, and a folder.
    HANDLE file = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return isMissing(error) ? CallResult{} : platform::windowsFailure(error);
    }
    *found = identity(file, identified);
    (void)CloseHandle(file);
    return {};
}

CallResult findTarget(void* /*context*/, const char* name, DrawingTarget* target) {
    target->path = name;
    target->mode = 0;
    DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (!isMissing(error)) return platform::windowsFailure(error);
        target->exists = false;
        target->replaceable = true;
        return {};
    }
    target->exists = true;
    // A device (NUL, CON) is no file to replace: it is written straight.
    HANDLE probe = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               0, nullptr);
    bool device = probe != INVALID_HANDLE_VALUE && GetFileType(probe) == FILE_TYPE_CHAR;
    if (probe != INVALID_HANDLE_VALUE) (void)CloseHandle(probe);
    target->replaceable = !device;
    if (!device && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return platform::windowsFailure(ERROR_ACCESS_DENIED);
    }
    return {};
}

CallResult openStraight(void* /*context*/, const char* path, platform::Handle* handle) {
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failure();
    *handle = reinterpret_cast<platform::Handle>(file);
    return {};
}

CallResult createBeside(void* /*context*/, const char* path, platform::Handle* handle,
                        std::string* temporary) {
    std::string name = path;
    std::size_t slash = name.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string(".") : name.substr(0, slash + 1);
    char made[MAX_PATH + 1] = {};
    if (GetTempFileNameA(folder.c_str(), "fex", 0, made) == 0) return failure();
    *temporary = made;
    HANDLE file = CreateFileA(made, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        CallResult error = failure();
        (void)DeleteFileA(made);
        return error;
    }
    *handle = reinterpret_cast<platform::Handle>(file);
    return {};
}

CallResult writeFile(void* /*context*/, platform::Handle handle, const char* bytes,
                     std::size_t count, std::size_t* written) {
    return writeHandle(reinterpret_cast<HANDLE>(handle), bytes, count, written);
}

// A new file takes the folder's usual permissions; only its bytes need reaching the disk.
CallResult settle(void* /*context*/, platform::Handle handle, unsigned /*mode*/) {
    return FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0 ? CallResult{} : failure();
}

CallResult closeFile(void* /*context*/, platform::Handle handle) {
    return CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0 ? CallResult{} : failure();
}

CallResult replace(void* /*context*/, const char* temporary, const char* path) {
    return MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING) != 0 ? CallResult{} : failure();
}

CallResult removeFile(void* /*context*/, const char* path) {
    return DeleteFileA(path) != 0 ? CallResult{} : failure();
}

// The system's words for the error, without the line end and full stop they come with.
std::string errorText(void* /*context*/, int error) {
    char text[256] = {};
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                          text[length - 1] == '.' || text[length - 1] == ' ')) {
        text[--length] = '\0';
    }
    if (length == 0) return "Windows error " + std::to_string(error);
    return text;
}

int openStandardInput(void* /*context*/, const char* /*name*/, platform::Handle* handle,
                      bool* permanent) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!usable(input)) return platform::windowsErrorCode(ERROR_INVALID_HANDLE);
    *handle = reinterpret_cast<platform::Handle>(input);
    *permanent = true;
    return 0;
}

constexpr auto PICTURE_FILES = &systemPictureFiles<openStandardInput>;

const ExplainSystem WINDOWS_EXPLAIN_SYSTEM{
    &streams,   closedAtStart, writeStandard, terminalTakesColours,
    identify,   findTarget,    openStraight,  createBeside,
    writeFile,  settle,        closeFile,     replace,
    removeFile, errorText,     PICTURE_FILES};

}  // namespace

const ExplainSystem& systemExplainSystem() { return WINDOWS_EXPLAIN_SYSTEM; }

}  // namespace explain
