// The iWARP cluster queues, start, stop, release and reset. Until the queue
// code is in place a start builds nothing and the adapter has no queues to
// stop or tear down; release gives back the window and the private record.
#include "vanq_i.h"
#include "zel_os.h"

using namespace zel::vanq;

STATUS_CODE _ZelVanqStartAdapter(ADAPTER_HANDLE)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelVanqStopAdapter(ADAPTER_HANDLE)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelVanqResetAdapter(ADAPTER_HANDLE)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelVanqReleaseAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_SUCCESS;
    if (adapter->RegisterBase)
        ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, kRegisterWindow);
    adapter->RegisterBase = nullptr;
    _ZelFreeMemory(adapter->FamilyPrivate, __FILE__, __LINE__);
    adapter->FamilyPrivate = nullptr;
    return ZEL_SUCCESS;
}
