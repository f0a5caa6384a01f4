// Test program for the FreeBSD build of the console UI library, run on a
// pseudo-terminal (tmux or a Python pty) by the console tests. It installs the
// FreeBSD stand-in when ZKT_SIMULATION is set, then plays one scenario:
//
//   screen         full screen: cut text, box corners, statuses, a repaint
//   keys COUNT     line mode: prints "key CODE FLAG" for each key read
//   break          line mode: reports the Ctrl-Break flag for SIGINT (typed),
//                  SIGTRAP and SIGABRT, then the default actions put back
//   modes          the raw terminal settings of both modes and after exit
//   clear          line mode: "before", a clear, "after"
//   notty          the answers when standard output is not a terminal
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "orvu.h"
#include "orvu_freebsd.h"
#include "sim/freebsd/freebsd_standin.h"

namespace {

void Say(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Reports go straight to standard output with "\r\n", which reads the same
// whether or not the terminal translates line ends.
void Say(const char *format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    fputs(line, stdout);
    fputs("\r\n", stdout);
    fflush(stdout);
}

int Screen()
{
    if (OrvuInitializeLibraryEx(0, 1) != 0)
        return 2;
    u8 row = 0, column = 0;
    OrvuSetCursorPosition(2, 75);
    OrvuPrintText("ABCDEFGHIJ");
    OrvuGetCursorPosition(&row, &column);
    const u32 cut_column = column;

    OrvuSetCursorPosition(3, 0);
    OrvuPrintText("%c%c%c", 201, 205, 187);
    OrvuSetCursorPosition(4, 0);
    OrvuPrintText("%c %c", 186, 190);
    OrvuSetCursorPosition(5, 10);
    OrvuPrintText("%%");

    const std::string long300 = std::string(40, 'L') + std::string(260, 'x');
    OrvuSetCursorPosition(6, 0);
    OrvuPrintText("%s", long300.c_str());
    OrvuGetCursorPosition(&row, &column);
    const u32 column300 = column;
    OrvuSetCursorPosition(7, 0);
    OrvuPrintText("%s", std::string(256, 'y').c_str());
    OrvuGetCursorPosition(&row, &column);
    const u32 column256 = column;

    const STATUS_CODE out_column = OrvuSetCursorPosition(0, 80);
    const STATUS_CODE last_cell = OrvuSetCursorPosition(24, 79);
    const STATUS_CODE out_row = OrvuSetCursorPosition(25, 0);
    const STATUS_CODE bright_background = OrvuSetBackgroundColor(8);
    const STATUS_CODE no_colour = OrvuSetForegroundColor(16);

    // Everything drawn so far is saved, wiped and painted back.
    static ScreenImage saved;
    OrvuSaveScreen(&saved);
    OrvuClearScreen();
    const STATUS_CODE repaint = OrvuRestoreScreen(&saved);
    const STATUS_CODE null_repaint = OrvuRestoreScreen(nullptr);

    OrvuSetCursorPosition(12, 0);
    OrvuPrintText("cut=%u long300=%u long256=%u", cut_column, column300, column256);
    OrvuSetCursorPosition(13, 0);
    OrvuPrintText("out=%08X last=%08X row=%08X", out_column, last_cell, out_row);
    OrvuSetCursorPosition(14, 0);
    OrvuPrintText("bg8=%08X fg16=%08X repaint=%u null=%u", bright_background, no_colour, repaint, null_repaint);
    OrvuSetCursorPosition(15, 0);
    OrvuPrintText("done");
    OrvuExitLibrary(0);
    return 0;
}

int Keys(int count)
{
    if (OrvuInitializeLibraryEx(0, 0) != 0)
        return 2;
    Say("ready");
    for (int i = 0; i < count; i++) {
        KeyStroke key = {0, 0};
        _OrvuWaitForKeyPress(&key);
        Say("key %02X %u", key.Code, key.Ascii);
    }
    OrvuExitLibrary(0);
    return 0;
}

// Waits (polling) until the flag is set.
void AwaitBreak()
{
    while (!OrvuWasCtrlBreakPressed())
        poll(nullptr, 0, 5);
}

bool DefaultAction(int signal_number)
{
    struct sigaction action;
    return sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_DFL;
}

int Break()
{
    if (OrvuInitializeLibraryEx(0, 0) != 0)
        return 2;
    Say("ready");
    AwaitBreak();
    Say("interrupt 1");
    OrvuResetCtrlBreak();
    Say("again");
    AwaitBreak();
    Say("interrupt 2");
    OrvuResetCtrlBreak();
    raise(SIGTRAP);
    Say("trap %u", OrvuWasCtrlBreakPressed());
    OrvuResetCtrlBreak();
    raise(SIGABRT);
    Say("abort %u", OrvuWasCtrlBreakPressed());
    OrvuEnableOrvuCtrlBreakHandling(0);
    Say("default %d%d%d", DefaultAction(SIGINT), DefaultAction(SIGABRT), DefaultAction(SIGTRAP));
    OrvuExitLibrary(0);
    return 0;
}

void SayModes(const char *when)
{
    struct termios t;
    if (tcgetattr(STDIN_FILENO, &t) != 0) {
        Say("%s unreadable", when);
        return;
    }
    auto bit = [](tcflag_t flags, tcflag_t mask) { return (flags & mask) ? 1 : 0; };
    Say("%s ISTRIP=%d INLCR=%d ICRNL=%d IXON=%d OPOST=%d PARENB=%d ECHO=%d "
        "ICANON=%d ISIG=%d VMIN=%d VTIME=%d",
        when, bit(t.c_iflag, ISTRIP), bit(t.c_iflag, INLCR), bit(t.c_iflag, ICRNL), bit(t.c_iflag, IXON),
        bit(t.c_oflag, OPOST), bit(t.c_cflag, PARENB), bit(t.c_lflag, ECHO), bit(t.c_lflag, ICANON),
        bit(t.c_lflag, ISIG), t.c_cc[VMIN], t.c_cc[VTIME]);
}

int Modes()
{
    SayModes("before");
    if (OrvuInitializeLibraryEx(0, 0) != 0)
        return 2;
    SayModes("line");
    OrvuExitLibrary(0);
    SayModes("after-line");
    if (OrvuInitializeLibraryEx(0, 1) != 0)
        return 2;
    SayModes("full");
    OrvuExitLibrary(0);
    SayModes("after-full");
    return 0;
}

int Clear()
{
    if (OrvuInitializeLibraryEx(0, 0) != 0)
        return 2;
    Say("before");
    OrvuClearScreen();
    Say("after");
    OrvuExitLibrary(0);
    return 0;
}

int NoTerminal()
{
    const STATUS_CODE full = OrvuInitializeLibraryEx(0, 1);
    const STATUS_CODE line = OrvuInitializeLibraryEx(0, 0);
    KeyStroke key = {9, 9};
    const STATUS_CODE pending = _OrvuGetPendingKeyStroke(&key);
    const u32 pending_key = key.Code | (u32)key.Ascii << 8;
    const STATUS_CODE wait = _OrvuWaitForKeyPress(&key);
    const STATUS_CODE colour = OrvuSetForegroundColor(3);
    const STATUS_CODE clear = OrvuClearScreen();
    const STATUS_CODE done = OrvuExitLibrary(1);
    fprintf(stderr,
            "full=%08X line=%08X pending=%08X key=%04X wait=%08X colour=%08X "
            "clear=%08X exit=%08X\n",
            full, line, pending, pending_key, wait, colour, clear, done);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (!zkt::sim::InstallFreeBsdWhenSelected())
        return 1;
    const std::string scenario = argc > 1 ? argv[1] : "";
    if (scenario == "screen")
        return Screen();
    if (scenario == "keys" && argc > 2)
        return Keys(atoi(argv[2]));
    if (scenario == "break")
        return Break();
    if (scenario == "modes")
        return Modes();
    if (scenario == "clear")
        return Clear();
    if (scenario == "notty")
        return NoTerminal();
    fprintf(stderr, "usage: %s screen|keys COUNT|break|modes|clear|notty\n", argv[0]);
    return 2;
}
