// The 10-gigabit adapter's life cycle: start, stop, reset of the adapter and
// of the PHY, and the release, which takes a partly built adapter as well.
#include "dulme_adapter.h"
#include "dulme_device_ids.h"
#include "dulme_queue.h"
#include "public_call.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_offload_calls.h"

namespace zel::dulme {
void ReleaseResources(ADAPTER_STRUCTURE *adapter);
}

namespace {

using namespace zel::dulme;

constexpr u32 kReset = 0x800u, kRelease = 0x400u, kSharedCode = 0x40u;

} // namespace

STATUS_CODE _ZelDulmeStartAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    if (!hw->adapter_stopped)
        return ZEL_SUCCESS;
    const s32 started = dulme_start_hw(hw);
    hw->adapter_stopped = 0;
    // A start whose rings could not be had leaves the adapter stopped, so the
    // next start takes them again (the allocations take only what is absent)
    // instead of answering success for an adapter that can neither send nor
    // receive.
    auto failed = [hw](const char *message, STATUS_CODE status) {
        ZelMaskedDebugPrint(kReset, "%s", message);
        hw->adapter_stopped = 1;
        return status;
    };
    const bool txrx = (adapter->InitFlags & DULME_FLAG_TXRX) != 0;
    if (txrx) {
        STATUS_CODE status = _ZelDulmeAllocateTransmitResources(handle, DULME_DEFAULT_DESCRIPTORS, 0);
        if (status != ZEL_SUCCESS)
            return failed("ZelDulmeStartAdapter failed to allocate TX resources\n", status);
        status = _ZelDulmeAllocateReceiveResources(handle, DULME_DEFAULT_DESCRIPTORS, 0);
        if (status != ZEL_SUCCESS)
            return failed("ZelDulmeStartAdapter failed to allocate RX resources\n", status);
        ZelMaskedDebugPrint(kReset, "Setting up tx/rx resources and programming HW descriptor ring locations\n");
        status = _ZelDulmeSetupTxRxResources(handle);
        if (status != ZEL_SUCCESS)
            return failed("ZelDulmeStartAdapter setup TX and RX resources failed\n", status);
    }
    if (started != DULME_OK || !txrx) {
        ZelMaskedDebugPrint(kReset, "Skipping TX/RX register setup.\n");
        return ZEL_SUCCESS;
    }
    // A packet-buffer split or a default that did not reach the registers is
    // the start's answer, as a ring that could not be set up is, and the next
    // start writes them again.
    DULME_PRIVATE *data = PrivateOf(adapter);
    STATUS_CODE status = _ZelDulmeSetNumberOfTxPB(handle, data->TxPacketBufferLayout);
    if (status == ZEL_SUCCESS)
        status = _ZelDulmeSetNumberOfRxPB(handle, data->RxPacketBufferLayout);
    if (status != ZEL_SUCCESS) {
        hw->adapter_stopped = 1;
        return status;
    }
    ZelMaskedDebugPrint(kReset, "Setup tx and rx defaults\n");
    status = _ZelDulmeSetupTxDefaults(handle);
    if (status != ZEL_SUCCESS)
        return failed("ZelDulmeSetupTxDefaults failed\n", status);
    status = _ZelDulmeSetupRxDefaults(handle);
    if (status != ZEL_SUCCESS)
        return failed("ZelDulmeSetupRxDefaults failed\n", status);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeStopAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    (void)dulme_stop_adapter(hw);
    hw->adapter_stopped = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeResetAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    const u32 code = CodeOf(adapter);
    // The reset goes on through a failed step, as the start does; the first
    // failed step makes the answer, so a reset that never reached the
    // hardware is not reported as done.
    bool reset = true;
    if (code == 0x30001 || code == 0x30002) {
        // The device reset bit is set into the control register as read: an
        // unread register is not written with its other bits cleared.
        u32 ctrl = 0;
        reset = ZelReadMacRegister32(adapter, 0x0, &ctrl) == ZEL_SUCCESS &&
                ZelWriteMacRegister32(adapter, 0x0, ctrl | 0x8) == ZEL_SUCCESS;
        ZelDelayMilliseconds(1);
        for (u32 i = 0; i < 10; i++) {
            ZelDelayMicroseconds(1);
            ZelReadMacRegister32(adapter, 0x0, &ctrl);
            if (!(ctrl & 0x8))
                break;
        }
        ZelDelayMilliseconds(50);
        if (hw->phy.ops.init)
            (void)hw->phy.ops.init(hw);
        (void)dulme_identify_phy(hw);
    }
    hw->phy.skip_overtemp_check = 1;
    hw->force_full_reset = _ZelDulmeCheckIfPhyResetIsBlocked(adapter) ? 0 : 1;
    if (dulme_reset_hw(hw) != DULME_OK)
        reset = false;
    if (hw->phy.type == 7)
        (void)dulme_setup_phy_link_speed(hw, 0xA0, 0);
    hw->phy.skip_overtemp_check = 0;
    if (hw->mac.slow_platform)
        ZelDelayMilliseconds(1000);
    _ZelDulmeResetAllTransmitBuffers(handle);
    adapter->OffloadMode = 0x50;
    DULME_PRIVATE *data = PrivateOf(adapter);
    if (TxQueue(adapter, 0) && TxQueue(adapter, 0)->Ring)
        _ZelDulmeSetCurrentTxQueue(handle, 0);
    if (RxQueue(adapter, 0) && RxQueue(adapter, 0)->Ring)
        _ZelDulmeSetCurrentRxQueue(handle, 0);
    if ((adapter->InitFlags & DULME_FLAG_TXRX) && _ZelDulmeSetDriverLoadedBit(adapter, 1) != ZEL_SUCCESS)
        reset = false;
    data->CurrentTxQueue = 0;
    data->CurrentRxQueue = 0;
    data->TxPacketBufferLayout = 0;
    data->RxPacketBufferLayout = 0;
    data->TxFifoSize = code == 0x30001 ? 0x50000 : 0x28000;
    data->RxFifoSize = code > 0x30002 ? 0x60000 : 0x80000;
    adapter->FamilyState = 0;
    hw->adapter_stopped = 1;
    const STATUS_CODE started = ZelStartAdapter(adapter);
    // The default link settings are put in force, loopback off included: a
    // PHY loopback survives the MAC reset and is taken down here.
    _ZelDulmeSetupDefaultLinkSettings(adapter, &adapter->LinkSettings);
    (void)_ZelDulmeSetLoopbackMode(handle, &adapter->LinkSettings);
    if (ZelGetOffloadCapabilities(handle) & 0x70000000u)
        (void)ZelEnableDoubleVlanTag(handle, 0);
    if (started == ZEL_SUCCESS && !reset) {
        ZelMaskedDebugPrint(kReset, "The hardware reset failed\n");
        return ZEL_ADAPTER_RESET_FAILED;
    }
    return started;
}

STATUS_CODE _ZelDulmeVfResetAdapter(ADAPTER_HANDLE)
{
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeResetPhy(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(kReset, "Calling into shared code to reset the PHY\n");
    dulme_hw *hw = HwOf(adapter);
    // The shared code's lines come along while reset-flow lines are on.
    u32 depth = 0;
    const bool pushed = ZelDebugPrintCheckAndPushMask(kReset, kSharedCode, &depth, 1) == ZEL_SUCCESS;
    hw->phy.skip_overtemp_check = 1;
    const s32 status = dulme_reset_phy(hw);
    hw->phy.skip_overtemp_check = 0;
    if (pushed)
        (void)ZelDebugPrintCheckAndPopMask(kReset, depth);
    if (status == DULME_OK)
        return ZEL_SUCCESS;
    return status == DULME_OP_ABSENT ? ZEL_NOT_IMPLEMENTED : ZEL_ADAPTER_RESET_FAILED;
}

STATUS_CODE _ZelDulmeReleaseAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_SUCCESS;
    if (adapter->FamilyPrivate && (adapter->InitFlags & DULME_FLAG_TXRX)) {
        ZelMaskedDebugPrint(kRelease, "Stopping adapter\n");
        _ZelDulmeStopAdapter(adapter);
        ZelDelayMilliseconds(10);
        ZelMaskedDebugPrint(kRelease, "Resetting adapter\n");
        ZelResetAdapter(adapter);
        (void)_ZelDulmeSetDriverLoadedBit(adapter, 0);
    }
    if (adapter->FamilyPrivate) {
        ZelMaskedDebugPrint(kRelease, "Freeing tx/rx resources\n");
        FreeRingsAtRelease(adapter);
    }
    ZelMaskedDebugPrint(kRelease, "Unmapping register set\n");
    ZelMaskedDebugPrint(kRelease, "Unmapping flash BAR\n");
    // The security-association table is the access layer's and goes back
    // with the adapter's entry, after this release.
    ZelMaskedDebugPrint(kRelease, "Freed IpSec Sa Info structures.\n");
    ZelMaskedDebugPrint(kRelease, "Freeing Adapter Interface\n");
    ReleaseResources(adapter);
    return ZEL_SUCCESS;
}
