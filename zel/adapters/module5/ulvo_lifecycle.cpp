// Start, stop and reset of an open 40-gigabit adapter: a reset at one of
// five depths that stops the adapter, brings the admin queue back when it
// had run, and starts the adapter again when it carries traffic.
#include "ulvo_adapter.h"
#include "ulvo_common.h"
#include "ulvo_glue.h"
#include "ulvo_osdep.h"
#include "ulvo_status.h"
#include "zel_debug.h"
#include "zel_firmware_calls.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace {

constexpr u32 kReset = ZEL_DEBUG_RESET;
constexpr u32 kResetTrigger = 0xB8190;
constexpr u32 kResetStatus = 0xB8188;
constexpr u32 kFirmwareReady = 0xB6008;
constexpr u32 kFirmwareReadyBits = 0x18;
constexpr u32 kRxControlHashLow = 0x245900;
constexpr u32 kRxControlHashHigh = 0x245980;
constexpr STATUS_CODE kResetFailed = 0xC86A2005u;

enum ResetType : u32 { kFirmwareReset = 4, kGlobalReset = 5, kCoreReset = 6, kPfReset = 7, kVfReset = 8 };

STATUS_CODE DeviceReset(hw_40g *hw, u32 trigger, const char *failure)
{
    ulvo_wr32(hw, kResetTrigger, trigger);
    for (int poll = 0; poll < 600; poll++) {
        if (!(ulvo_rd32(hw, kResetStatus) & 0x3)) {
            ZelDelayMilliseconds(2500);
            return ZEL_SUCCESS;
        }
        ZelDelayMilliseconds(100);
    }
    ZelMaskedDebugPrint(kReset, "%s", failure);
    return kResetFailed;
}

} // namespace

STATUS_CODE _ZelUlvoStartAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!adapter || !interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Entering %s\n", __func__);
    if (!interface->adapter_stopped)
        return ZEL_SUCCESS;
    // With bit 31 the transmit and receive resources, the LAN HMC, the rings
    // and the link events are set up first; those steps come with the
    // module's traffic operations.
    interface->adapter_stopped = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoStopAdapter(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Entering %s\n", __func__);
    interface->adapter_stopped = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoResetAdapterHw(ADAPTER_HANDLE handle, u32 type)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    switch (type) {
    case kFirmwareReset:
        ulvo_write_reg_admin_path(hw, kResetTrigger, 4);
        return _ZelUlvoWaitForResetCompletion(handle);
    case kGlobalReset:
        return DeviceReset(hw, 2, "Global reset polling failed to complete.\n");
    case kCoreReset:
        return DeviceReset(hw, 1, "Core reset polling failed to complete.\n");
    case kPfReset: {
        if (ulvo_pf_reset(hw) != ULVO_SUCCESS) {
            ZelMaskedDebugPrint(kReset, "PF reset failed\n");
            return kResetFailed;
        }
        STATUS_CODE result = ZEL_SUCCESS;
        if ((ulvo_rd32(hw, kFirmwareReady) & kFirmwareReadyBits) != kFirmwareReadyBits &&
            _ZelUlvoWaitForResetCompletion(handle) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kReset, "Waiting for EMPR after PFR error failed\n");
            result = kResetFailed;
        }
        ulvo_wr32(hw, kRxControlHashHigh, 0);
        ulvo_wr32(hw, kRxControlHashLow, 0);
        return result;
    }
    case kVfReset:
        ZelMaskedDebugPrint(kReset, "VF reset currently not supported.\n");
        return ZEL_NOT_IMPLEMENTED;
    default:
        return ZEL_INVALID_PARAMETER;
    }
}

STATUS_CODE _ZelUlvoResetAdapterEx(ADAPTER_HANDLE handle, u32 type)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!adapter || !interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (adapter->InitFlags == 0)
        return _ZelUlvoResetAdapterHw(handle, type);
    const bool driverless = _ZelUlvoIsDriverless();
    ZelStopAdapter(handle);
    if (!driverless) {
        const STATUS_CODE stopped = ZelShutdownAdminQ(handle);
        if (stopped != ZEL_SUCCESS)
            return stopped;
    }
    const STATUS_CODE reset = _ZelUlvoResetAdapterHw(handle, type);
    if (reset != ZEL_SUCCESS)
        return reset;
    if (!driverless && interface->aq_initialized) {
        const STATUS_CODE started = ZelInitializeAdminQ(handle, interface->hw.num_asq_entries);
        if (started != ZEL_SUCCESS)
            return started;
    }
    if (!(adapter->InitFlags & ULVO_FLAG_QUEUES))
        return ZEL_SUCCESS;
    interface->current_tx_queue = 0;
    interface->current_rx_queue = 0;
    return ZelStartAdapter(handle);
}

STATUS_CODE _ZelUlvoResetAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!adapter || !interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(kReset, "Entering %s\n", __func__);
    const bool global = ZelGetFlashProgrammingMode(handle) == 1 && !interface->aq_initialized && adapter->InitFlags;
    const STATUS_CODE status = _ZelUlvoResetAdapterEx(handle, global ? kGlobalReset : kPfReset);
    interface->veb_seid = 0;
    return status;
}
