// The FreeBSD terminal back end over standard input and output: the raw,
// non-blocking terminal settings made from those found at start-up (output
// end-of-transmission handling dropped where the system has it), writes,
// reads and waits, the line-mode clear through the OS layer's "clear"
// program, and the Ctrl-Break handler on SIGINT, SIGABRT and SIGTRAP.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <iterator>
#include <string>

#include "freebsd_host.h"
#include "freebsd_settings.h"
#include "library_state.h"
#include "orvu_freebsd.h"
#include "posix_io.h"

namespace {

struct termios g_saved_terminal;
bool g_saved_valid;
struct termios g_current_terminal;

const int kBreakSignals[] = {SIGINT, SIGABRT, SIGTRAP};

u8 BsdIsTerminal(void *)
{
    return isatty(STDOUT_FILENO) ? 1 : 0;
}

STATUS_CODE BsdSaveModes(void *)
{
    struct termios settings;
    if (tcgetattr(STDIN_FILENO, &settings) != 0)
        return ORVU_INIT_FAILED;
    g_saved_terminal = settings;
    g_saved_valid = true;
    return ORVU_SUCCESS;
}

// Reads then return at once with whatever bytes wait; interrupt keys still
// raise their signals (ISIG stays).
STATUS_CODE BsdSetRawModes(void *, u8 full_screen)
{
    if (!g_saved_valid)
        return ORVU_INIT_FAILED;
    struct termios raw = g_saved_terminal;
    raw.c_iflag &= ~(tcflag_t)(ISTRIP | INLCR | ICRNL | IXON);
#ifdef ONOEOT
    raw.c_oflag &= ~(tcflag_t)ONOEOT;
#endif
    if (full_screen)
        raw.c_oflag &= ~(tcflag_t)OPOST;
    raw.c_cflag &= ~(tcflag_t)PARENB;
    raw.c_lflag &= ~(tcflag_t)(ECHO | ICANON);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    g_current_terminal = raw;
    return tcsetattr(STDIN_FILENO, TCSANOW, &g_current_terminal) == 0 ? ORVU_SUCCESS : ORVU_DEVICE_ERROR;
}

STATUS_CODE BsdRestoreModes(void *)
{
    if (!g_saved_valid)
        return ORVU_SUCCESS;
    return tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_terminal) == 0 ? ORVU_SUCCESS : ORVU_DEVICE_ERROR;
}

// The layer runs its programs with their output taken away from the
// terminal; what "clear" prints is what clears it, so it is passed on.
STATUS_CODE BsdClear(void *)
{
    std::string output;
    const int status = zel::freebsd::CurrentHost().Run({zel::freebsd::Settings().clear}, &output);
    if (!output.empty())
        orvu::posix::WriteAll(output.data(), (u32)output.size());
    return status == 0 ? ORVU_SUCCESS : ORVU_DEVICE_ERROR;
}

const ORVU_TERMINAL kFreeBsdTerminal = {
    nullptr,
    BsdIsTerminal,
    BsdSaveModes,
    BsdSetRawModes,
    BsdRestoreModes,
    orvu::posix::TerminalWrite,
    orvu::posix::TerminalRead,
    orvu::posix::TerminalWaitForInput,
    orvu::posix::TerminalGetSize,
    BsdClear,
};

} // namespace

const ORVU_TERMINAL *OrvuGetFreeBsdTerminal(void)
{
    return &kFreeBsdTerminal;
}

const ORVU_TERMINAL *orvu::DefaultTerminal()
{
    return &kFreeBsdTerminal;
}

void OrvuEnableOrvuCtrlBreakHandling(u8 enable)
{
    orvu::EnableSignalBreakHandling(kBreakSignals, std::size(kBreakSignals), enable);
}

void OrvuControlBreakHandler(int)
{
    orvu::SignalBreak(kBreakSignals, std::size(kBreakSignals));
}
