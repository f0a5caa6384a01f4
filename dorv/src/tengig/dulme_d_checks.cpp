// The 10-gigabit family's small checks: the fan-failure test of the
// fan-equipped adapter, the hardware-alarm check (fan or over-temperature by
// PHY type), the DMA-coalescing test of WQ72 and later, the PF-to-VF mailbox
// check, and the WQ72 time-sync test that picks a loopback mode first.
#include "dorv_internal.h"
#include "dorv_link.h"
#include "dorv_tests.h"
#include "dorv_timesync_tests.h"
#include "dorv_txrx_tests.h"
#include "dulme_d.h"
#include "../../zel/adapters/module3/dulme_adapter.h"
#include "../../zel/adapters/module3/shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_generic.h"

namespace {

constexpr u32 kInfoMask = 0x100000;
constexpr u32 kFailMask = 0x900000;
constexpr u32 kEsdp = 0x20;
constexpr u32 kFanFailPin = 0x2, kPinOutput = 0x200;
constexpr u32 kDmacr = 0x2400;
constexpr u32 kDmacEnable = 0x80000000u, kDmacWatchdog = 0xFFFF;
constexpr u32 kMailboxWord = 0xDEADBEEFu;

u16 HwDeviceId(_ADAPTER_NODE *node)
{
    const dulme_hw *hw = _DorvDulmeHw(node);
    return hw ? hw->device_id : 0;
}

} // namespace

STATUS_CODE _DorvDulmeTestFanFailure(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (_DorvDulmePhyType(node) != 2 || HwDeviceId(node) != DULME_DEVICE_FAN)
        return ZEL_NOT_IMPLEMENTED;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 esdp = 0;
    // A pin that cannot be read says nothing about the fan: the failed read
    // is the answer, not a working fan.
    STATUS_CODE read = ZelReadMacRegister32(handle, kEsdp, &esdp);
    if (read == ZEL_SUCCESS && (esdp & kPinOutput)) {
        // The fan's signal is read on pin 1 as an input.
        ZelWriteMacRegister32(handle, kEsdp, esdp & ~kPinOutput);
        read = ZelReadMacRegister32(handle, kEsdp, &esdp);
    }
    if (read != ZEL_SUCCESS)
        return read;
    return (esdp & kFanFailPin) ? DULME_FAN_FAILED : ZEL_SUCCESS;
}

STATUS_CODE _DorvDulmeCheckHwAlarm(_ADAPTER_NODE *node, void *)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    switch (_DorvDulmePhyType(node)) {
    case 2: {
        const u16 device = HwDeviceId(node);
        if (device == DULME_DEVICE_FAN)
            return DorvTestFanFailure(node);
        if (device == DULME_DEVICE_THERMAL)
            return dulme_tn_check_overtemp(_DorvDulmeHw(node)) != 0 ? DULME_OVERHEATED : ZEL_SUCCESS;
        return ZEL_NOT_IMPLEMENTED;
    }
    case 3:
    case 28: {
        u8 overheated = 0;
        if (ZelCheckOverheating(node->AdapterHandle, &overheated) != ZEL_SUCCESS)
            return ZEL_NOT_IMPLEMENTED;
        return overheated == 1 ? DULME_OVERHEATED : ZEL_SUCCESS;
    }
    default:
        return ZEL_NOT_IMPLEMENTED;
    }
}

STATUS_CODE _DorvWQ72TestDmac(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 dmacr = 0;
    // The enable bit goes in over the register's own value and the frames
    // are paced from its watchdog: a read that failed gives neither (and the
    // value put back at the end would be one never read), a write that
    // failed leaves coalescing off, so that the transfer would pass without
    // it. Either stops the test with its status, nothing sent.
    if (const STATUS_CODE read = ZelReadMacRegister32(handle, kDmacr, &dmacr); read != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kFailMask, "DMA coalescing control cannot be read\n");
        return read;
    }
    if (const STATUS_CODE enabled = ZelWriteMacRegister32(handle, kDmacr, dmacr | kDmacEnable);
        enabled != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kFailMask, "DMA coalescing cannot be enabled\n");
        return enabled;
    }
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketsToSend = 100;
    p.PacketPacingMicrosecondValue = (dmacr & kDmacWatchdog) << 6;
    p.IgnoreLinkStatus = 1;
    p.PacketFormat = 0xFFFFFFFFFF010000ull;
    LINK_SETTINGS settings = {};
    settings.Size = 36;
    settings.AutoNegAdvertisedSpeedDuplex = 0x80;
    settings.ForcedSpeedDuplex = 0x80;
    settings.LoopbackMode = 1;
    _DORV_EVENT stop = 0;
    const STATUS_CODE status = DorvTestTransmit(node, &settings, nullptr, 0, nullptr, &stop, p);
    // Coalescing goes back to what it was: the test undoes its own set-up.
    ZelWriteMacRegister32(handle, kDmacr, dmacr);
    return status;
}

STATUS_CODE _DorvDulmeTestIovMailbox(_ADAPTER_NODE *node, _ADAPTER_NODE *, _DORV_EVENT *)
{
    dulme_hw *hw = _DorvDulmeHw(node);
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kInfoMask, "\n");
    ZelMaskedDebugPrint(kInfoMask, "_DorvDulmeTestIovMailbox: Testing VF Mailbox\n");
    ZelMaskedDebugPrint(kInfoMask, " Sending message 0xDEADBEEF from PF to VF0\n");
    u32 message = kMailboxWord;
    dulme_write_mbx(hw, &message, 1, 0);
    ZelMaskedDebugPrint(kInfoMask, " Receiving message on VF\n");
    u32 word = 0;
    dulme_read_mbx(hw, &word, 1, 0);
    if (word == kMailboxWord) {
        ZelMaskedDebugPrint(kInfoMask, " Mail sent successfully\n");
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kInfoMask, " Message was not correct. Received nothing or 0x%08x instead of 0xDEADBEEF\n",
                        word);
    return DORV_PACKET_NOT_RECEIVED;
}

STATUS_CODE _DorvWQ72TestTimeSyncSupportinHw(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                             void *link_settings, _DORV_EVENT *stop)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (link_settings)
        return _DorvGenericTestTimeSyncSupportinHw(node, parameters, link_settings, stop);
    LINK_SETTINGS settings = {};
    if (_DorvGetDefaultLinkSettings(node, &settings) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kFailMask, "Unable to get link settings!\n");
        return DULME_TIMESYNC_FAILED;
    }
    const u32 phy = _DorvDulmePhyType(node);
    if (DorvIsTestSupported(node, DORV_TEST_TRANSCEIVER_LOOPBACK) == 1) {
        if (phy == 4 || phy == 5)
            settings.LoopbackMode = 3;
    } else if (DorvIsTestSupported(node, DORV_TEST_PHY_LOOPBACK) == 1 && phy != 8) {
        settings.LoopbackMode = 2;
    }
    return _DorvGenericTestTimeSyncSupportinHw(node, parameters, &settings, stop);
}
