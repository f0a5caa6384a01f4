// The 100-gigabit family's MSI test: the software interrupt of dynamic
// control register 0 (PFINT_DYN_CTL0) fires vector 0's MSI message into the
// node's MSI page; the cause register (PFINT_ICR0) must show bit 0 and the
// software cause (bit 31) and nothing else, and be clear after its read.
#include <cstdio>

#include "dorv_msi_software.h"
#include "ozuk_d.h"
#include "zel_debug.h"
#include "zel_os.h"

namespace {

constexpr u32 kEntryMask = 0x10000;
constexpr u32 kCause = 0x16CA00, kDynamicControl0 = 0x160000;
constexpr u32 kCauseFired = 0x1, kCauseSoftware = 0x80000000u, kCauseOthers = 0x7FFFFFFCu, kCauseLowBits = 0x3;

bool Fail(char *failure, const char *text, u32 flags = 0)
{
    snprintf(failure, DORV_MSI_FAILURE_BYTES, text, flags);
    return false;
}

bool OzukMsiProbe(ADAPTER_HANDLE handle, char *failure)
{
    if (!_DorvWriteMsiProbeRegister(handle, kDynamicControl0, 1, failure))
        return false;
    ZelDelayMilliseconds(10);
    if (!_DorvWriteMsiProbeRegister(handle, kDynamicControl0, 5, failure))
        return false;
    ZelDelayMilliseconds(10);
    u32 control = 0, cause = 0, after = 0;
    if (!_DorvReadMsiProbeRegister(handle, kDynamicControl0, &control, failure))
        return false;
    if (control != 0)
        return Fail(failure, "MSI Interrupt Test: Failed. PFINT_DYN_CTL0 register should be cleared by HW.\n");
    if (!_DorvReadMsiProbeRegister(handle, kCause, &cause, failure))
        return false;
    if (!(cause & kCauseFired))
        return Fail(failure, "MSI Interrupt Test: Failed. No interrupt was fired.\n");
    if (cause & kCauseOthers)
        return Fail(failure,
                    "MSI Interrupt Test: Failed. There is interrupt which should not be fired, interrupt flags: 0x%X.\n",
                    cause & ~kCauseLowBits);
    if (!(cause & kCauseSoftware))
        return Fail(failure, "MSI Interrupt Test: Failed. Unknown interrupt cause.\n");
    if (!_DorvReadMsiProbeRegister(handle, kCause, &after, failure))
        return false;
    if (after & ~kCauseLowBits)
        return Fail(failure, "MSI Interrupt Test: Failed. PFINT_ICR0 register should be cleared after read.\n");
    return true;
}

} // namespace

STATUS_CODE _DorvOzukTestAdapterInterrupt(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kEntryMask, "Entering %s\n", __func__);
    return _DorvRunSoftwareMsiTest(node, kCause, OzukMsiProbe);
}
