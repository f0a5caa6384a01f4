// Test program for the Windows build of the console library, run under wine
// in a tmux pane by the console's pane test: a message box (Enter closes
// it), then a menu (Q chooses its last item), then "probe done".
#include <stdio.h>

#include "orvu.h"

int main()
{
    if (OrvuInitializeLibraryEx(1, 1) != 0)
        return 2;
    OrvuMessageBox("Drawn by the console library", ORVU_MB_OK, ORVU_MB_COLOR_SCHEME);
    static const MenuItem kMenu[] = {{'O', "Open the adapter", "Opens it"},
                                     {'Q', "Quit the probe", "Leaves"},
                                     {0, "End", nullptr}};
    SelectionScreen screen;
    u8 item = 0;
    OrvuCreateMenuScreen(&screen, "[ Probe menu ]", kMenu, &item, 1);
    OrvuClearScreen();
    OrvuSetCursorPosition(1, 0);
    OrvuPrintText("probe done %u", (unsigned)item);
    OrvuSetCursorPosition(2, 0);
    KeyStroke key;
    _OrvuWaitForKeyPress(&key);
    OrvuExitLibrary(0);
    return 0;
}
