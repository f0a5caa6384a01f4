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

} // namespace startup_platform
