// Resets of a 100-gigabit adapter through the access layer: the default
// reset and the reset by kind, with the control queues shut and brought back
// around the shared code's reset and the data path restarted afterwards.
#include "ozuk_adapter.h"
#include "ozuk_common.h"
#include "ozuk_txrx.h"
#include "zel_debug.h"
#include "zel_firmware_calls.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kReset = 0x800;
constexpr STATUS_CODE kResetFailed = 0xC86A2005u;

u32 SharedType(u32 kind)
{
    switch (kind) {
    case 4:
        return 3;
    case 5:
        return 2;
    case 6:
        return 1;
    case 7:
        return 4;
    default:
        return 0;
    }
}

STATUS_CODE SharedReset(hw_100g *hw, u32 kind)
{
    const s32 status = ozuk_reset(hw, SharedType(kind));
    if (status == OZUK_ERR_RESET_FAILED)
        return kResetFailed;
    return status == OZUK_SUCCESS ? ZEL_SUCCESS : ZEL_INVALID_PARAMETER;
}

} // namespace

// The restart of an adapter opened for transmit and receive after a reset:
// current queues 0, the pool's buffers back, started again.
STATUS_CODE _ZelOzukRestartTxRxAfterReset(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!(adapter->InitFlags & OZUK_FLAG_TXRX))
        return ZEL_SUCCESS;
    block->CurrentTxQueue = 0;
    block->CurrentRxQueue = 0;
    _ZelResetAllTransmitBuffers(adapter);
    const STATUS_CODE status = ZelStartAdapter(handle);
    ZelSetCurrentTxQueue(handle, 0);
    ZelSetCurrentRxQueue(handle, 0);
    return status;
}

STATUS_CODE _ZelOzukResetAdapterEx(ADAPTER_HANDLE handle, u32 kind)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    hw_100g *hw = &block->Hw;
    if (kind == 7 && hw->multi_port_mode) {
        ZelMaskedDebugPrint(kReset, "PFR reset requested for MFQ in Switch Mode. No reset performed.\n");
        return OZUK_STATUS_NOT_SUPPORTED;
    }
    if (adapter->InitFlags == 0)
        return SharedReset(hw, kind);
    ZelStopAdapter(handle);
    if (kind == 9) {
        // Stand-in: activating new firmware comes with the update Parts; the
        // activation reset is refused until then.
        if (!block->QueueEnabled[1]) {
            ZelMaskedDebugPrint(kReset, "Admin Q is not enabled \n");
            return ZEL_SUCCESS;
        }
        ZelMaskedDebugPrint(kReset, "EMP Reset was not successfull - new FW was not activated.\n");
        return ZEL_NOT_IMPLEMENTED;
    }
    const bool driverless = ZelIsDriverlessMode() != 0;
    const bool admin = block->QueueEnabled[1] != 0, sideband = block->QueueEnabled[4] != 0;
    if (!driverless) {
        STATUS_CODE status = admin ? ZelShutdownControlQ(handle, 1) : ZEL_SUCCESS;
        if (status == ZEL_SUCCESS && sideband)
            status = ZelShutdownControlQ(handle, 4);
        if (status != ZEL_SUCCESS)
            return status;
    }
    STATUS_CODE status = SharedReset(hw, kind);
    if (status != ZEL_SUCCESS)
        return status;
    if (!driverless) {
        status = ZelInitializeAdminQ(handle, hw->cq[OZUK_CQ_ADMIN].rq_slots);
        if (status == ZEL_SUCCESS)
            status = ZelInitializeControlQ(handle, 4, hw->cq[OZUK_CQ_SIDEBAND].rq_slots);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return _ZelOzukRestartTxRxAfterReset(handle);
}

STATUS_CODE _ZelOzukResetAdapter(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kReset, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 kind = ZelGetFlashProgrammingMode(adapter) == 4 ? 5 : block->Hw.multi_port_mode ? 6 : 7;
    return _ZelOzukResetAdapterEx(handle, kind);
}
