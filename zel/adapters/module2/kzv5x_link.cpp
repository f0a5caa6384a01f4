// The first 10-gigabit link operations: default and current link settings,
// link state, link reset with flow control and MAC loopback, link-change
// detection and the clause-45 PHY register operations.
#include <string.h>

#include "kzv5x.h"
#include "mapped_register.h"
#include "zel_debug.h"
#include "zel_generic.h"

using namespace zel::kzv5x;

namespace {

constexpr u32 kLinkDebug = 0x2000u;
constexpr u32 kResetDebug = 0x1000u;
constexpr u32 kSpeedUp = 0x80, kSpeedDown = 0xFFFF;

// The loopback mode from the control register; a register that cannot be
// read gives no mode (no loopback would pass for the answer): the failure
// is the answer.
STATUS_CODE _ZelKzv5xGetLoopbackMode(ADAPTER_HANDLE handle, u32 *mode)
{
    u32 control = 0;
    const STATUS_CODE status = ZelReadMacRegister32(handle, DULM_CTRL, &control);
    *mode = (control & DULM_CTRL_LOOPBACK) ? 1 : 0;
    return status;
}

// A shared-code call of the link reset runs with the shared code's messages
// shown when the link reset's own messages are.
template <typename Call> u8 WithSharedDebug(Call call)
{
    u32 depth = 0;
    const bool pushed = ZelDebugPrintCheckAndPushMask(kResetDebug, 0x44, &depth, 1) == ZEL_SUCCESS;
    const u8 result = call();
    if (pushed)
        ZelDebugPrintCheckAndPopMask(kResetDebug, depth);
    return result;
}

STATUS_CODE FillState(ADAPTER_HANDLE handle, dulm_hw *hw, LINK_STATE *state)
{
    dulm_check_for_link(hw);
    u32 status = 0;
    if (ZelReadMacRegister32(handle, DULM_STATUS, &status) != ZEL_SUCCESS)
        status = 0;
    const bool up = status & DULM_STATUS_LU;
    state->LinkEstablished = up ? 1 : 0;
    state->SpeedDuplex = up ? kSpeedUp : kSpeedDown;
    state->LinkEstablishedCopy = up ? 1 : 0;
    state->FlowControl = hw->fc;
    state->MediaType = 1;
    return _ZelKzv5xGetLoopbackMode(handle, &state->LoopbackMode);
}

} // namespace

void _ZelKzv5xSetDefaultLinkSettings(ADAPTER_STRUCTURE *adapter)
{
    LINK_SETTINGS &settings = adapter->LinkSettings;
    settings.Size = sizeof(LINK_SETTINGS);
    settings.AutoNegEnabled = 1;
    settings.AutoNegAdvertisedSpeedDuplex = kSpeedUp;
    settings.AutoNegAdvertisedFlowControl = 0;
    settings.ForcedSpeedDuplex = kSpeedDown;
    settings.LoopbackMode = 0;
}

STATUS_CODE _ZelKzv5xGetLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    dulm_hw *hw = HwOf(adapter);
    if (!settings)
        return ZEL_INVALID_PARAMETER;
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    settings->Size = sizeof(LINK_SETTINGS);
    settings->AutoNegAdvertisedFlowControl = hw->fc;
    const STATUS_CODE loopback = _ZelKzv5xGetLoopbackMode(handle, &settings->LoopbackMode);
    if (loopback != ZEL_SUCCESS)
        return loopback;
    const LINK_SETTINGS &cached = adapter->LinkSettings;
    if (memcmp(settings, &cached, sizeof(LINK_SETTINGS)) != 0) {
        ZelMaskedDebugPrint(kLinkDebug, "ZelKzv5xGetLinkSettings: Current link settings do no match shared code.\n");
        ZelMaskedDebugPrint(kLinkDebug, "              Cached Settings    Current Settings:\n");
        ZelMaskedDebugPrint(kLinkDebug, "---------------------------------------------------\n");
        ZelMaskedDebugPrint(kLinkDebug, "Size           0x%08X             0x%08X\n", cached.Size, settings->Size);
        ZelMaskedDebugPrint(kLinkDebug, "AutoNeg FC     0x%08X             0x%08X\n",
                            cached.AutoNegAdvertisedFlowControl, settings->AutoNegAdvertisedFlowControl);
        ZelMaskedDebugPrint(kLinkDebug, "LoopbackMode   0x%08X             0x%08X\n", cached.LoopbackMode,
                            settings->LoopbackMode);
    }
    settings->AutoNegAdvertisedSpeedDuplex = kSpeedUp;
    settings->AutoNegEnabled = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzv5xGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state)
{
    if (!state)
        return ZEL_INVALID_PARAMETER;
    dulm_hw *hw = ValidHw(handle);
    if (!hw) {
        ZelMaskedDebugPrint(kLinkDebug, "ZelKzv5xGetLinkState: returning(%08X)\n", ZEL_INVALID_ADAPTER_HANDLE);
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    const STATUS_CODE status = FillState(handle, hw, state);
    ZelMaskedDebugPrint(kLinkDebug, "ZelKzv5xGetLinkState: returning(%08X)\n", status);
    ZelMaskedDebugPrint(kLinkDebug, " LinkEstablished = %d\n", state->LinkEstablished);
    ZelMaskedDebugPrint(kLinkDebug, " LinkFlowControl = 0x%x\n", state->FlowControl);
    ZelMaskedDebugPrint(kLinkDebug, " MediaPresent    = %d\n", state->LinkEstablishedCopy);
    ZelMaskedDebugPrint(kLinkDebug, " LoopbackMode    = 0x%x\n", state->LoopbackMode);
    return status;
}

// A loopback mode the shared code refuses is a bad argument, not a bad
// handle: the link reset answers 1 for it.
STATUS_CODE _ZelKzv5xResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings, LINK_STATE *state)
{
    ZelMaskedDebugPrint(0x11000, "Entering ZelKzv5xResetLink ....\n");
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    dulm_hw *hw = HwOf(adapter);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ZEL_SUCCESS;
    if (settings) {
        hw->fc = settings->AutoNegAdvertisedFlowControl;
        memcpy(&adapter->LinkSettings, settings, sizeof(LINK_SETTINGS));
        const u32 mode = settings->LoopbackMode;
        // A control register that could not be read or written leaves the
        // loopback or flow control unset: that failure is the answer, not a
        // refused mode.
        const zel::core::RegisterAccessWatch watch;
        u8 counted = 0;
        if (mode == DULM_LBM_NONE) {
            WithSharedDebug([&] { return dulm_set_loopback_mode(hw, DULM_LBM_NONE); });
            counted = WithSharedDebug([&] { return dulm_setup_fc(hw); });
        } else if (mode == DULM_LBM_INVALID) {
            counted = WithSharedDebug([&] { return dulm_setup_fc(hw); });
        } else {
            counted = WithSharedDebug([&] { return dulm_set_loopback_mode(hw, mode); });
        }
        status = watch.Checked(ZEL_SUCCESS);
        if (status == ZEL_SUCCESS && !counted)
            status = ZEL_INVALID_PARAMETER;
    }
    LINK_STATE local = {};
    local.Size = sizeof(LINK_STATE);
    LINK_STATE *target = state ? state : &local;
    const STATUS_CODE filled = FillState(handle, hw, target);
    if (status == ZEL_SUCCESS)
        status = filled;
    if (!target->LinkEstablished)
        status = KZV5X_NO_LINK;
    ZelMaskedDebugPrint(kResetDebug, "               Cached Settings    Current Settings:\n");
    ZelMaskedDebugPrint(kResetDebug, "---------------------------------------------------\n");
    ZelMaskedDebugPrint(kResetDebug, "AutoNeg FC     0x%08X             0x%08X\n",
                        adapter->LinkSettings.AutoNegAdvertisedFlowControl, hw->fc);
    ZelMaskedDebugPrint(kResetDebug, "LoopbackMode   0x%08X             0x%08X\n", adapter->LinkSettings.LoopbackMode,
                        target->LoopbackMode);
    return status;
}

u8 _ZelKzv5xHasLinkChanged(ADAPTER_HANDLE handle)
{
    if (!ValidHw(handle))
        return 0;
    return (_ZelReadMacReg(handle, DULM_ICR) & 0x4) ? 1 : 0;
}

STATUS_CODE _ZelKzv5xSetPhyDevice(ADAPTER_HANDLE handle, u32 device)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (device != 1 && device != 3 && device != 4)
        return ZEL_INVALID_PARAMETER;
    hw->mdio_device = device;
    return ZEL_SUCCESS;
}

u32 _ZelKzv5xGetPhyAddress(ADAPTER_HANDLE handle)
{
    const dulm_hw *hw = ValidHw(handle);
    return hw ? hw->mdio_device : 0xFFFFFFFFu;
}

STATUS_CODE _ZelKzv5xGetPhyId(ADAPTER_HANDLE handle, u32 *id)
{
    const dulm_hw *hw = ValidHw(handle);
    if (!hw || !id)
        return ZEL_INVALID_PARAMETER;
    *id = hw->phy_id;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzv5xReadPhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 *value)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value || reg > 0xFFFF)
        return ZEL_INVALID_PARAMETER;
    // An MDIO cycle that never finished is a time-out, not a register
    // that reads whatever the data register last held. A cycle command the
    // OS layer could not write, or a busy bit or data it could not read, is
    // that failure: the PHY never gave the value, or never took the write.
    const zel::core::RegisterAccessWatch watch;
    return watch.Checked(dulm_read_phy_reg_done(hw, reg, 0, hw->mdio_device, value) ? ZEL_SUCCESS
                                                                                    : ZEL_TIMEOUT_ERROR);
}

STATUS_CODE _ZelKzv5xWritePhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 value)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (reg > 0xFFFF)
        return ZEL_INVALID_PARAMETER;
    const zel::core::RegisterAccessWatch watch;
    return watch.Checked(dulm_write_phy_reg_done(hw, reg, 0, hw->mdio_device, value) ? ZEL_SUCCESS
                                                                                     : ZEL_TIMEOUT_ERROR);
}
