// The Windows build's start-up points: the console's 80 by 50 screen buffer
// and window sizes, the power request that keeps the machine awake, the
// driver version 1.4.0.11, a non-zero exit code when the OS layer stays
// shut, and the USB-JTAG scan and listing. The system calls go through
// WindowsStartupCalls, which tests replace.
#ifndef AGENT_WINDOWS_STARTUP_WINDOWS_H
#define AGENT_WINDOWS_STARTUP_WINDOWS_H

#include <string>

#include "zel_types.h"

class AdapterList;

// The console buffer size start-up and CLS set (columns, rows).
struct ConsoleBufferSize {
    u16 columns;
    u16 rows;
};
extern ConsoleBufferSize consoleBufferSize;

class WindowsStartupCalls {
public:
    virtual ~WindowsStartupCalls() = default;
    // The standard output's screen buffer size; result not used.
    virtual void SetScreenBufferSize(ConsoleBufferSize size);
    // The console's buffer and window at R lines by C columns, as "mode
    // con lines=R cols=C" sets them, through the console calls; result not
    // used.
    virtual void SizeConsole(u16 lines, u16 columns);
    // SetThreadExecutionState: the previous state, 0 when refused.
    virtual u32 SetExecutionState(u32 flags);
};
// The calls in use (the system's unless a test installed others); null
// puts the system's back. Answers the ones before.
WindowsStartupCalls *SetWindowsStartupCalls(WindowsStartupCalls *calls);

// The USB-JTAG steps of start-up: the cable scan after the banner and the
// listing of the chain devices after the channels (the cable table's scan
// and the device list's JTAG listing unless a test put others in; a null
// step is skipped).
struct JtagStartupSteps {
    void (*scanCables)() = nullptr;
    void (*listDevices)(AdapterList *list) = nullptr;
};
JtagStartupSteps &CurrentJtagStartupSteps();

// The power request: the machine stays awake while the process lives, in
// away mode too where that is supported.
void RequestSystemAwake();

#endif
