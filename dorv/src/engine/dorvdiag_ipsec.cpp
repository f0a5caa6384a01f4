// Choosing the security association of the next packet: every packet loop
// calls _DorvSetIpSec before it builds a packet, so that with the adapter's
// IPsec offload on the packets walk the associations in use one by one and
// are built as IPv4 / IPsec / TCP.
#include "dorvdiag_traffic_internal.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"

namespace {

constexpr u32 kOffloadIpSec = 0x8000;
constexpr u32 kHeaderKindIpSec = 33;
constexpr u32 kDebugMask = 0x800000;

} // namespace

STATUS_CODE _DorvSetIpSec(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, u32 counter)
{
    if (!node || !parameters || !(ZelGetOffloadMode(node->AdapterHandle) & kOffloadIpSec))
        return ZEL_SUCCESS;
    const u32 used = _ZelGetUsedIpSecSaCount(node->AdapterHandle);
    if (used > 0) {
        ZelMaskedDebugPrint(kDebugMask, "UsedSaCount in _DorVsetIpSec = %d\n", (int)used);
        u8 association[ZEL_IPSEC_SA_BYTES] = {};
        const u8 index = (u8)(counter % used);
        _ZelSetCurrentIpSecSa(node->AdapterHandle, index, association);
        ZelMaskedDebugPrint(kDebugMask, "Set Current IpSec Sa to %d in _DorVsetIpSec = %d\n", (int)index,
                            (int)counter);
    }
    if (parameters->EnableOffloads & kOffloadIpSec) {
        const u32 pattern = (u32)(parameters->PacketFormat & 0xFFFF);
        parameters->PacketFormat = (parameters->PacketFormat & ~0xFFFFFFFFull) | DORV_FORMAT_WORD(kHeaderKindIpSec, pattern);
    }
    return ZEL_SUCCESS;
}
