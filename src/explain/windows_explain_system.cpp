// figures-explain's system calls on Windows: each function of the table makes one call, or the
// few that one question needs, and gives back its result. A console shows colours only in its
// virtual-terminal mode.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <string>

#include "explain/explain_system.h"
#include "platform/windows_error_codes.h"

namespace explain {
namespace {

HANDLE consoleOutput = INVALID_HANDLE_VALUE;
DWORD consoleModeBefore = 0;

void restoreConsoleMode() { (void)SetConsoleMode(consoleOutput, consoleModeBefore); }

CallResult failure() { return platform::windowsFailure(GetLastError()); }

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

bool terminalTakesColours(void* /*context*/) {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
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

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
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
    // A device (NUL, CON) is no file to replace: it is written straight; so is a file with
    // other names (hard links), which would go on naming the old one.
    HANDLE probe = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               0, nullptr);
    bool device = probe != INVALID_HANDLE_VALUE && GetFileType(probe) == FILE_TYPE_CHAR;
    BY_HANDLE_FILE_INFORMATION information{};
    bool linked = probe != INVALID_HANDLE_VALUE && !device &&
                  GetFileInformationByHandle(probe, &information) != 0 &&
                  information.nNumberOfLinks > 1;
    if (probe != INVALID_HANDLE_VALUE) (void)CloseHandle(probe);
    target->ordinary = !device;
    target->replaceable = !device && !linked;
    if (!device && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return platform::windowsFailure(ERROR_ACCESS_DENIED);
    }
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

// A new file takes the folder's usual permissions; only its bytes need reaching the disk.
CallResult settle(void* /*context*/, platform::Handle handle, const DrawingTarget& /*target*/) {
    return FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0 ? CallResult{} : failure();
}

CallResult replace(void* /*context*/, const char* temporary, const char* path) {
    return MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING) != 0 ? CallResult{} : failure();
}

CallResult removeFile(void* /*context*/, const char* path) {
    return DeleteFileA(path) != 0 ? CallResult{} : failure();
}

CallResult cut(void* /*context*/, platform::Handle handle, std::uint64_t length) {
    auto file = reinterpret_cast<HANDLE>(handle);
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(length);
    if (SetFilePointerEx(file, at, nullptr, FILE_BEGIN) == 0 || SetEndOfFile(file) == 0) {
        return failure();
    }
    return {};
}

const ExplainSystem WINDOWS_EXPLAIN_SYSTEM{
    nullptr, terminalTakesColours, findTarget, createBeside, settle, replace, removeFile, cut};

}  // namespace

const ExplainSystem& systemExplainSystem() { return WINDOWS_EXPLAIN_SYSTEM; }

}  // namespace explain
