// The points where the agent's start-up differs between its Linux and
// Windows builds; each build carries its own bodies.
#ifndef AGENT_SHELL_STARTUP_PLATFORM_H
#define AGENT_SHELL_STARTUP_PLATFORM_H

#include <array>

namespace startup_platform {

// "/SERIAL:" followed by a path names the serial device (Linux).
bool SerialTakesDevicePath();
// A /TCP: address or start-up ADD line that does not fit is refused with a
// message (Windows) rather than cut.
bool RefusesOverlongText();
// The status text precedes the driver-installation line when the OS layer
// stays shut.
bool PrintsStartStatus();
// After the OS layer is up, before the console library starts.
void AfterOsStart();
// After the banner (the Windows build scans its USB-JTAG cables here).
void AfterBanner();
// Whether the serial channel is always added, between the console and the
// TCP channel (Windows), rather than only when asked, after the listing.
bool SerialAlways();
// After the channels are added, before the PCI listing.
void AfterChannels();
// The kernel-driver version the agent was built for.
std::array<int, 4> ExpectedDriverVersion();
// After the console library has shut down.
void AtExit();
// The program's exit code when the OS layer cannot be started.
int StartFailureExitCode();
// After CLS has cleared the screen.
void AfterClear();
// An option of this build's that does nothing (Windows: "/ZRF").
bool QuietOption(const char *argument);
// The options of this build, for the line that names an unknown one.
const char *OptionsUsage();

} // namespace startup_platform

#endif
