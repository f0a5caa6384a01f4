// The Windows build's start-up points.
#include "startup_windows.h"

#include <windows.h>

#include <cstdio>

#include "adapter_list.h"
#include "jtag_cables.h"
#include "startup_platform.h"
#include "zel_os.h"

ConsoleBufferSize consoleBufferSize = {80, 50};

namespace {

constexpr u16 kColumns = 80;
constexpr u16 kRows = 50;
constexpr u16 kExitRows = 300;
constexpr u32 kAwayModeRequest = ES_CONTINUOUS | ES_AWAYMODE_REQUIRED | ES_SYSTEM_REQUIRED;
constexpr u32 kSystemRequest = ES_CONTINUOUS | ES_SYSTEM_REQUIRED;

WindowsStartupCalls systemCalls;
WindowsStartupCalls *currentCalls = &systemCalls;

void SetConsoleSize() {
    consoleBufferSize = {kColumns, kRows};
    currentCalls->SetScreenBufferSize(consoleBufferSize);
}

} // namespace

void WindowsStartupCalls::SetScreenBufferSize(ConsoleBufferSize size) {
    SetConsoleScreenBufferSize(GetStdHandle(STD_OUTPUT_HANDLE),
                               COORD{static_cast<SHORT>(size.columns), static_cast<SHORT>(size.rows)});
}

void WindowsStartupCalls::RunModeCon(u16 lines, u16 columns) {
    // The program from the system folder by its full path, its arguments
    // formatted from numbers: nothing of the user's reaches the command line.
    char folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(folder, sizeof(folder));
    if (length == 0 || length >= sizeof(folder)) return;
    char program[MAX_PATH + 16];
    std::snprintf(program, sizeof(program), "%s\\mode.com", folder);
    char arguments[64];
    std::snprintf(arguments, sizeof(arguments), "mode con lines=%u cols=%u", lines, columns);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program, arguments, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

u32 WindowsStartupCalls::SetExecutionState(u32 flags) { return SetThreadExecutionState(flags); }

WindowsStartupCalls *SetWindowsStartupCalls(WindowsStartupCalls *calls) {
    WindowsStartupCalls *before = currentCalls;
    currentCalls = calls ? calls : &systemCalls;
    return before;
}

JtagStartupSteps &CurrentJtagStartupSteps() {
    // The scan's result is not looked at: a cable library that fails has
    // printed why, and the agent goes on without boards.
    static JtagStartupSteps steps{[] { InitJTAGDevices(); },
                                  [](AdapterList *list) {
                                      if (list) list->ShowJTAGDevices();
                                  }};
    return steps;
}

void RequestSystemAwake() {
    // Without away mode where the system has none; a second refusal is let be.
    if (currentCalls->SetExecutionState(kAwayModeRequest) == 0) currentCalls->SetExecutionState(kSystemRequest);
}

namespace startup_platform {

bool SerialTakesDevicePath() { return false; }
bool RefusesOverlongText() { return true; }
bool PrintsStartStatus() { return true; }

void AfterOsStart() {
    SetConsoleSize();
    currentCalls->RunModeCon(kRows, kColumns);
    ZelCheckSecurity();
}

void AfterBanner() {
    if (CurrentJtagStartupSteps().scanCables) CurrentJtagStartupSteps().scanCables();
}

bool SerialAlways() { return true; }

void AfterChannels() {
    if (CurrentJtagStartupSteps().listDevices) CurrentJtagStartupSteps().listDevices(adapterList);
    RequestSystemAwake();
}

std::array<int, 4> ExpectedDriverVersion() { return {1, 4, 0, 11}; }

void AtExit() { currentCalls->RunModeCon(kExitRows, kColumns); }

int StartFailureExitCode() { return 1; }

void AfterClear() { SetConsoleSize(); }

} // namespace startup_platform
