// The Linux terminal back end over standard input and output: raw
// non-blocking input through the terminal attributes, writes, reads, waiting
// with poll, the window size, and the Ctrl-Break signals. The saved modes are
// put back at every exit: the library's shut-down, a normal process exit, and
// the signals that end the program.
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "library_state.h"
#include "posix_io.h"
#include "zel_os.h"

namespace {

struct termios g_saved_modes;
volatile sig_atomic_t g_saved_valid;
volatile sig_atomic_t g_modes_applied;

// Signals that end the program by default: the modes are restored before the
// program goes.
const int kEndingSignals[] = {SIGHUP, SIGTERM, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGPIPE, SIGXCPU, SIGXFSZ};
struct sigaction g_previous_actions[NSIG];
bool g_exit_restore_installed;

// Only async-signal-safe calls: this runs from signal handlers and at exit.
void RestoreSavedModes()
{
    if (!g_modes_applied || !g_saved_valid)
        return;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
    g_modes_applied = 0;
    if (isatty(STDOUT_FILENO)) {
        static const char reset[] = "\033[0m\r\n";
        ssize_t ignored = write(STDOUT_FILENO, reset, sizeof(reset) - 1);
        (void)ignored;
    }
}

void RestoreAtExit()
{
    RestoreSavedModes();
}

void EndingSignalHandler(int signal_number)
{
    const int saved_errno = errno;
    RestoreSavedModes();
    // Hand the signal to what was there before; it is delivered once this
    // handler returns (a fault repeats its instruction and meets it too).
    sigaction(signal_number, &g_previous_actions[signal_number], nullptr);
    raise(signal_number);
    errno = saved_errno;
}

void InstallExitRestore()
{
    if (g_exit_restore_installed)
        return;
    g_exit_restore_installed = true;
    atexit(RestoreAtExit);
    for (int signal_number : kEndingSignals) {
        struct sigaction current;
        if (sigaction(signal_number, nullptr, &current) != 0)
            continue;
        // A program's own handler or an ignored signal stays as it is.
        if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL)
            continue;
        g_previous_actions[signal_number] = current;
        struct sigaction action = {};
        action.sa_handler = EndingSignalHandler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(signal_number, &action, nullptr);
    }
}

u8 LinuxIsTerminal(void *)
{
    return isatty(STDOUT_FILENO) ? 1 : 0;
}

STATUS_CODE LinuxSaveModes(void *)
{
    struct termios modes;
    if (tcgetattr(STDIN_FILENO, &modes) != 0)
        return ORVU_INIT_FAILED;
    g_saved_valid = 0;
    g_saved_modes = modes;
    g_saved_valid = 1;
    return ORVU_SUCCESS;
}

STATUS_CODE LinuxSetRawModes(void *, u8 full_screen)
{
    if (!g_saved_valid)
        return ORVU_INIT_FAILED;
    struct termios raw = g_saved_modes;
    raw.c_iflag &= ~(tcflag_t)(ISTRIP | INLCR | ICRNL | IUCLC | IXON);
    if (full_screen)
        raw.c_oflag &= ~(tcflag_t)OPOST;
    raw.c_cflag &= ~(tcflag_t)PARENB;
    // ISIG stays: Ctrl-C still raises the interrupt signal.
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO | IEXTEN);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    InstallExitRestore();
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0)
        return ORVU_DEVICE_ERROR;
    g_modes_applied = 1;
    return ORVU_SUCCESS;
}

STATUS_CODE LinuxRestoreModes(void *)
{
    if (!g_saved_valid)
        return ORVU_SUCCESS;
    g_modes_applied = 0;
    return tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes) == 0 ? ORVU_SUCCESS : ORVU_DEVICE_ERROR;
}

STATUS_CODE LinuxClear(void *)
{
    return _ZelClearScreen();
}

const ORVU_TERMINAL kLinuxTerminal = {
    nullptr,
    LinuxIsTerminal,
    LinuxSaveModes,
    LinuxSetRawModes,
    LinuxRestoreModes,
    orvu::posix::TerminalWrite,
    orvu::posix::TerminalRead,
    orvu::posix::TerminalWaitForInput,
    orvu::posix::TerminalGetSize,
    LinuxClear,
};

// Ctrl-Break signals: interrupt, abort and trap.
const int kBreakSignals[] = {SIGINT, SIGABRT, SIGTRAP};

void BreakSignalHandler(int signal_number, siginfo_t *info, void *)
{
    // abort() raises the signal itself and ends the process once the handler
    // returns: the terminal is given back first.
    if (signal_number == SIGABRT && info && info->si_pid == getpid())
        RestoreSavedModes();
    OrvuControlBreakHandler(signal_number);
}

} // namespace

const ORVU_TERMINAL *OrvuGetLinuxTerminal(void)
{
    return &kLinuxTerminal;
}

const ORVU_TERMINAL *orvu::DefaultTerminal()
{
    return &kLinuxTerminal;
}

void OrvuEnableOrvuCtrlBreakHandling(u8 enable)
{
    for (int signal_number : kBreakSignals) {
        struct sigaction action = {};
        sigemptyset(&action.sa_mask);
        if (enable) {
            action.sa_sigaction = BreakSignalHandler;
            action.sa_flags = SA_SIGINFO;
        } else {
            action.sa_handler = SIG_DFL;
        }
        sigaction(signal_number, &action, nullptr);
    }
    if (enable)
        Global_CtrlBreakPressed = 0;
}

void OrvuControlBreakHandler(int)
{
    // The handler stays installed (re-arming clears the flag), then the flag is
    // set.
    Global_CtrlBreakPressed = 0;
    Global_CtrlBreakPressed = 1;
}
