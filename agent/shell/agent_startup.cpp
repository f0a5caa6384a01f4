// Start-up and shut-down of the agent.
#include "agent_startup.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adapter_list.h"
#include "command_loop.h"
#include "console_channel.h"
#include "io_controller.h"
#include "online_help.h"
#include "orvu.h"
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

} // namespace

bool ParseCommandLine(int argc, char **argv, std::string *error) {
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (strncasecmp(arg, "/SERIAL:", 8) == 0) {
            // A port number, or the path of the serial device.
            if (arg[8] == '/' && startup_platform::SerialTakesDevicePath()) {
                SerialDevicePath() = arg + 8;
            } else {
                SerialPort = static_cast<s32>(std::strtol(arg + 8, nullptr, 10));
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
            AdapterInitAtStart = static_cast<s32>(std::strtol(arg + 9, &end, 10));
            AdapterInitParams = (end && *end == ':') ? end + 1 : "";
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
    if (!ParseCommandLine(argc, argv, &error)) {
        std::printf("%s\n", error.c_str());
        return 2;
    }
    interfaceFileOutput = -1;
    if (!Initialize()) return startup_platform::StartFailureExitCode();
    ShowBanner();
    startup_platform::AfterBanner();
    setScriptMode = 0;
    interp = vtclCreateInterp();
    adapterList = new AdapterList();
    interfaces = new IoController;
    interfaces->AddConsole();
    if (startup_platform::SerialAlways()) interfaces->AddSerial(static_cast<u32>(SerialPort), kSerialBaud);
    interfaces->AddSocket(IpAddress, IpPort);  // without a TCP channel the agent runs on the console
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
            vtclEval2(interp, add.c_str(), 1);
    }
    CheckOVKVersion();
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
