// What the Windows host-information collector asks of the system besides
// the management service: the firmware's kind, from the error an empty
// firmware-variable read gives. Tests install their own probe.
#ifndef AGENT_WINDOWS_HOST_INFO_WINDOWS_H
#define AGENT_WINDOWS_HOST_INFO_WINDOWS_H

#include <functional>

#include "zel_types.h"

// The probe answers the error code of the read (1, ERROR_INVALID_FUNCTION,
// on firmware without a variable store: a legacy BIOS).
using FirmwareVariableProbe = std::function<u32()>;
// Installs a probe; an empty one restores the system's.
void SetFirmwareVariableProbe(FirmwareVariableProbe probe);

#endif
