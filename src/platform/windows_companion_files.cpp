// The companions' table over Windows handles, its calls made as the run's file services make
// theirs (platform/windows_calls.h): names are UTF-8, every call a wide one, and a folder is
// entered by its name, joined to the names in it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/companion_files.h"
#include "platform/process_services.h"
#include "platform/program_codes.h"
#include "platform/windows_calls.h"
#include "platform/windows_error_codes.h"
#include "platform/windows_file_services.h"
#include "platform/windows_verbatim_paths.h"
#include "platform/windows_wide_names.h"

namespace platform {
namespace {

// One table's record: the run's files over the folder entered, the same with the picture from
// standard input, and the standard streams the caller left closed.
struct WindowsCompanion {
    WindowsFiles files;
    FileServices runFiles{};
    FileServices inputFiles{};
    unsigned closed = 0;
    // The host's files that the probe refuses as in use, as the host refuses them to the run.
    FileKey kept[2] = {};
    int keptCount = 0;
    // The folder entered, which a missing name would be made in.
    FileKey folderKey{};
    bool folderKnown = false;
};

WindowsCompanion& recordOf(void* context) { return *static_cast<WindowsCompanion*>(context); }

HANDLE native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// The longest name given to a wide call, in UTF-16 units.
constexpr int WIDE_CAPACITY = 32768;

// A UTF-8 name as UTF-16: 0, or the error for bytes that are no UTF-8 or a name too long.
DWORD wideName(const std::string& name, std::wstring& wide) {
    wide.resize(name.size() + 1);
    int count = wideFromUtf8(name.c_str(), wide.data(), static_cast<int>(wide.size()));
    if (count < 0) return ERROR_INVALID_NAME;
    if (count >= WIDE_CAPACITY) return ERROR_FILENAME_EXCED_RANGE;
    wide.resize(static_cast<std::size_t>(count));
    return 0;
}

// The name in the folder entered.
std::string inFolder(const WindowsCompanion& record, const char* name) {
    return std::string(record.files.folder, static_cast<std::size_t>(record.files.folderLength)) +
           name;
}

// Opens the path with the access and sharing asked, the existing file only: 0, or the error.
DWORD openPath(const std::string& path, DWORD access, DWORD share, DWORD flags, HANDLE* opened) {
    std::wstring wide;
    if (DWORD error = wideName(path, wide); error != 0) return error;
    *opened = CreateFileW(wide.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
    return *opened == INVALID_HANDLE_VALUE ? GetLastError() : 0;
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What the handle leads to. A console, a device or a pipe has no number to tell; a file's is
// asked for as 128 bits first, which Wine also answers for a redirected standard input (with the
// volume as 0, unknown), and a system without that answers the older 64-bit form.
DWORD statusOfHandle(HANDLE handle, FileStatus* status) {
    *status = FileStatus{};
    DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return GetLastError();
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        status->kind = type == FILE_TYPE_CHAR ? FileKind::DEVICE : FileKind::OTHER;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    bool haveInformation = GetFileInformationByHandle(handle, &information) != 0;
    DWORD error = haveInformation ? 0 : GetLastError();
    status->kind = haveInformation && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                       ? FileKind::FOLDER
                       : FileKind::REGULAR;
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) != 0) {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        std::memcpy(&low, id.FileId.Identifier, sizeof low);
        std::memcpy(&high, id.FileId.Identifier + sizeof low, sizeof high);
        status->key = {id.VolumeSerialNumber, low ^ (high * 0x9E3779B97F4A7C15ULL)};
        status->identified = true;
        status->deviceKnown = id.VolumeSerialNumber != 0;
        return 0;
    }
    if (!haveInformation) return error;
    status->key = {information.dwVolumeSerialNumber,
                   (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
    status->identified = true;
    status->deviceKnown = true;
    return 0;
}

// What the path leads to, opened for no access at all, which reaches a file that another
// handle holds, and a folder (with backup semantics): 0, or the error.
DWORD statusOfPath(const std::string& path, FileStatus* status) {
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (DWORD error = openPath(path, 0, SHARE_ALL, FILE_FLAG_BACKUP_SEMANTICS, &opened);
        error != 0) {
        return error;
    }
    DWORD error = statusOfHandle(opened, status);
    CloseHandle(opened);
    return error;
}

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
}

void closedAtStart(void* context, unsigned closed) {
    WindowsCompanion& record = recordOf(context);
    record.closed = closed;
    record.files.inputClosed = (closed & closedStream(0)) != 0;
}

void leave(void* context) {
    recordOf(context).files.folderLength = 0;
    recordOf(context).folderKnown = false;
}

// The folder is named to the system as it is given (platform/windows_verbatim_paths.h), and so
// are the names in it: "a." is no other name of "a", and CON is a folder like any other.
CallResult enter(void* context, const char* name, FileStatus* folder) {
    WindowsFiles& files = recordOf(context).files;
    files.folderLength = 0;
    std::string path = verbatimName(name);
    std::size_t length = path.size();
    if (length + 2 > sizeof files.folder) return windowsFailure(ERROR_FILENAME_EXCED_RANGE);
    if (DWORD error = statusOfPath(path, folder); error != 0) return windowsFailure(error);
    if (folder->kind != FileKind::FOLDER) return windowsFailure(ERROR_DIRECTORY);
    WindowsCompanion& record = recordOf(context);
    record.folderKey = folder->key;
    record.folderKnown = folder->identified;
    std::memcpy(files.folder, path.data(), length);
    char last = length > 0 ? path[length - 1] : '\0';
    if (last != '\\' && last != '/' && last != ':') files.folder[length++] = '\\';
    files.folderLength = static_cast<int>(length);
    return {};
}

// Windows has no right to search a folder apart from the rights to its files.
CallResult searchable(void* /*context*/) { return {}; }

const FileServices* runFiles(void* context) { return &recordOf(context).runFiles; }

const FileServices* inputFiles(void* context) { return &recordOf(context).inputFiles; }

CallResult status(void* context, const char* name, FileStatus* found) {
    DWORD error = statusOfPath(inFolder(recordOf(context), name), found);
    if (isMissing(error)) {
        *found = FileStatus{};
        return {};
    }
    return error == 0 ? CallResult{} : windowsFailure(error);
}

CallResult handleStatus(void* /*context*/, Handle handle, FileStatus* found) {
    DWORD error = statusOfHandle(native(handle), found);
    return error == 0 ? CallResult{} : windowsFailure(error);
}

CallResult standardHandle(void* context, int stream, Handle* handle) {
    if ((recordOf(context).closed & closedStream(stream)) != 0) {
        return windowsFailure(ERROR_INVALID_HANDLE);
    }
    const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE found = GetStdHandle(standard[stream]);
    if (!usable(found)) return windowsFailure(ERROR_INVALID_HANDLE);
    *handle = reinterpret_cast<Handle>(found);
    return {};
}

CallResult openReading(void* context, const char* name, Handle* handle) {
    HANDLE opened = INVALID_HANDLE_VALUE;
    // A folder cannot be opened this way: it is refused with access denied, as the run wants.
    if (DWORD error = openPath(inFolder(recordOf(context), name), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL, &opened);
        error != 0) {
        return windowsFailure(error);
    }
    *handle = reinterpret_cast<Handle>(opened);
    return {};
}

CallResult openWriting(void* context, const char* name, Handle* handle) {
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (DWORD error = openPath(inFolder(recordOf(context), name), GENERIC_WRITE, 0,
                               FILE_ATTRIBUTE_NORMAL, &opened);
        error != 0) {
        return windowsFailure(error);
    }
    *handle = reinterpret_cast<Handle>(opened);
    return {};
}

// One request is at most 1 MB: a console takes no more at once.
DWORD requestSize(std::size_t count) {
    return static_cast<DWORD>(count < (std::size_t{1} << 20) ? count : std::size_t{1} << 20);
}

CallResult read(void* /*context*/, Handle handle, void* into, std::size_t capacity,
                std::size_t* count) {
    DWORD got = 0;
    if (DWORD error = readFromHandle(native(handle), into, requestSize(capacity), &got);
        error != 0) {
        return windowsFailure(error);
    }
    *count = got;
    return {};
}

CallResult write(void* /*context*/, Handle handle, const void* from, std::size_t count,
                 std::size_t* written) {
    DWORD put = 0;
    DWORD error = 0;
    // A write cancelled to wake its thread (figures-batch breaking off) is made again.
    do {
        error = writeToHandle(native(handle), from, requestSize(count), &put);
    } while (error == ERROR_OPERATION_ABORTED);
    if (error == 0 && put == 0 && count > 0) error = ERROR_WRITE_FAULT;
    if (error != 0) return windowsFailure(error);
    *written = put;
    return {};
}

CallResult close(void* /*context*/, Handle handle) {
    return CloseHandle(native(handle)) ? CallResult{} : windowsFailure(GetLastError());
}

CallResult readStart(void* context, const char* name, FileStart* start) {
    *start = FileStart{};
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (DWORD error = openPath(inFolder(recordOf(context), name), GENERIC_READ, SHARE_ALL,
                               FILE_ATTRIBUTE_NORMAL, &opened);
        error != 0) {
        return error == ERROR_FILE_NOT_FOUND ? CallResult{} : windowsFailure(error);
    }
    if (GetFileType(opened) != FILE_TYPE_DISK) {
        start->kind = FileKind::OTHER;
        CloseHandle(opened);
        return {};
    }
    start->kind = FileKind::REGULAR;
    unsigned char block[sizeof start->bytes + 1];
    DWORD have = 0;
    DWORD error = 0;
    while (have < sizeof block && error == 0) {
        DWORD got = 0;
        error = readFromHandle(opened, block + have, static_cast<DWORD>(sizeof block - have), &got);
        if (got == 0) break;
        have += got;
    }
    CloseHandle(opened);
    if (error != 0) return windowsFailure(error);
    start->longer = have > sizeof start->bytes;
    start->length = static_cast<int>(start->longer ? sizeof start->bytes : have);
    std::memcpy(start->bytes, block, static_cast<std::size_t>(start->length));
    return {};
}

// The folder the names are taken in, for the calls that want one: the folder entered, or the
// current one.
std::string folderPath(const WindowsCompanion& record) {
    return record.files.folderLength > 0
               ? std::string(record.files.folder,
                             static_cast<std::size_t>(record.files.folderLength))
               : std::string(".");
}

// Whether the system's access check gives this process's user the access to the file or folder
// at the path: 0 with the answer, or the error that kept it from asking.
DWORD accessAllowed(const std::wstring& path, DWORD access, bool* allowed) {
    *allowed = false;
    const SECURITY_INFORMATION parts =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    (void)GetFileSecurityW(path.c_str(), parts, nullptr, 0, &size);
    if (size == 0) return GetLastError();
    std::string security(size, '\0');
    if (!GetFileSecurityW(path.c_str(), parts, security.data(), size, &size)) return GetLastError();
    HANDLE process = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &process)) {
        return GetLastError();
    }
    HANDLE token = nullptr;
    BOOL duplicated = DuplicateToken(process, SecurityImpersonation, &token);
    DWORD error = duplicated ? 0 : GetLastError();
    CloseHandle(process);
    if (!duplicated) return error;
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                               FILE_ALL_ACCESS};
    MapGenericMask(&access, &mapping);
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL passed = FALSE;
    if (!AccessCheck(security.data(), token, access, &mapping, &privileges, &privilegesSize,
                     &granted, &passed)) {
        error = GetLastError();
    }
    CloseHandle(token);
    *allowed = error == 0 && passed;
    return error;
}

// The result line fits without asking where the room left to the user is far beyond it.
constexpr ULONGLONG ROOM_FOR_SURE = 1ULL << 20;

bool roomForSure(const std::string& folder) {
    std::wstring wide;
    ULARGE_INTEGER available{};
    return wideName(folder, wide) == 0 &&
           GetDiskFreeSpaceExW(wide.c_str(), &available, nullptr, nullptr) &&
           available.QuadPart >= ROOM_FOR_SURE;
}

// A new file in the folder. Windows makes no unnamed file, and one made with a name, even to be
// removed at its closing, changes the folder: the system's access check is asked instead, and
// where it refuses, a privileged user might pass all the same.
CallResult probeNewFile(const WindowsCompanion& record, CreationProbe* probe) {
    std::string folder = folderPath(record);
    std::wstring wide;
    if (DWORD error = wideName(folder, wide); error != 0) return windowsFailure(error);
    bool allowed = false;
    if (accessAllowed(wide, FILE_ADD_FILE, &allowed) != 0 || !allowed) {
        probe->untold = Untold::ACCESS_CHECK;
        return {};
    }
    HANDLE opened = INVALID_HANDLE_VALUE;
    DWORD flags = 0;
    if (openPath(folder, 0, SHARE_ALL, FILE_FLAG_BACKUP_SEMANTICS, &opened) == 0) {
        if (!GetVolumeInformationByHandleW(opened, nullptr, 0, nullptr, nullptr, &flags, nullptr,
                                           0)) {
            flags = 0;
        }
        CloseHandle(opened);
    }
    if ((flags & FILE_READ_ONLY_VOLUME) != 0) return windowsFailure(ERROR_WRITE_PROTECT);
    if (!roomForSure(folder)) probe->untold = Untold::FULL;
    return {};
}

// The run's creation refuses a folder, a read-only file (access denied) and the picture it holds
// open (a sharing violation, which an opening for writing meets too).
CallResult probeCreation(void* context, const char* name, CreationProbe* probe) {
    const WindowsCompanion& record = recordOf(context);
    *probe = CreationProbe{};
    std::string path = inFolder(record, name);
    std::wstring wide;
    if (DWORD error = wideName(path, wide); error != 0) return windowsFailure(error);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return probeNewFile(record, probe);
        if (error == ERROR_PATH_NOT_FOUND) return windowsFailure(error);
        // No attributes to give: no file on a disk, which is never opened here.
        probe->untold = Untold::NO_DISK_FILE;
        return {};
    }
    bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !link) {
        return windowsFailure(ERROR_ACCESS_DENIED);
    }
    // What a link leads to, or which file a kept one is, asking no access.
    FileStatus found;
    found.kind = FileKind::REGULAR;
    if (link || record.keptCount > 0) {
        if (DWORD looked = statusOfPath(path, &found); looked != 0) {
            probe->untold = isMissing(looked) ? Untold::LINK : Untold::NO_DISK_FILE;
            return {};
        }
    }
    for (int i = 0; i < record.keptCount; ++i) {
        if (found.identified && found.key == record.kept[i]) {
            return windowsFailure(ERROR_SHARING_VIOLATION);
        }
    }
    probe->kind = found.kind;
    if (found.kind == FileKind::FOLDER) return windowsFailure(ERROR_ACCESS_DENIED);
    if (found.kind != FileKind::REGULAR) {
        probe->untold = Untold::NO_DISK_FILE;
        return {};
    }
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (DWORD refused =
            openPath(path, GENERIC_WRITE, FILE_SHARE_READ, FILE_ATTRIBUTE_NORMAL, &opened);
        refused != 0) {
        return windowsFailure(refused);
    }
    CloseHandle(opened);
    if ((attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
        probe->untold = Untold::HIDDEN_FILE;
    } else if (!roomForSure(folderPath(record))) {
        probe->freesBlocks = true;
        probe->untold = Untold::FULL;
    }
    return {};
}

// Windows has no unnamed file to try the writes on: they are taken.
CallResult probeWrite(void* /*context*/, CreationProbe* /*probe*/, const void* /*from*/,
                      std::size_t count, std::size_t* written) {
    *written = count;
    return {};
}

CallResult probeEnd(void* /*context*/, CreationProbe* /*probe*/) { return {}; }

CallResult identity(void* context, const char* name, FileIdentity* found) {
    const WindowsCompanion& record = recordOf(context);
    *found = FileIdentity{};
    std::string path = inFolder(record, name);
    std::wstring wide;
    if (wideName(path, wide) != 0 || !record.folderKnown) return {};
    // A name with no attributes to give is no file on a disk, which is never opened here. A link
    // is not followed to its place: the folder entered stands for it.
    FileStatus status;
    if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (statusOfPath(path, &status) != 0 || !status.identified) return {};
        found->kind = status.kind;
        found->key = status.key;
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return {};
    }
    found->known = true;
    found->folder = record.folderKey;
    found->name = nameHash(name);
    return {};
}

// The system's words, without the full stop and line end they come with.
const char* errorWords(void* /*context*/, int error, char* buffer, std::size_t size) {
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error), 0, buffer, static_cast<DWORD>(size), nullptr);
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

// The picture from standard input, which stays open.
int openStandardInput(void* context, const char* /*name*/, Handle* handle, bool* permanent) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (static_cast<WindowsFiles*>(context)->inputClosed || !usable(input)) {
        return windowsErrorCode(ERROR_INVALID_HANDLE);
    }
    *handle = reinterpret_cast<Handle>(input);
    *permanent = true;
    return 0;
}

}  // namespace

CallResult openCompanionFiles(const CompanionStart& start, CompanionFiles* files,
                              bool* keptByFiles) {
    auto* record = new (std::nothrow) WindowsCompanion;
    if (record == nullptr) return windowsFailure(ERROR_NOT_ENOUGH_MEMORY);
    record->keptCount = start.keptCount < 2 ? start.keptCount : 2;
    for (int i = 0; i < record->keptCount; ++i) record->kept[i] = start.kept[i];
    record->runFiles = windowsFileServices(record->files);
    record->inputFiles = record->runFiles;
    record->inputFiles.openExisting = openStandardInput;
    *files = {record,     closedAtStart, enter,        leave,          searchable,    runFiles,
              inputFiles, status,        handleStatus, standardHandle, openReading,   openWriting,
              read,       write,         close,        readStart,      probeCreation, probeWrite,
              probeEnd,   identity,      errorWords};
    // The run's files on Windows do not look at a name before creating it.
    if (keptByFiles != nullptr) *keptByFiles = false;
    return {};
}

void closeCompanionFiles(CompanionFiles* files) {
    delete static_cast<WindowsCompanion*>(files->context);
    files->context = nullptr;
}

}  // namespace platform
