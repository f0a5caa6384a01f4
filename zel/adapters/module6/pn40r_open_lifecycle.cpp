/* Module 6's life cycle of an open adapter: start (the queue set-up after a
 * stop, the transmit mode brought into line), stop, reset and release. */
#include "pn40r_module.h"
#include "pn40r_queues.h"
#include "pn40r_txrx.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kPn40rOpenLifecycleEntering = ZEL_DEBUG_SDK_TRACE;
constexpr u32 kReset = ZEL_DEBUG_RESET;
constexpr u32 kRelease = ZEL_DEBUG_RELEASE;
// The table has one bit per VLAN ID: 128 words of 32 bits cover the IDs 0 to 4095.
constexpr u32 kVlanTable = 0x14000, kVlanTableWords = 128;
constexpr u32 kDmaControl = 0x20C7;

bool UsesTransmitAndReceive(const ADAPTER_STRUCTURE *adapter)
{
    return (adapter->InitFlags & ZEL_INIT_TXRX) != 0;
}

/* Starts the hardware, opens every VLAN and allocates and programs the
 * queues; the first failure's status. */
STATUS_CODE SetUpQueues(ADAPTER_HANDLE handle, pn40r_family_record *family)
{
    // A failure from here on returns before _ZelPn40rStartAdapter clears the stopped flag, so the
    // next start goes through the whole set-up again.
    const s32 started = pn40r_start_hw(&family->hw);
    if (started != PN40R_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "ERROR: Failed to start HW: %d\n", started);
        return ZEL_ADAPTER_INIT_FAILED;
    }
    // DMA control that cannot be read is not written back with its other
    // bits cleared; that failure, or a write that fails, is the answer.
    u32 value = 0;
    STATUS_CODE status = ZelReadMacRegister32(handle, kDmaControl, &value);
    if (status == ZEL_SUCCESS)
        status = ZelWriteMacRegister32(handle, kDmaControl, value | 0x80);
    if (status != ZEL_SUCCESS)
        return status;
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Setting VLAN_TABLE registers\n");
    for (u32 i = 0; i < kVlanTableWords; i++)
        ZelWriteMacRegister32(handle, kVlanTable + i, 0xFFFFFFFFu);
    // The transmit and the receive resources both have to exist before _ZelPn40rSetupTxRxResources
    // programs the ring locations into the hardware.
    status = _ZelPn40rAllocateTransmitResources(handle, PN40R_DEFAULT_AMOUNT);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kReset, "%s: ERROR: failed to allocate TX resources\n", "_ZelPn40rStartAdapter");
        return status;
    }
    status = _ZelPn40rAllocateReceiveResources(handle, PN40R_DEFAULT_AMOUNT);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kReset, "%s: ERROR: failed to allocate RX resources\n", "_ZelPn40rStartAdapter");
        return status;
    }
    ZelMaskedDebugPrint(kReset, "Setting up tx/rx resources and programming HW descriptor ring locations\n");
    status = _ZelPn40rSetupTxRxResources(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kReset, "%s: ERROR: failed to setup TX and RX resources\n", "_ZelPn40rStartAdapter");
    return status;
}

} // namespace

// The stopped flag decides how much is done. A start that follows another start without a stop
// between them leaves the hardware and the queues alone and merely compares the transmit mode. The
// flag is cleared after the set-up has succeeded, and also when the adapter was opened without
// transmit and receive and the set-up is skipped.
STATUS_CODE _ZelPn40rStartAdapter(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kPn40rOpenLifecycleEntering, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    pn40r_family_record *family = _ZelPn40rFamilyOf(handle);
    if (!family)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (_ZelPn40rStopped(adapter)) {
        if (!UsesTransmitAndReceive(adapter)) {
            ZelMaskedDebugPrint(kReset, "ZelPn40rStartAdapter: Skipping TX/RX register setup.\n");
        } else {
            const STATUS_CODE status = SetUpQueues(handle, family);
            if (status != ZEL_SUCCESS)
                return status;
        }
        _ZelPn40rStopped(adapter) = 0;
    }
    const u32 mode = ZelGetTxMode(handle);
    // Queue 0 stands for all queues in this comparison. That holds as long as the mode is changed
    // in all of them together, as the call below does.
    if (_ZelPn40rGetQueueTxMode(handle, 0) != mode)
        return _ZelPn40rSetTxModeInAllQueues(handle, mode);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rStopAdapter(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kPn40rOpenLifecycleEntering, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    pn40r_family_record *family = _ZelPn40rFamilyOf(handle);
    if (!family)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // An adapter opened without transmit and receive has no queues to stop. The answer is success
    // and the stopped flag keeps its value.
    if (!UsesTransmitAndReceive(adapter))
        return ZEL_SUCCESS;
    const s32 stopped = pn40r_stop_hw(&family->hw);
    if (stopped != PN40R_SUCCESS) {
        ZelMaskedDebugPrint(kReset, "%s: ERROR: Failed to stop HW: %d\n", __func__, stopped);
        return PN40R_ADAPTER_STOP_FAILED;
    }
    // Set after the hardware has really stopped. When pn40r_stop_hw fails the flag keeps its
    // value, so a following start does not set up queues that may still be running.
    _ZelPn40rStopped(adapter) = 1;
    return ZEL_SUCCESS;
}

// The steps build on each other: the stop sets the stopped flag, the buffers and the link are
// reset while the queues stand still, and the closing start sees the flag and sets up the queues
// that the hardware reset has wiped. The first failure ends the sequence and leaves the adapter
// stopped.
STATUS_CODE _ZelPn40rResetAdapter(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kPn40rOpenLifecycleEntering | kReset, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    pn40r_family_record *family = _ZelPn40rFamilyOf(handle);
    if (!family)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ZelStopAdapter(handle);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kReset, "%s: ERROR: Failed to stop adapter: %d\n", __func__, status);
        return status;
    }
    _ZelResetAllTransmitBuffers(adapter);
    _ZelPn40rSetupDefaultLinkSettings(adapter, &adapter->LinkSettings);
    // The adapter's own settings are passed, so _ZelPn40rResetLink has nothing to copy and checks
    // them as they stand; the null state spares it the reading of the link state.
    status = ZelResetLink(handle, &adapter->LinkSettings, nullptr);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kReset, "%s: ERROR: Failed to reset link: %d\n", __func__, status);
        return status;
    }
    s32 result = pn40r_reset_hw(&family->hw);
    // The reset leaves the decoders, the moderator chain and the DMA control
    // at their power-on values; the initialisation programs them again.
    if (result == PN40R_SUCCESS)
        result = pn40r_init_hw(&family->hw);
    if (result != PN40R_SUCCESS) {
        ZelMaskedDebugPrint(kReset, "%s: ERROR: Failed to reset HW: %d\n", __func__, result);
        return ZEL_ADAPTER_RESET_FAILED;
    }
    _ZelPn40rHardwareInitialized(adapter) = 0;
    return ZelStartAdapter(handle);
}

// Takes down what the opening built, in an order that keeps every step's needs alive: the queues
// are stopped and freed while the register window is still mapped, then the windows go, and the
// family record goes last. An unknown handle counts as already released and gives success.
STATUS_CODE _ZelPn40rReleaseAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kPn40rOpenLifecycleEntering, "_ZelPn40rReleaseAdapter %d:%d.%d flags=0x%08x\n", adapter->Location.Bus,
                        ZEL_LOCATION_DEVICE(adapter->Location), ZEL_LOCATION_FUNCTION(adapter->Location),
                        adapter->InitFlags);
    auto *family = static_cast<pn40r_family_record *>(adapter->FamilyPrivate);
    if (family && UsesTransmitAndReceive(adapter)) {
        // The result is not looked at, because the release goes on even if the hardware does not
        // stop.
        _ZelPn40rStopAdapter(handle);
        ZelMaskedDebugPrint(kRelease, "Freeing tx/rx resources\n");
        _ZelPn40rFreeTransmitResources(handle);
        // A receive queue that would not stop kept its ring through the free;
        // the adapter goes away now, so what is left goes with it.
        if (_ZelPn40rFreeReceiveResources(handle) != ZEL_SUCCESS && family->rx_queues) {
            for (u32 queue = 0; queue < family->rx_queue_count; queue++)
                _ZelPn40rFreeReceiveResourcesPerQueue(handle, queue);
        }
        // The record arrays are freed after the per-queue resources, because those are found
        // through the records.
        if (family->tx_queues)
            _ZelFreeMemory(family->tx_queues, __FILE__, __LINE__);
        if (family->rx_queues)
            _ZelFreeMemory(family->rx_queues, __FILE__, __LINE__);
        family->tx_queues = nullptr;
        family->rx_queues = nullptr;
    }
    if (adapter->RegisterBase) {
        ZelMaskedDebugPrint(kRelease, "Unmapping register set\n");
        ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, PN40R_REGISTER_WINDOW_BYTES);
        adapter->RegisterBase = nullptr;
    }
    if (adapter->MsixTable) {
        ZelMaskedDebugPrint(kRelease, "Unmapping Msi-x BAR\n");
        ZelUnmapAddress(adapter->MsixTable, adapter->MsixTablePhysical, PN40R_MSIX_WINDOW_BYTES);
        adapter->MsixTable = nullptr;
    }
    if (adapter->Bar4Base) {
        ZelMaskedDebugPrint(kRelease, "Unmapping global register set (BAR4)\n");
        ZelUnmapAddress(adapter->Bar4Base, adapter->Bar4BasePhysical, PN40R_BAR4_WINDOW_BYTES);
        adapter->Bar4Base = nullptr;
    }
    ZelMaskedDebugPrint(kRelease, "Freeing Adapter Interface\n");
    if (family)
        _ZelFreeMemory(family, __FILE__, __LINE__);
    // From now on _ZelPn40rFamilyOf gives null for this adapter, so a late start, stop or reset is
    // refused and does not use the freed record.
    adapter->FamilyPrivate = nullptr;
    return ZEL_SUCCESS;
}
