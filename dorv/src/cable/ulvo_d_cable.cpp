// Cable quality of a 40-gigabit BASE-T port: the Nerida PHY's TDR with the
// PHY taken from the firmware's link management meanwhile.
#include <cstring>

#include "dorv_cable.h"
#include "ulvo_d.h"
#include "zel_debug.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kUlvoDCableCableMask = 0x100000, kUlvoDCableErrorMask = 0x900000;
constexpr u32 kUlvoDCableGoodQuality = 9;
constexpr u32 kUlvoDCableNeridaStatus = 0xC800;

} // namespace

STATUS_CODE _DorvUlvoGetCableQualityAq(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result)
{
    if (!node || !quality)
        return ZEL_INVALID_PARAMETER;
    _DORV_CABLE_QUALITY_RESULT scratch = {};
    if (!result)
        result = &scratch;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kUlvoDCableCableMask, "Entering function _DorvUlvoGetCableQualityAq ...");
    if (ZelAcquirePhyInterfaceOwnership(handle) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoDCableErrorMask, "Can't disable FW link management for Cable Test!\n");
        return DORV_CABLE_DIAGNOSTIC_FAILURE;
    }
    result->Distance = 100;
    u16 words[4] = {};
    bool good = false;
    STATUS_CODE answer = ZEL_SUCCESS;
    if (!_DorvNeridaPerformTdrCheck(node, words, &good)) {
        answer = DORV_CABLE_DIAGNOSTIC_FAILURE;
    } else if (good) {
        ZelMaskedDebugPrint(kUlvoDCableCableMask, "Final Result: Channel Good\n");
        *quality = kUlvoDCableGoodQuality;
        std::memset(result, 0, sizeof(*result));
    } else {
        // A status that cannot be read again would read as four good pairs.
        u16 status = 0;
        answer = ZelReadPhyRegister16Ex(handle, 30, kUlvoDCableNeridaStatus, &status) == ZEL_SUCCESS
                     ? _DorvNeridaPairsToResult(status, words, quality, result)
                     : DORV_CABLE_DIAGNOSTIC_FAILURE;
    }
    ZelReleasePhyInterfaceOwnership(handle);
    return answer;
}
