// figures-explain's system calls on Windows. The C library's text mode would turn each LF into
// CR LF, and a console shows colours only in its virtual-terminal mode.
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "explain/explain_system.h"
#include "platform/system_services.h"
#include "platform/windows_error_codes.h"

namespace explain {
namespace {

constexpr std::size_t OUTPUT_BUFFER_SIZE = 1 << 16;

HANDLE consoleOutput = INVALID_HANDLE_VALUE;
DWORD consoleModeBefore = 0;

void restoreConsoleMode() { (void)SetConsoleMode(consoleOutput, consoleModeBefore); }

// The file's volume and number. The 128-bit number is asked for first, which Wine also answers
// for a redirected standard input (with the volume as 0, unknown); a system without it answers
// the older 64-bit form for every handle alike.
std::optional<FileIdentity> identity(HANDLE handle) {
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) != 0) {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        std::memcpy(&low, id.FileId.Identifier, sizeof low);
        std::memcpy(&high, id.FileId.Identifier + sizeof low, sizeof high);
        return FileIdentity{id.VolumeSerialNumber, low ^ (high * 0x9E3779B97F4A7C15ULL),
                            id.VolumeSerialNumber != 0};
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(handle, &information) == 0) return std::nullopt;
    return FileIdentity{
        information.dwVolumeSerialNumber,
        (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

// The cause of the latest failed Windows call, in the system's words.
std::string windowsErrorText() {
    DWORD error = GetLastError();
    char text[256] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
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
    if (input == INVALID_HANDLE_VALUE || input == nullptr) {
        return platform::windowsErrorCode(ERROR_INVALID_HANDLE);
    }
    *handle = reinterpret_cast<platform::Handle>(input);
    *permanent = true;
    return 0;
}

platform::FileServices makeStandardInputServices() {
    platform::FileServices services = platform::systemFileServices();
    services.openExisting = openStandardInput;
    return services;
}

// Writes all the bytes to the handle, going on after short writes.
bool writeAll(HANDLE handle, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD put = 0;
        DWORD asked = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 20));
        if (WriteFile(handle, bytes.data() + done, asked, &put, nullptr) == 0 || put == 0) {
            return false;
        }
        done += put;
    }
    return true;
}

std::string writeTo(const std::string& name, DWORD creation, const std::string& bytes, bool flush) {
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, creation,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return windowsErrorText();
    bool whole = writeAll(file, bytes) && (!flush || FlushFileBuffers(file) != 0);
    std::string why = whole ? std::string() : windowsErrorText();
    if (CloseHandle(file) == 0 && whole) why = windowsErrorText();
    return why;
}

}  // namespace

void writeStandardOutputAsBytes() {
    // Its messages too end in LF alone, as on every other system.
    (void)_setmode(_fileno(stdout), _O_BINARY);
    (void)_setmode(_fileno(stderr), _O_BINARY);
    // On a console the C library leaves standard output unbuffered and writes it byte by byte,
    // which splits each colour's escape sequence over many writes.
    (void)std::setvbuf(stdout, nullptr, _IOFBF, OUTPUT_BUFFER_SIZE);
}

bool terminalTakesColours() {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // Only a console has a mode; a file or a pipe has none.
    if (output == INVALID_HANDLE_VALUE || output == nullptr || GetConsoleMode(output, &mode) == 0) {
        return false;
    }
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

std::optional<FileIdentity> identifyFile(const std::string& name) {
    // Asking for no access at all reaches a file that another handle holds, and a folder.
    HANDLE file =
        CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<FileIdentity> found = identity(file);
    (void)CloseHandle(file);
    return found;
}

std::optional<FileIdentity> identifyStandardInput() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == INVALID_HANDLE_VALUE || input == nullptr) return std::nullopt;
    return identity(input);
}

const platform::FileServices& standardInputServices() {
    static const platform::FileServices services = makeStandardInputServices();
    return services;
}

std::string writeWholeFile(const std::string& name, const std::string& bytes) {
    DWORD attributes = GetFileAttributesA(name.c_str());
    bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // A device (NUL, CON) is no file to replace: it is written straight.
    if (exists) {
        HANDLE probe = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        bool device = probe != INVALID_HANDLE_VALUE && GetFileType(probe) == FILE_TYPE_CHAR;
        if (probe != INVALID_HANDLE_VALUE) (void)CloseHandle(probe);
        if (device) return writeTo(name, OPEN_EXISTING, bytes, false);
    }
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return windowsErrorText();
    }
    std::size_t slash = name.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string(".") : name.substr(0, slash + 1);
    char temporary[MAX_PATH + 1] = {};
    if (GetTempFileNameA(folder.c_str(), "fex", 0, temporary) == 0) return windowsErrorText();
    std::string why = writeTo(temporary, TRUNCATE_EXISTING, bytes, true);
    if (why.empty() && MoveFileExA(temporary, name.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        why = windowsErrorText();
    }
    if (!why.empty()) (void)DeleteFileA(temporary);
    return why;
}

std::string lastErrorText() { return std::strerror(errno); }

}  // namespace explain
