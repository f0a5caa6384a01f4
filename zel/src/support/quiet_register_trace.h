/* Register accesses whose values are secret (keys): within the scope the
 * register tracing classes are off in both the application's and the
 * library's debug masks, so no key reaches a log. */
#ifndef ZEL_QUIET_REGISTER_TRACE_H
#define ZEL_QUIET_REGISTER_TRACE_H

#include "zel_types.h"

#ifdef __cplusplus
namespace zel {

class QuietRegisterTrace {
public:
    QuietRegisterTrace();
    ~QuietRegisterTrace();
    QuietRegisterTrace(const QuietRegisterTrace &) = delete;
    QuietRegisterTrace &operator=(const QuietRegisterTrace &) = delete;

private:
    u32 mask_ = 0;
    u32 sdk_mask_ = 0;
};

} // namespace zel
#endif

#endif
