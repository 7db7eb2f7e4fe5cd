// What figures-batch needs of the system beyond the run's file services: its folders, their
// identity, the tree walk, the console, the interrupt key and the threads. posix_batch_system.cpp
// and windows_batch_system.cpp implement it.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "batch/folder_list.h"
#include "platform/file_services.h"

namespace batch {

// What makes a folder the same one under two names.
struct FolderKey {
    std::uint64_t device;
    std::uint64_t inode;
    bool operator==(const FolderKey&) const = default;
};

// A file as a folder holds it, looked at without changing it.
struct ExistingFile {
    enum class Kind : std::uint8_t { NONE, REGULAR, OTHER, UNREADABLE };
    Kind kind = Kind::NONE;  // OTHER: a device, a pipe, anything but a regular file
    int error = 0;           // UNREADABLE: the system's error number
    // REGULAR: its first bytes, and whether it holds more than those.
    unsigned char bytes[64] = {};
    int length = 0;
    bool longer = false;
};

// What a name leads to.
enum class EntryKind : std::uint8_t { NONE, REGULAR, FOLDER, OTHER };

// One worker's way into its folders: the file services of the run name their files in the
// folder entered last. stop, once set, makes an interrupted system call fail instead of being
// made again (the batch is being broken off).
class FolderAccess {
public:
    virtual ~FolderAccess() = default;
    // 0, with the folder's key, or the system's error number for a folder that is missing, is
    // no folder or cannot be opened.
    virtual int enter(const char* name, FolderKey& key) = 0;
    // The run's file services, in the folder entered.
    [[nodiscard]] virtual const platform::FileServices& files() const = 0;
    // After the picture was refused: false when the folder itself cannot be entered (its
    // files cannot be reached at all), as opposed to an unreadable test.dat.
    virtual bool searchable() = 0;
    virtual void leave() = 0;
    // What creating the file name in the folder entered would fail with, as the run's file
    // services would report it, or 0; found without creating the file or opening it for
    // writing. device: the name leads to a character device.
    virtual int creationCode(const char* name, bool& device) = 0;
    // The file name in the folder entered, read but not changed.
    virtual void readExisting(const char* name, ExistingFile& file) = 0;
    // What the name in the folder entered leads to, links followed as the run's opening
    // follows them.
    virtual EntryKind entryKind(const char* name) = 0;
};
std::unique_ptr<FolderAccess> newFolderAccess(const volatile std::sig_atomic_t* stop);

// The error of a folder that cannot be entered because it cannot be searched.
int accessDeniedError();

// The system's words for an error number, in the buffer or in static storage.
const char* systemReason(int error, char* buffer, std::size_t size);

// Reads the whole file ("-": standard input) as bytes; 0 or the system's error number.
int readWholeFile(const char* name, std::string& into);

// Adds every folder under root (root included) that holds an entry named test.dat, without
// following links to folders; a folder that cannot be read is added with its error.
void walkTree(const std::string& root, FolderList& list);

// The cores the process may run on.
unsigned usableCores();

// Standard output (1) or error (2).
bool isTerminal(int stream);
void writeAll(int stream, const char* bytes, std::size_t count);

// From now on the interrupt key (and on POSIX SIGTERM) runs onBreak, which must be safe in a
// signal handler; the process goes on.
void catchBreak(void (*onBreak)());

// Makes a blocking system call of the thread return at once, once the batch is broken off.
void wakeThread(std::thread& thread);

}  // namespace batch
