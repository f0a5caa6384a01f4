// What the terminal back ends share around them: the Ctrl-Break flag that
// their signal handlers set, the handling by plain signal handlers that the
// FreeBSD and Windows back ends use, and applying or restoring the terminal
// modes.
#include <csignal>

#include "library_state.h"

volatile u8 Global_CtrlBreakPressed;

u8 OrvuWasCtrlBreakPressed(void)
{
    return Global_CtrlBreakPressed;
}

void OrvuResetCtrlBreak(void)
{
    Global_CtrlBreakPressed = 0;
}

void orvu::InstallSignalBreakHandler(const int *signals, std::size_t count)
{
    for (std::size_t i = 0; i < count; i++)
        std::signal(signals[i], OrvuControlBreakHandler);
}

void orvu::EnableSignalBreakHandling(const int *signals, std::size_t count, u8 enable)
{
    if (enable) {
        InstallSignalBreakHandler(signals, count);
        Global_CtrlBreakPressed = 0;
        return;
    }
    for (std::size_t i = 0; i < count; i++)
        std::signal(signals[i], SIG_DFL);
}

void orvu::SignalBreak(const int *signals, std::size_t count)
{
    // Installed again for the next break, whatever the system's signal
    // semantics; then the flag the main flow polls.
    InstallSignalBreakHandler(signals, count);
    Global_CtrlBreakPressed = 1;
}

void _OrvuSetTerminalModesNonBlocking(void)
{
    const ORVU_TERMINAL &terminal = orvu::Terminal();
    if (terminal.SetRawModes)
        terminal.SetRawModes(terminal.Context, Global_InitializeGraphics);
}

void _OrvuRestoreTerminalModes(void)
{
    orvu::FlushOutput();
    const ORVU_TERMINAL &terminal = orvu::Terminal();
    if (terminal.RestoreModes)
        terminal.RestoreModes(terminal.Context);
}
