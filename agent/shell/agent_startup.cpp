// Start-up and shut-down of the agent.
#include "agent_startup.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adapter_list.h"
#include "command_guard.h"
#include "command_loop.h"
#include "console_channel.h"
#include "io_controller.h"
#include "online_help.h"
#include "orvu.h"
#include "number_word.h"
#include "serial_channel.h"
#include "startup_platform.h"
#include "tcp_socket.h"
#include "text_helpers.h"
#include "vtcl.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_status.h"

char IpAddress[32] = "0.0.0.0";
s32 IpPort = 8086;
s32 SerialPort = 1;
s32 SerialRequested = 0;
s32 AdapterInitAtStart = 0;
std::string AdapterInitParams;
ZKT_SDK_VERSION zelZKTVersion = {};
std::string ovkVersionExpected;
std::string ovkVersionInstalled;
s32 interfaceFileOutput = -1;
char currentLogMessage[1024] = {};

namespace {

constexpr int kDefaultPort = 8086;
constexpr u32 kOpenRetryDelayMs = 500;

// A whole signed decimal number; false for anything else.
bool ParseDecimal(const char *text, long *value) {
    if (!text || !*text) return false;
    char *end = nullptr;
    errno = 0;
    long number = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || number < INT_MIN || number > INT_MAX) return false;
    *value = number;
    return true;
}

void PrintConsoleLine(const char *text) { ConsolePrintLine(text); }

// A start-up message: on a terminal, whose rows cut a text at column 80, it
// goes on over as many rows as it needs, broken at blanks; off one it is one
// plain line.
void PrintMessageLine(const std::string &text) {
    constexpr size_t kColumns = 80;
    if (!ConsoleIsTerminal()) {
        ConsolePrintLine(text.c_str());
        return;
    }
    size_t start = 0;
    while (text.size() - start > kColumns) {
        size_t cut = text.rfind(' ', start + kColumns);
        if (cut == std::string::npos || cut <= start) cut = start + kColumns;
        ConsolePrintLine(text.substr(start, cut - start).c_str());
        start = text[cut] == ' ' ? cut + 1 : cut;
    }
    ConsolePrintLine(text.substr(start).c_str());
}

} // namespace

bool ParseCommandLine(int argc, char **argv, std::string *error, std::vector<std::string> *warnings) {
    // An option that does nothing is named, so a typing slip (/PROT:9000,
    // -h) does not pass for an option that took effect.
    auto ignored = [&](const std::string &why) {
        if (warnings) warnings->push_back("Warning: " + why);
    };
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (strncasecmp(arg, "/SERIAL:", 8) == 0) {
            // A port number, or the path of the serial device.
            if (arg[8] == '/' && startup_platform::SerialTakesDevicePath()) {
                SerialDevicePath() = arg + 8;
            } else {
                // Read as strtol reads it (no digits: port 0), but a number
                // past 32 bits is refused rather than wrapped to another port.
                s64 port = 0;
                if (!ReadNumber(arg + 8, NumberForm::Lenient(), INT32_MIN, INT32_MAX, &port)) {
                    if (error) *error = std::string("Error: Invalid serial port '") + (arg + 8) +
                                        "': use /SERIAL:<n> with a port number or /SERIAL:<device>";
                    return false;
                }
                SerialPort = static_cast<s32>(port);
            }
            SerialRequested = 1;
        } else if (strncasecmp(arg, "/TCP", 4) == 0) {
            if (arg[4] == ':') {
                // Where the build refuses it, an address that does not fit is
                // not cut to another address.
                if (startup_platform::RefusesOverlongText() && std::strlen(arg + 5) >= sizeof(IpAddress)) {
                    if (error) *error = std::string("Error: TCP address '") + (arg + 5) + "' is longer than 31 characters";
                    return false;
                }
                safe_strcpy_s(IpAddress, arg + 5, sizeof(IpAddress));
            } else {
                safe_strcpy_s(IpAddress, "127.0.0.1", sizeof(IpAddress));
            }
        } else if (strncasecmp(arg, "/PORT", 5) == 0) {
            if (arg[5] != ':') {
                IpPort = kDefaultPort;
                continue;
            }
            long port = 0;
            if (!ParseDecimal(arg + 6, &port) || port < 1 || port > 65535) {
                if (error) *error = std::string("Error: Invalid TCP port '") + (arg + 6) + "': use /PORT:1 to /PORT:65535";
                return false;
            }
            IpPort = static_cast<s32>(port);
        } else if (strncasecmp(arg, "/ADAPTER:", 9) == 0) {
            char *end = nullptr;
            errno = 0;
            const long number = std::strtol(arg + 9, &end, 10);
            // A number past 32 bits is no adapter's: it is not wrapped to
            // another adapter's number.
            const bool fits = errno != ERANGE && number >= INT32_MIN && number <= INT32_MAX;
            AdapterInitAtStart = fits ? static_cast<s32>(number) : 0;
            AdapterInitParams = (fits && end && *end == ':') ? end + 1 : "";
            if (end == arg + 9 || !fits)
                ignored(std::string("'") + arg + "' names no adapter: no adapter is added (/ADAPTER:<n>[:<text>])");
        } else if (strncasecmp(arg, "/ADAPTER", 8) == 0) {
            ignored(std::string("'") + arg + "' is ignored: /ADAPTER:<n>[:<text>] adds adapter n");
        } else if (!startup_platform::QuietOption(arg)) {
            ignored(std::string("'") + arg + "' is not an option and is ignored; the options are " +
                    startup_platform::OptionsUsage() + " (docs/agent.md)");
        }
    }
    return true;
}

std::string StartupAddCommand(int adapter, const std::string &parameters, bool *cut) {
    char text[32];
    const int length = std::snprintf(text, sizeof(text), "ADD:%d %s\r\n", adapter, parameters.c_str());
    if (cut) *cut = length < 0 || static_cast<size_t>(length) >= sizeof(text);
    return text;
}

int Initialize() {
    // The first opening only wakes the driver up; its result does not count.
    ZelInitializeOs();
    ZelDelayMilliseconds(kOpenRetryDelayMs);
    ZelExitOs();
    ZelDelayMilliseconds(kOpenRetryDelayMs);
    if (ZelInitializeOs() != ZEL_SUCCESS) {
        ZelExitOs();
        ZelDelayMilliseconds(kOpenRetryDelayMs);
        const STATUS_CODE status = ZelInitializeOs();
        if (status != ZEL_SUCCESS) {
            if (startup_platform::PrintsStartStatus())
                std::printf("%s\r\n", ZelGetStatusCodeDescription(status));
            std::printf("Please Check That the Driver is properly installed and that Windows UAC is Disabled.\r\n");
            std::fflush(stdout);
            return 0;
        }
    }
    startup_platform::AfterOsStart();
    zelZKTVersion = {2, 35, 23, 2, 0};
    OrvuInitializeLibraryEx(1, 1);
    return 1;
}

void ShowBanner() {
    // On a terminal the banner starts on the screen's last row.
    if (ConsoleIsTerminal())
        for (int i = 0; i < 50; i++) CrLf();
    char line[64];
    std::snprintf(line, sizeof(line), "Skerro Version %d.%d.%d", 2020, 5, 12);
    PrintConsoleLine(line);
    std::snprintf(line, sizeof(line), "ZKT SDK Version %u.%u.%u.%u", zelZKTVersion.Major, zelZKTVersion.Minor,
                  zelZKTVersion.Build, zelZKTVersion.Fix);
    PrintConsoleLine(line);
    PrintConsoleLine("Use 'H' command for Help");
    PrintConsoleLine("Retrieve previous commands (F2 & F3)");
    PrintConsoleLine("Copyright (C) the maker. All rights reserved.");
    PrintConsoleLine("Validation and diagnostics agent for the maker's Ethernet controllers.");
    ConsoleNewLine();
    PrintConsoleLine("For validation and diagnostics use only.");
    ConsoleNewLine();
}

void CheckOVKVersion() {
    ovkVersionExpected.clear();
    char installed[32] = {};
    ovkVersionInstalled = ZelGetDriverVersion(installed) == ZEL_SUCCESS ? installed : "Unknown";
    for (int part : startup_platform::ExpectedDriverVersion()) {
        if (!ovkVersionExpected.empty()) ovkVersionExpected += ".";
        ovkVersionExpected += std::to_string(part);
    }
    if (ovkVersionInstalled == ovkVersionExpected) return;
    PrintConsoleLine("WARNING: UNSUPPORTED DRIVER VERSION DETECTED!");
    PrintConsoleLine(("Installed: " + ovkVersionInstalled).c_str());
    PrintConsoleLine(("Expected: " + ovkVersionExpected).c_str());
}

int AgentMain(int argc, char **argv) {
    safe_strcpy_s(IpAddress, "0.0.0.0", sizeof(IpAddress));
    std::string error;
    std::vector<std::string> warnings;
    if (!ParseCommandLine(argc, argv, &error, &warnings)) {
        std::printf("%s\n", error.c_str());
        return 2;
    }
    interfaceFileOutput = -1;
    if (!Initialize()) return startup_platform::StartFailureExitCode();
    const char *notTerminal = ConsoleNonTerminalStream();
    if (notTerminal) ConsoleWithoutTerminal();
    ShowBanner();
    // After the banner, which on a terminal starts by clearing the screen.
    for (const std::string &warning : warnings) PrintMessageLine(warning);
    startup_platform::AfterBanner();
    setScriptMode = 0;
    interp = vtclCreateInterp();
    adapterList = new AdapterList();
    interfaces = new IoController;
    interfaces->AddConsole();
    if (startup_platform::SerialAlways()) interfaces->AddSerial(static_cast<u32>(SerialPort), kSerialBaud);
    std::string socketError;
    // Without a TCP channel the agent runs on its other channels; the line
    // says why, as a listener that is not there looks like one nobody uses.
    if (interfaces->AddSocket(IpAddress, IpPort, &socketError) != 0) {
        PrintMessageLine(std::string("Error: No TCP channel on ") + (IpAddress[0] ? IpAddress : "an empty address") +
                         " port " + std::to_string(IpPort) + ": " + socketError + "; the agent goes on without it");
    }
    startup_platform::AfterChannels();
    adapterList->ShowNetworkPCI();
    adapterList->ListAdapters();
    // The serial line joins after the start-up listing: a peer on it gets
    // only the answers to its own lines.
    if (SerialRequested && !startup_platform::SerialAlways())
        interfaces->AddSerial(static_cast<u32>(SerialPort), kSerialBaud);
    onlineHelp = new COnlineHelp();
    if (AdapterInitAtStart != 0) {
        bool cut = false;
        const std::string add = StartupAddCommand(AdapterInitAtStart, AdapterInitParams, &cut);
        // A line cut short would add with other parameters than those given.
        if (cut && startup_platform::RefusesOverlongText())
            vexasend("Error: The /ADAPTER parameters do not fit in the ADD line of 31 characters.\r\n", PRI_SILENT);
        else
            vtclEvalGuarded(interp, add, 1);
    }
    CheckOVKVersion();
    // The console reads keys from a terminal only: the line says so where
    // piped lines would wait unread.
    if (notTerminal) {
        PrintMessageLine(std::string("The console takes no keys: ") + notTerminal +
                         " is not a terminal. Send command lines over TCP or /SERIAL: (docs/agent.md).");
    }
    vexasend(PROMPT, PRI_VERBOSE);
    vexasend();
    std::memset(currentLogMessage, 0, sizeof(currentLogMessage));
    CommandLoop(nullptr);
    adapterList->RemoveAll();  // open adapters are closed before the agent ends
    if (ZelIsDebugFileOpen()) ZelDebugPrintCloseFile();
    OrvuExitLibrary(0);
    startup_platform::AtExit();
    return 0;
}
