// Public entries that prepare the family's filters for tunnelled traffic
// (VXLAN, NVGRE) and take them down again.
#include "dorv_internal.h"
#include "dorv_offload_tests.h"
#include "zel_debug.h"

namespace {

constexpr u32 kFilterMask = 0x110000;

} // namespace

STATUS_CODE DorvConfigureFiltersForTunneledPackets(_ADAPTER_NODE *node, u32 kind, void *arguments)
{
    ZelMaskedDebugPrint(kFilterMask, "\nSetting device filters for cloud traffic\n");
    if (!node)
        return ZEL_INVALID_PARAMETER;
    return DORV_CALL_SLOT(node, ConfigureFiltersForTunneledPackets, kind, arguments);
}

STATUS_CODE DorvCleanUpFiltersForTunneledPackets(_ADAPTER_NODE *node, u32 kind, void *arguments)
{
    ZelMaskedDebugPrint(kFilterMask, "\nSetting device filters for cloud traffic\n");
    if (!node)
        return ZEL_INVALID_PARAMETER;
    return DORV_CALL_SLOT(node, CleanUpFiltersForTunneledPackets, kind, arguments);
}
