// The agent's start-up and shut-down: the command line, opening the access
// layer's OS layer with retries, the banner, the process-wide objects, the
// kernel-driver version check, and the run of the command loop.
#ifndef AGENT_SHELL_AGENT_STARTUP_H
#define AGENT_SHELL_AGENT_STARTUP_H

#include <string>
#include <vector>

#include "zel_types.h"

// Settings from the command line.
extern char IpAddress[32];  // address the TCP channel listens on
extern s32 IpPort;
extern s32 SerialPort;       // serial port number shown by the I/O status report
extern s32 SerialRequested;  // "/SERIAL:" was given: start-up adds a serial channel
extern s32 AdapterInitAtStart;
extern std::string AdapterInitParams;

// The SDK version record shown by the banner and VER.
struct ZKT_SDK_VERSION {
    u32 Major;
    u32 Minor;
    u32 Build;
    u32 Fix;
    u8 Flag;
};
extern ZKT_SDK_VERSION zelZKTVersion;

extern std::string ovkVersionExpected;
extern std::string ovkVersionInstalled;

// Output-log state (0 on, non-zero off) and the last output-log message.
extern s32 interfaceFileOutput;
extern char currentLogMessage[1024];

// Reads the command line into the settings. False (with the reason) when a
// value cannot be used: a /PORT: value that is not a port number 1-65535,
// or, in the Windows build, a /TCP: address longer than 31 characters.
// An argument that is no option, or an /ADAPTER option that names no
// adapter, is ignored with one warning line each (start-up shows them
// after the banner).
bool ParseCommandLine(int argc, char **argv, std::string *error, std::vector<std::string> *warnings = nullptr);
// The ADD command start-up evaluates for /ADAPTER: (at most 31 characters;
// cut tells whether the line was longer).
std::string StartupAddCommand(int adapter, const std::string &parameters, bool *cut = nullptr);

// Opens the OS layer with its retries, sets the SDK version record and
// starts the console library; 1 on success, 0 when the OS layer stays shut.
int Initialize();
void ShowBanner();
void CheckOVKVersion();

// Start-up, the command loop and shut-down: the whole agent.
int AgentMain(int argc, char **argv);

#endif
