// Stand-ins for the per-packet helpers of features the library does not
// build yet (VLAN tagging, IPsec security associations): each behaves as
// with its feature switched off, so the traffic loops run their plain road.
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
