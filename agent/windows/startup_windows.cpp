// The Windows build's start-up points.
#include "startup_windows.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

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

void WindowsStartupCalls::SizeConsole(u16 lines, u16 columns) {
    // What "mode con lines=R cols=C" does, by the console calls themselves:
    // the window shrinks first so the buffer may shrink under it, then the
    // buffer takes the size and the window as much of it as the screen holds.
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info)) return;
    const COORD largest = GetLargestConsoleWindowSize(out);
    SMALL_RECT smallest = {0, 0, 0, 0};
    SetConsoleWindowInfo(out, TRUE, &smallest);
    SetConsoleScreenBufferSize(out, COORD{static_cast<SHORT>(columns), static_cast<SHORT>(lines)});
    const SHORT width = largest.X > 0 && largest.X < static_cast<SHORT>(columns) ? largest.X : static_cast<SHORT>(columns);
    const SHORT height = largest.Y > 0 && largest.Y < static_cast<SHORT>(lines) ? largest.Y : static_cast<SHORT>(lines);
    SMALL_RECT window = {0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
    SetConsoleWindowInfo(out, TRUE, &window);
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
    currentCalls->SizeConsole(kRows, kColumns);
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

void AtExit() { currentCalls->SizeConsole(kExitRows, kColumns); }

int StartFailureExitCode() { return 1; }

void AfterClear() { SetConsoleSize(); }

bool QuietOption(const char *argument) { return _strnicmp(argument, "/ZRF", 4) == 0; }

const char *OptionsUsage() { return "/TCP[:<address>] /PORT:<1-65535> /ADAPTER:<n>[:<text>] /SERIAL:<1-255> /ZRF"; }

} // namespace startup_platform
