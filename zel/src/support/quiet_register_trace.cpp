// The scope that keeps register values out of the logs.
#include "quiet_register_trace.h"

#include "zel_debug.h"

namespace zel {

// The masks themselves are set aside and put back (no push onto the mask
// stack, which could be full): the scope always takes effect.
QuietRegisterTrace::QuietRegisterTrace()
{
    constexpr u32 kTrace = ZEL_DEBUG_MAC_READS | ZEL_DEBUG_MAC_WRITES;
    mask_ = Global_DebugPrintMask;
    sdk_mask_ = Global_SdkDebugPrintMask;
    Global_DebugPrintMask &= ~kTrace;
    Global_SdkDebugPrintMask &= ~kTrace;
}

QuietRegisterTrace::~QuietRegisterTrace()
{
    Global_DebugPrintMask = mask_;
    Global_SdkDebugPrintMask = sdk_mask_;
}

} // namespace zel
