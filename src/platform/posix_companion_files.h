// The companions' table over POSIX descriptors: what figures-batch's walk of a tree shares with
// it.
#pragma once

#include <fcntl.h>

namespace platform {

// A folder is opened only to name files in it: search permission is what entering it takes,
// as for a process that changes into it.
#ifdef O_PATH
constexpr int FOLDER_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Opens the path relative to the folder at, however long: a path longer than one call takes is
// opened a piece at a time, each piece in the folder the one before it led to, with no more than
// two descriptors open at once. A descriptor, or -1 with errno.
int openInPieces(int at, const char* path, int flags);

}  // namespace platform
