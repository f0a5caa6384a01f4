// Stand-ins for the per-packet helpers of features the library does not
// build yet (VLAN tagging, IPsec security associations, 5-tuple filters,
// offload packets and software segmentation): each behaves as with its
// feature switched off, so the traffic loops run their plain road.
#include "dorv.h"

STATUS_CODE _DorvSetVlanTxFlag(_ADAPTER_NODE *, const _DORV_TXRX_PARAMETERS *, u32 *, u32 *)
{
    return ZEL_SUCCESS; // the flag word stays as it is: no tag is inserted
}

STATUS_CODE _DorvGetVlanResult(_ADAPTER_NODE *, const _DORV_TXRX_PARAMETERS *, u32, u32, u32, STATUS_CODE status)
{
    return status; // every packet passes unchanged
}

STATUS_CODE _DorvSetIpSec(_ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *, u32)
{
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvSetTuplePacket(_ADAPTER_NODE *, _DORV_TXRX_PARAMETERS *, u32, void *)
{
    return ZEL_SUCCESS;
}

u16 _DorvBuildPacketForOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, const u8 *destination,
                               u16 data_length, const u8 *data, u8 *buffer)
{
    return (u16)_DorvBuildPacket(node, parameters, destination, data_length, data, buffer);
}

STATUS_CODE _DorvBuildPacketSegments(_ADAPTER_NODE *, const u8 *, u32, u8 *, u32 *, u32 *)
{
    return ZEL_INVALID_PARAMETER;
}
