// The kernel driver module's steps that both OS layers share: how the answers
// of the reference-count, log-switch and version requests are judged and
// reported, and the check of the loaded driver's version against the one
// required. Each OS layer sends the requests its own way.
#ifndef ZEL_DRIVER_MODULE_COMMON_H
#define ZEL_DRIVER_MODULE_COMMON_H

#include <stddef.h>

#include "zel_os.h"

namespace zel::os {

// The status of a reference-count change from its send's result (-2: the
// device file did not open); a failed request is printed under `name`.
STATUS_CODE ReferenceChangeStatus(int result, const char *name);
// The reference count a read answered, or -1 (printed) when the read failed.
s32 ReferenceCountAnswer(int result, u32 count);
// Switches the driver's own log with `send` (the system call's result) once
// the driver is connected; the failures are printed under `name`.
STATUS_CODE SwitchDriverLogs(u8 on, const char *name, bool connected, int (*send)(u8 on));
// The status of a version request from its send's result and the version text
// it answered (at most `size` bytes).
STATUS_CODE DriverVersionAnswer(int result, const char *text, size_t size);
// 1 when the loaded driver's version starts with "major.minor".
u8 DriverVersionMatches(int major, int minor);

} // namespace zel::os

#endif
