// figures-batch's system services over Windows: each worker's companions' files, which enter a
// folder by its name and open the run's files by the folder's name joined to theirs with the
// program's own Windows file services; the walk of a tree, the interrupt key and the threads.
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
#include "platform/break_slot.h"
#include "platform/companion_files.h"
#include "platform/windows_error_codes.h"
#include "platform/windows_verbatim_paths.h"
#include "platform/windows_wide_names.h"
#include "run/program_run.h"

namespace batch {
namespace {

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

// Reads one folder: adds it when it holds test.dat, or with its error when it cannot be read,
// and gives the folders in it to walk. No handle stays open and no call nests, however deep
// the tree.
void readFolder(const std::string& path, char separator, FolderList& list,
                std::vector<std::string>& pending) {
    std::wstring pattern;
    if (!wideName(platform::verbatimName(path + separator + "*").c_str(), pattern)) {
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
        std::string named = utf8Name(name);
        if (_stricmp(named.c_str(), program::PICTURE_NAME) == 0) holdsPicture = true;
        // A link to a folder (a junction, a symbolic link) is not followed.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            pending.push_back(prefix + named);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    if (holdsPicture) list.add(path);
}

BOOL WINAPI onControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    platform::breakSlot().run();
    return TRUE;
}

CallResult openAccess(void* /*context*/, const std::atomic<bool>* stop, const FileKey* kept,
                      int keptCount, platform::CompanionFiles* access, bool* keptByFiles) {
    return platform::openCompanionFiles({stop, kept, keptCount}, access, keptByFiles);
}

void closeAccess(void* /*context*/, platform::CompanionFiles* access) {
    platform::closeCompanionFiles(access);
}

void walkTree(void* /*context*/, const char* root, FolderList* list) {
    std::wstring wide;
    DWORD attributes = wideName(platform::verbatimName(root).c_str(), wide)
                           ? GetFileAttributesW(wide.c_str())
                           : INVALID_FILE_ATTRIBUTES;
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

bool isTerminal(void* /*context*/, int stream) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE),
                          &mode) != 0;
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

void catchBreak(void* /*context*/, void (*onBreak)(void*), void* breakContext) {
    platform::breakSlot().set(onBreak, breakContext);
    // Let go, the key goes on reaching the handler, which now runs nothing.
    if (onBreak == nullptr) return;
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
    nullptr,        openAccess, closeAccess, walkTree,   isTerminal, usableCores, descriptorsLeft,
    ownDescriptors, catchBreak, startThread, joinThread, wakeThread, arguments};

}  // namespace

const BatchSystem& systemBatch() { return WINDOWS_BATCH; }

}  // namespace batch
