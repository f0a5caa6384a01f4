// What both terminal back ends share around them: the Ctrl-Break flag that
// their signal handlers set, and applying or restoring the terminal modes.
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
