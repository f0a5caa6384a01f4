// The Linux build's start-up points.
#include "startup_platform.h"

namespace startup_platform {

bool SerialTakesDevicePath() { return true; }
bool RefusesOverlongText() { return false; }
bool PrintsStartStatus() { return false; }
void AfterOsStart() {}
void AfterBanner() {}
bool SerialAlways() { return false; }
void AfterChannels() {}
std::array<int, 4> ExpectedDriverVersion() { return {1, 2, 0, 15}; }
void AtExit() {}
int StartFailureExitCode() { return 0; }
void AfterClear() {}
bool QuietOption(const char *) { return false; }
const char *OptionsUsage() { return "/TCP[:<address>] /PORT:<1-65535> /ADAPTER:<n>[:<text>] /SERIAL:<n>|<device>"; }

} // namespace startup_platform
