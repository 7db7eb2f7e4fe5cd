// figures-batch's system services over Windows: a folder is entered by name, the run's files
// opened by the folder's name joined to theirs with the program's own Windows file services.
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <pthread.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "batch/batch_system.h"
#include "platform/program_codes.h"
#include "platform/system_services.h"
#include "platform/windows_error_codes.h"
#include "platform/windows_file_services.h"

namespace batch {
namespace {

class WindowsFolderAccess : public FolderAccess {
public:
    WindowsFolderAccess() : services(platform::windowsFileServices(state)) {}

    int enter(const char* name, FolderKey& key) override {
        std::size_t length = std::strlen(name);
        if (length + 2 > sizeof state.folder) return ERROR_FILENAME_EXCED_RANGE;
        // No access asked, only the folder's identity; a folder opens only with backup
        // semantics.
        HANDLE folder = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (folder == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
        BY_HANDLE_FILE_INFORMATION information{};
        BOOL known = GetFileInformationByHandle(folder, &information);
        int error = known ? 0 : static_cast<int>(GetLastError());
        CloseHandle(folder);
        if (error != 0) return error;
        if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ERROR_DIRECTORY;
        key = {information.dwVolumeSerialNumber,
               (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                   information.nFileIndexLow};
        std::memcpy(state.folder, name, length);
        char last = length > 0 ? name[length - 1] : '\0';
        if (last != '\\' && last != '/' && last != ':') state.folder[length++] = '\\';
        state.folderLength = static_cast<int>(length);
        return 0;
    }

    const platform::FileServices& files() const override { return services; }

    // Windows has no right to search a folder apart from the rights to its files.
    bool searchable() override { return true; }

    void leave() override { state.folderLength = 0; }

    // The run's creation refuses a folder or a read-only file (access denied) and a file that
    // is the picture it holds open (a sharing violation).
    int creationCode(const char* name, bool& device) override {
        device = false;
        const char* path = inFolder(name);
        if (path == nullptr) return platform::windowsErrorCode(ERROR_FILENAME_EXCED_RANGE);
        DWORD attributes = GetFileAttributesA(path);
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            DWORD error = GetLastError();
            return error == ERROR_FILE_NOT_FOUND ? 0 : platform::windowsErrorCode(error);
        }
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
            return platform::CODE_ACCESS_DENIED;
        }
        std::uint64_t result = 0;
        std::uint64_t picture = 0;
        bool pictureDevice = false;
        if (identity(path, result, device) &&
            identity(inFolder("test.dat"), picture, pictureDevice) && result == picture) {
            return platform::CODE_FILE_IN_USE;
        }
        return 0;
    }

    void readExisting(const char* name, ExistingFile& file) override {
        file.kind = ExistingFile::Kind::NONE;
        file.length = 0;
        file.longer = false;
        const char* path = inFolder(name);
        if (path == nullptr) {
            unreadable(file, ERROR_FILENAME_EXCED_RANGE);
            return;
        }
        HANDLE opened =
            CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (opened == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND) unreadable(file, static_cast<int>(error));
            return;
        }
        if (GetFileType(opened) != FILE_TYPE_DISK) {
            file.kind = ExistingFile::Kind::OTHER;
            CloseHandle(opened);
            return;
        }
        file.kind = ExistingFile::Kind::REGULAR;
        unsigned char block[sizeof file.bytes + 1];
        DWORD have = 0;
        while (have < sizeof block) {
            DWORD got = 0;
            if (!ReadFile(opened, block + have, static_cast<DWORD>(sizeof block - have), &got,
                          nullptr)) {
                unreadable(file, static_cast<int>(GetLastError()));
                break;
            }
            if (got == 0) break;
            have += got;
        }
        CloseHandle(opened);
        if (file.kind != ExistingFile::Kind::REGULAR) return;
        file.longer = have > sizeof file.bytes;
        file.length = static_cast<int>(file.longer ? sizeof file.bytes : have);
        std::memcpy(file.bytes, block, static_cast<std::size_t>(file.length));
    }

    EntryKind entryKind(const char* name) override {
        const char* path = inFolder(name);
        DWORD attributes = path != nullptr ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
        if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::NONE;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::FOLDER;
        std::uint64_t number = 0;
        bool device = false;
        identity(path, number, device);
        return device ? EntryKind::OTHER : EntryKind::REGULAR;
    }

private:
    static void unreadable(ExistingFile& file, int error) {
        file.kind = ExistingFile::Kind::UNREADABLE;
        file.error = error;
    }

    // The folder's name joined to name, or null when that is too long.
    const char* inFolder(const char* name) {
        std::size_t length = std::strlen(name);
        if (static_cast<std::size_t>(state.folderLength) + length >= sizeof joined) return nullptr;
        std::memcpy(joined, state.folder, static_cast<std::size_t>(state.folderLength));
        std::memcpy(joined + state.folderLength, name, length + 1);
        return joined;
    }

    // The file's number on its volume, asking for no access at all; device: it is a character
    // device.
    static bool identity(const char* path, std::uint64_t& number, bool& device) {
        if (path == nullptr) return false;
        HANDLE opened = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (opened == INVALID_HANDLE_VALUE) return false;
        BY_HANDLE_FILE_INFORMATION information{};
        bool known = GetFileInformationByHandle(opened, &information) != 0;
        device = GetFileType(opened) == FILE_TYPE_CHAR;
        CloseHandle(opened);
        number = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                 information.nFileIndexLow;
        return known;
    }

    char joined[platform::WINDOWS_FOLDER_CAPACITY + 128] = {};

    platform::WindowsFiles state;
    platform::FileServices services;
};

void walkFolder(std::string& path, char separator, FolderList& list) {
    std::string pattern = path + separator + "*";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        list.add(path, static_cast<int>(GetLastError()));
        return;
    }
    bool holdsPicture = false;
    std::vector<std::string> below;
    do {
        const char* name = found.cFileName;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (_stricmp(name, "test.dat") == 0) holdsPicture = true;
        // A link to a folder (a junction, a symbolic link) is not followed.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            below.emplace_back(name);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    if (holdsPicture) list.add(path);
    std::size_t length = path.size();
    for (const std::string& name : below) {
        if (!path.empty() && path.back() != '/' && path.back() != '\\') path += separator;
        path += name;
        walkFolder(path, separator, list);
        path.resize(length);
    }
}

void (*volatile breakHandler)() = nullptr;

BOOL WINAPI onControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    if (breakHandler != nullptr) breakHandler();
    return TRUE;
}

HANDLE standardHandle(int stream) {
    return GetStdHandle(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

std::unique_ptr<FolderAccess> newFolderAccess(const volatile std::sig_atomic_t* /*stop*/) {
    return std::make_unique<WindowsFolderAccess>();
}

int accessDeniedError() { return ERROR_ACCESS_DENIED; }

const char* systemReason(int error, char* buffer, std::size_t size) {
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error), 0, buffer, static_cast<DWORD>(size), nullptr);
    // The system's words end with a full stop and a line end, which a report line does not want.
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' ||
                          buffer[length - 1] == '.' || buffer[length - 1] == ' ')) {
        --length;
    }
    if (length == 0) {
        std::snprintf(buffer, size, "error %d", error);
    } else {
        buffer[length] = '\0';
    }
    return buffer;
}

int readWholeFile(const char* name, std::string& into) {
    bool standard = std::strcmp(name, "-") == 0;
    std::FILE* file = standard ? stdin : std::fopen(name, "rb");
    if (file == nullptr) return static_cast<int>(GetLastError());
    if (standard) _setmode(_fileno(stdin), _O_BINARY);
    char block[65536];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) into.append(block, got);
    int error = std::ferror(file) ? static_cast<int>(ERROR_READ_FAULT) : 0;
    if (!standard) std::fclose(file);
    return error;
}

void walkTree(const std::string& root, FolderList& list) {
    DWORD attributes = GetFileAttributesA(root.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        list.add(root, static_cast<int>(GetLastError()));
        return;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        list.add(root, ERROR_DIRECTORY);
        return;
    }
    // Names joined as the root is written: with backslashes only when it has one.
    char separator = root.find('\\') != std::string::npos ? '\\' : '/';
    std::string path = root;
    walkFolder(path, separator, list);
}

unsigned usableCores() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned count = 0;
        for (; process != 0; process &= process - 1) ++count;
        return count;
    }
    unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? all : 1;
}

bool isTerminal(int stream) {
    DWORD mode = 0;
    return GetConsoleMode(standardHandle(stream), &mode) != 0;
}

void writeAll(int stream, const char* bytes, std::size_t count) {
    HANDLE output = standardHandle(stream);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
    while (count > 0) {
        DWORD put = 0;
        DWORD asked = count > 0x10000000 ? 0x10000000 : static_cast<DWORD>(count);
        if (!WriteFile(output, bytes, asked, &put, nullptr) || put == 0) return;
        bytes += put;
        count -= put;
    }
}

void catchBreak(void (*onBreak)()) {
    breakHandler = onBreak;
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(onControl, TRUE);
}

void wakeThread(std::thread& thread) {
    CancelSynchronousIo(static_cast<HANDLE>(pthread_gethandle(thread.native_handle())));
}

}  // namespace batch
