// figures-batch's system services over Windows: a folder is entered by name, the run's files
// opened by the folder's name joined to theirs with the program's own Windows file services.
#define WIN32_LEAN_AND_MEAN
#include <pthread.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "batch/batch_system.h"
#include "batch/batch_threads.h"
#include "platform/program_codes.h"
#include "platform/windows_error_codes.h"
#include "platform/windows_file_services.h"
#include "platform/windows_wide_names.h"

namespace batch {
namespace {

// One worker's folder access: the folder entered, by its name, joined to the run's files' names.
struct WindowsAccess {
    platform::WindowsFiles state;
    platform::FileServices services{};
    // The folder's name joined to a name for the checking run's questions.
    char joined[platform::WINDOWS_FOLDER_CAPACITY + 128] = {};
};

WindowsAccess& accessOf(void* context) { return *static_cast<WindowsAccess*>(context); }

// The longest name the batch gives a wide call, in UTF-16 units.
constexpr int WIDE_CAPACITY = 32768;

// A UTF-8 name for a wide call: true, or false (with the error set) for bytes that are no UTF-8
// or a name too long.
bool wideName(const char* name, std::wstring& wide) {
    wide.resize(std::strlen(name) + 1);
    int count = platform::wideFromUtf8(name, wide.data(), static_cast<int>(wide.size()));
    if (count < 0) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    if (count >= WIDE_CAPACITY) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    wide.resize(static_cast<std::size_t>(count));
    return true;
}

std::string utf8Name(const wchar_t* wide) {
    std::string name;
    platform::utf8FromWide(wide, [&name](char byte) { name += byte; });
    return name;
}

// The identity of the file or folder open as the handle: 0, or the system's error.
int keyOf(HANDLE file, FolderKey* key, bool* isFolder) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information)) return static_cast<int>(GetLastError());
    *key = {
        information.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
    *isFolder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return 0;
}

// Opens the name for no access, only its identity; a folder opens only with backup semantics.
int keyOfName(const char* name, FolderKey* key, bool* isFolder) {
    std::wstring wide;
    if (!wideName(name, wide)) return static_cast<int>(GetLastError());
    HANDLE file =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    int error = keyOf(file, key, isFolder);
    CloseHandle(file);
    return error;
}

CallResult enter(void* context, const char* name, FolderKey* key) {
    platform::WindowsFiles& state = accessOf(context).state;
    state.folderLength = 0;
    std::size_t length = std::strlen(name);
    if (length + 2 > sizeof state.folder)
        return platform::windowsFailure(ERROR_FILENAME_EXCED_RANGE);
    bool isFolder = false;
    if (int error = keyOfName(name, key, &isFolder); error != 0) {
        return platform::windowsFailure(static_cast<DWORD>(error));
    }
    if (!isFolder) return platform::windowsFailure(ERROR_DIRECTORY);
    std::memcpy(state.folder, name, length);
    char last = length > 0 ? name[length - 1] : '\0';
    if (last != '\\' && last != '/' && last != ':') state.folder[length++] = '\\';
    state.folderLength = static_cast<int>(length);
    return {};
}

const platform::FileServices* filesIn(void* context) { return &accessOf(context).services; }

CallResult statusIn(void* context, const char* name, FolderKey* key) {
    platform::WindowsFiles& state = accessOf(context).state;
    std::size_t length = std::strlen(name);
    if (static_cast<std::size_t>(state.folderLength) + length + 1 > sizeof state.path) {
        return platform::windowsFailure(ERROR_FILENAME_EXCED_RANGE);
    }
    std::memcpy(state.path, state.folder, static_cast<std::size_t>(state.folderLength));
    std::memcpy(state.path + state.folderLength, name, length + 1);
    bool isFolder = false;
    int error = keyOfName(state.path, key, &isFolder);
    return error == 0 ? CallResult{} : platform::windowsFailure(static_cast<DWORD>(error));
}

bool isFolderIn(void* context, const char* name) {
    FolderKey key{};
    platform::WindowsFiles& state = accessOf(context).state;
    if (statusIn(context, name, &key).failed()) return false;
    bool isFolder = false;
    return keyOfName(state.path, &key, &isFolder) == 0 && isFolder;
}

// Windows has no right to search a folder apart from the rights to its files.
CallResult searchable(void* /*context*/) { return {}; }

void leave(void* context) { accessOf(context).state.folderLength = 0; }

// The folder's name joined to name, or null when that is too long.
const char* inFolder(WindowsAccess& access, const char* name) {
    std::size_t length = std::strlen(name);
    std::size_t folder = static_cast<std::size_t>(access.state.folderLength);
    if (folder + length >= sizeof access.joined) return nullptr;
    std::memcpy(access.joined, access.state.folder, folder);
    std::memcpy(access.joined + folder, name, length + 1);
    return access.joined;
}

// Whether the name is a character device (a console, the null device), asking no access.
bool isCharacterDevice(const char* path) {
    std::wstring wide;
    if (!wideName(path, wide)) return false;
    HANDLE opened =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return false;
    bool device = GetFileType(opened) == FILE_TYPE_CHAR;
    CloseHandle(opened);
    return device;
}

// The run's creation refuses a folder or a read-only file (access denied) and a file that is
// the picture it holds open (a sharing violation).
CallResult creationCode(void* context, const char* name, bool* device) {
    WindowsAccess& access = accessOf(context);
    *device = false;
    const char* path = inFolder(access, name);
    std::wstring wide;
    if (path == nullptr || !wideName(path, wide)) {
        return platform::windowsFailure(ERROR_FILENAME_EXCED_RANGE);
    }
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return {};
        // A device has no attributes to give, and opens all the same.
        *device = isCharacterDevice(path);
        return *device ? CallResult{} : platform::windowsFailure(error);
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        return platform::windowsFailure(ERROR_ACCESS_DENIED);
    }
    *device = isCharacterDevice(path);
    FolderKey result{};
    FolderKey picture{};
    bool isFolder = false;
    if (keyOfName(path, &result, &isFolder) == 0 &&
        keyOfName(inFolder(access, "test.dat"), &picture, &isFolder) == 0 && result == picture) {
        return platform::windowsFailure(ERROR_SHARING_VIOLATION);
    }
    return {};
}

CallResult readExisting(void* context, const char* name, ExistingFile* into) {
    ExistingFile& file = *into;
    file.kind = ExistingFile::Kind::NONE;
    file.length = 0;
    file.longer = false;
    const char* path = inFolder(accessOf(context), name);
    std::wstring wide;
    if (path == nullptr || !wideName(path, wide)) {
        return platform::windowsFailure(ERROR_FILENAME_EXCED_RANGE);
    }
    HANDLE opened = CreateFileW(wide.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? CallResult{} : platform::windowsFailure(error);
    }
    if (GetFileType(opened) != FILE_TYPE_DISK) {
        file.kind = ExistingFile::Kind::OTHER;
        CloseHandle(opened);
        return {};
    }
    unsigned char block[sizeof file.bytes + 1];
    DWORD have = 0;
    CallResult result;
    while (have < sizeof block) {
        DWORD got = 0;
        if (!ReadFile(opened, block + have, static_cast<DWORD>(sizeof block - have), &got,
                      nullptr)) {
            result = platform::windowsFailure(GetLastError());
            break;
        }
        if (got == 0) break;
        have += got;
    }
    CloseHandle(opened);
    if (result.failed()) return result;
    file.kind = ExistingFile::Kind::REGULAR;
    file.longer = have > sizeof file.bytes;
    file.length = static_cast<int>(file.longer ? sizeof file.bytes : have);
    std::memcpy(file.bytes, block, static_cast<std::size_t>(file.length));
    return {};
}

EntryKind entryKind(void* context, const char* name) {
    const char* path = inFolder(accessOf(context), name);
    std::wstring wide;
    DWORD attributes = path != nullptr && wideName(path, wide) ? GetFileAttributesW(wide.c_str())
                                                               : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::NONE;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::FOLDER;
    return isCharacterDevice(path) ? EntryKind::OTHER : EntryKind::REGULAR;
}

// Reads one folder: adds it when it holds test.dat, or with its error when it cannot be read,
// and gives the folders in it to walk. No handle stays open and no call nests, however deep
// the tree.
void readFolder(const std::string& path, char separator, FolderList& list,
                std::vector<std::string>& pending) {
    std::wstring pattern;
    if (!wideName((path + separator + "*").c_str(), pattern)) {
        list.add(path, static_cast<int>(GetLastError()));
        return;
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        list.add(path, static_cast<int>(GetLastError()));
        return;
    }
    bool holdsPicture = false;
    std::string prefix = path;
    if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += separator;
    do {
        const wchar_t* name = found.cFileName;
        if (std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0) continue;
        if (_wcsicmp(name, L"test.dat") == 0) holdsPicture = true;
        // A link to a folder (a junction, a symbolic link) is not followed.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            pending.push_back(prefix + utf8Name(name));
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    if (holdsPicture) list.add(path);
}

std::atomic<void (*)()> breakHandler{nullptr};

BOOL WINAPI onControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    void (*handler)() = breakHandler.load();
    if (handler != nullptr) handler();
    return TRUE;
}

HANDLE standardHandle(int stream) {
    return GetStdHandle(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

CallResult openAccess(void* /*context*/, const std::atomic<bool>* /*stop*/,
                      const FolderKey* /*kept*/, int /*keptCount*/, FolderAccess* access) {
    auto* made = new (std::nothrow) WindowsAccess;
    if (made == nullptr) return platform::windowsFailure(ERROR_NOT_ENOUGH_MEMORY);
    made->services = platform::windowsFileServices(made->state);
    *access = {made,  enter,      filesIn,      statusIn,     searchable, leave,
               false, isFolderIn, creationCode, readExisting, entryKind};
    return {};
}

void closeAccess(void* /*context*/, FolderAccess* access) {
    delete static_cast<WindowsAccess*>(access->context);
    access->context = nullptr;
}

const char* reason(void* /*context*/, int error, char* buffer, std::size_t size) {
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

CallResult readWholeFile(void* /*context*/, const char* name, std::string* into,
                         std::size_t limit) {
    bool standard = std::strcmp(name, "-") == 0;
    std::wstring wide;
    if (!standard && !wideName(name, wide)) return platform::windowsFailure(GetLastError());
    HANDLE file = standard
                      ? GetStdHandle(STD_INPUT_HANDLE)
                      : CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == nullptr || file == INVALID_HANDLE_VALUE) {
        return platform::windowsFailure(standard ? ERROR_INVALID_HANDLE : GetLastError());
    }
    CallResult error;
    char block[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, block, sizeof block, &got, nullptr)) {
            DWORD failed = GetLastError();
            // A pipe whose writer is gone has ended.
            if (failed != ERROR_BROKEN_PIPE) error = platform::windowsFailure(failed);
            break;
        }
        if (got == 0) break;
        into->append(block, got);
        if (into->size() > limit) break;
    }
    if (!standard) CloseHandle(file);
    return error;
}

void walkTree(void* /*context*/, const char* root, FolderList* list) {
    std::wstring wide;
    DWORD attributes =
        wideName(root, wide) ? GetFileAttributesW(wide.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        list->add(std::string(root), static_cast<int>(GetLastError()));
        return;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        list->add(std::string(root), ERROR_DIRECTORY);
        return;
    }
    std::string path = root;
    // The root's names are those of "root" and "root/" alike (but for a drive's own root).
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\') &&
           path[path.size() - 2] != ':') {
        path.pop_back();
    }
    // Names joined as the root is written: with backslashes only when it has one.
    char separator = path.find('\\') != std::string::npos ? '\\' : '/';
    std::vector<std::string> pending{path};
    while (!pending.empty()) {
        std::string folder = std::move(pending.back());
        pending.pop_back();
        readFolder(folder, separator, *list, pending);
    }
}

CallResult writeSome(void* /*context*/, int stream, const char* bytes, std::size_t count,
                     std::size_t* written) {
    HANDLE output = standardHandle(stream);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) {
        return platform::windowsFailure(ERROR_INVALID_HANDLE);
    }
    DWORD put = 0;
    DWORD asked = count > 0x10000000 ? 0x10000000 : static_cast<DWORD>(count);
    // A write that the batch's break cancelled (to wake the worker) is made again.
    while (!WriteFile(output, bytes, asked, &put, nullptr)) {
        DWORD error = GetLastError();
        if (error != ERROR_OPERATION_ABORTED) return platform::windowsFailure(error);
    }
    if (put == 0) return platform::windowsFailure(ERROR_WRITE_FAULT);
    *written = put;
    return {};
}

bool isTerminal(void* /*context*/, int stream) {
    DWORD mode = 0;
    return GetConsoleMode(standardHandle(stream), &mode) != 0;
}

CallResult streamKey(void* /*context*/, int stream, FolderKey* key) {
    HANDLE output = standardHandle(stream);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) {
        return platform::windowsFailure(ERROR_INVALID_HANDLE);
    }
    bool isFolder = false;
    // A pipe or the console has no identity to compare, which is no closed stream.
    return keyOf(output, key, &isFolder) == 0 ? CallResult{}
                                              : platform::windowsFailure(ERROR_NOT_SUPPORTED);
}

unsigned usableCores(void* /*context*/) {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned count = 0;
        for (; process != 0; process &= process - 1) ++count;
        return count;
    }
    SYSTEM_INFO information{};
    GetSystemInfo(&information);
    return information.dwNumberOfProcessors > 0 ? information.dwNumberOfProcessors : 1;
}

// Windows sets no small limit on the handles of a process.
std::size_t descriptorsLeft(void* /*context*/) { return 0; }

bool ownDescriptors(void* /*context*/) { return false; }

void catchBreak(void* /*context*/, void (*onBreak)()) {
    breakHandler.store(onBreak);
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(onControl, TRUE);
}

CallResult startThread(void* /*context*/, void (*body)(void*), void* argument, void** thread) {
    return startThreadOf(body, argument, thread, ENOMEM) == 0
               ? CallResult{}
               : platform::windowsFailure(ERROR_NOT_ENOUGH_MEMORY);
}

void joinThread(void* /*context*/, void* thread) { joinThreadOf(thread); }

void wakeThread(void* /*context*/, void* thread) {
    CancelSynchronousIo(
        reinterpret_cast<HANDLE>(pthread_gethandle(*static_cast<pthread_t*>(thread))));
}

// The wide command line, split by the system's rules for it, each word as UTF-8.
void arguments(void* /*context*/, int argc, char** argv, std::vector<std::string>* words) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        words->assign(argv, argv + argc);
        return;
    }
    words->clear();
    for (int i = 0; i < count; ++i) words->push_back(utf8Name(wide[i]));
    LocalFree(wide);
}

const BatchSystem WINDOWS_BATCH = {
    nullptr,        openAccess, closeAccess, readWholeFile,        walkTree,    writeSome,
    isTerminal,     streamKey,  reason,      ERROR_INVALID_HANDLE, usableCores, descriptorsLeft,
    ownDescriptors, catchBreak, startThread, joinThread,           wakeThread,  arguments};

}  // namespace

const BatchSystem& systemBatch() { return WINDOWS_BATCH; }

}  // namespace batch
