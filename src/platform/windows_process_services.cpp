// Console, process end and user break over Windows.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/break_slot.h"
#include "platform/program_codes.h"
#include "platform/system_services.h"

namespace platform {
namespace {

BreakSlot slot;

// A standard handle that the caller left closed is none at all: nothing of the program's can
// take its place, so it stays as it is.
unsigned prepare(void* /*context*/) {
    // A failing device fails the call at once instead of asking the user what to do.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    unsigned closed = 0;
    for (int stream = 0; stream < 3; ++stream) {
        HANDLE handle = GetStdHandle(standard[stream]);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) closed |= closedStream(stream);
    }
    return closed;
}

void writeConsole(void* /*context*/, const char* bytes, int count) {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
    while (count > 0) {
        DWORD put = 0;
        if (!WriteFile(output, bytes, static_cast<DWORD>(count), &put, nullptr) || put == 0) return;
        bytes += put;
        count -= static_cast<int>(put);
    }
}

void endProcess(void* /*context*/, int status) { ExitProcess(static_cast<UINT>(status)); }

BOOL WINAPI onControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    slot.run();
    ExitProcess(USER_BREAK_STATUS);
}

void catchUserBreak(void* /*context*/, void (*onBreak)(void*), void* onBreakContext) {
    slot.set(onBreak, onBreakContext);
    // A parent may have started the program with Ctrl-C ignored (a new process group).
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(onControl, TRUE);
}

const ProcessServices WINDOWS_PROCESS_SERVICES = {nullptr, prepare, writeConsole, endProcess,
                                                  catchUserBreak};

}  // namespace

BreakSlot& breakSlot() { return slot; }

const ProcessServices& systemProcessServices() { return WINDOWS_PROCESS_SERVICES; }

}  // namespace platform
