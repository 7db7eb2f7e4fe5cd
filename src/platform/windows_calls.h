// The Windows calls that the run's file services and the companions' table both make, written
// once: each gives back the Windows error, 0 when done.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace platform {

// One read request: 0 with the bytes read, none at the end of the data (a pipe whose writer has
// gone has simply ended), or the error.
inline DWORD readFromHandle(HANDLE handle, void* into, DWORD capacity, DWORD* got) {
    *got = 0;
    if (ReadFile(handle, into, capacity, got, nullptr)) return 0;
    DWORD error = GetLastError();
    if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) return error;
    *got = 0;
    return 0;
}

// One write request: 0 with the bytes taken, or the error.
inline DWORD writeToHandle(HANDLE handle, const void* from, DWORD count, DWORD* put) {
    *put = 0;
    return WriteFile(handle, from, count, put, nullptr) ? 0 : GetLastError();
}

}  // namespace platform
