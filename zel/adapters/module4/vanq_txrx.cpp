// The iWARP cluster transmit and receive operations. Until the
// transmit/receive code is in place they answer "not implemented".
#include "vanq_i.h"

STATUS_CODE _ZelVanqAllocateTransmitResources(ADAPTER_HANDLE, u32, u64)
{
    return ZEL_NOT_IMPLEMENTED;
}
STATUS_CODE _ZelVanqAllocateReceiveResources(ADAPTER_HANDLE, u32, u64)
{
    return ZEL_NOT_IMPLEMENTED;
}
STATUS_CODE _ZelVanqFreeTransmitResources(ADAPTER_HANDLE)
{
    return ZEL_NOT_IMPLEMENTED;
}
STATUS_CODE _ZelVanqFreeReceiveResources(ADAPTER_HANDLE)
{
    return ZEL_NOT_IMPLEMENTED;
}
STATUS_CODE _ZelVanqSetTransmitUnit(ADAPTER_HANDLE, u8)
{
    return ZEL_NOT_IMPLEMENTED;
}
STATUS_CODE _ZelVanqSetReceiveUnit(ADAPTER_HANDLE, u8)
{
    return ZEL_NOT_IMPLEMENTED;
}
STATUS_CODE _ZelVanqTransmitDataOnQueue(ADAPTER_HANDLE, u32, void *, u32, void *)
{
    return ZEL_NOT_IMPLEMENTED;
}
STATUS_CODE _ZelVanqTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE, u32, void *, u32, u32, void *)
{
    return ZEL_NOT_IMPLEMENTED;
}
STATUS_CODE _ZelVanqReceiveDataOnQueue(ADAPTER_HANDLE, u32, void *, u32 *, s32 *)
{
    return ZEL_NOT_IMPLEMENTED;
}
STATUS_CODE _ZelVanqGetReceiveResourceCountOnQueue(ADAPTER_HANDLE, u32, u32 *)
{
    return ZEL_NOT_IMPLEMENTED;
}
STATUS_CODE _ZelVanqUpdateTxRxStatistics(ADAPTER_HANDLE, u8, u8)
{
    return ZEL_NOT_IMPLEMENTED;
}
STATUS_CODE _ZelVanqSetCurrentTxQueue(ADAPTER_HANDLE, u32)
{
    return ZEL_NOT_IMPLEMENTED;
}
STATUS_CODE _ZelVanqSetCurrentRxQueue(ADAPTER_HANDLE, u32)
{
    return ZEL_NOT_IMPLEMENTED;
}
u32 _ZelVanqGetTxQueueCount(ADAPTER_HANDLE)
{
    return 1;
}
u32 _ZelVanqGetRxQueueCount(ADAPTER_HANDLE)
{
    return 1;
}
STATUS_CODE _ZelVanqGetTxResourceAllocationAmount(ADAPTER_HANDLE, u32 *)
{
    return ZEL_NOT_IMPLEMENTED;
}
STATUS_CODE _ZelVanqLoadPackets(ADAPTER_HANDLE, u32, void *, u32, u32, u32 *)
{
    return ZEL_NOT_IMPLEMENTED;
}
STATUS_CODE _ZelVanqTransmitPackets(ADAPTER_HANDLE, u32, void *, u32, s32, u32 *)
{
    return ZEL_NOT_IMPLEMENTED;
}
STATUS_CODE _ZelVanqGetTransmitDescriptorCountOnQueue(ADAPTER_HANDLE, u32, u32 *)
{
    return ZEL_NOT_IMPLEMENTED;
}
