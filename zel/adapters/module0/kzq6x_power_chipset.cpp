// Gigabit power features of the chipset LANs: K1 (the PHY interconnect's
// power state) and the jumbo-frame work-around, which marks the receive
// addresses valid around the shared code's PHY and MAC settings.
#include "kzq6x_loopback.h"

#include "public_call.h"
#include "shared/tavo_regs.h"
#include "shared/tavo_ykh8lan.h"
#include "zel_offload_calls.h"

namespace {

using namespace zel::module0;

constexpr u32 kKzq6xPowerChipsetMessages = ZEL_DEBUG_LINK_RESET;
constexpr u32 kCtrlExtJumbo = 1u << 12;
constexpr u32 kAddressValid = 1u << 31;

// The low register of receive-address entry n.
u32 ReceiveAddressLow(u32 n)
{
    return n < 16 ? TAVO_RA + 8 * n : 0x5460 + 8 * n;
}

} // namespace

STATUS_CODE _ZelKzq6xConfigureK1(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(kKzq6xPowerChipsetMessages, "K1 %s\n", enable ? "enabled" : "disabled");
    if (tavo_configure_k1_ykh8lan(HwOf(adapter), enable != 0) != TAVO_OK)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelWkh2ConfigureJumboFrames(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    tavo_hw *hw = HwOf(adapter);
    ZelMaskedDebugPrint(kKzq6xPowerChipsetMessages, "Jumbo Frames workaround %s\n", enable ? "enabled" : "disabled");
    if (enable == 1) {
        // Without a count the table is unknown: entry 0, the station
        // address, is not overwritten.
        const u32 n = ZelGetNumberOfRarEntries(handle);
        if (n) {
            WriteRegister(adapter, ReceiveAddressLow(n), 0xFFFFFFFFu);
            WriteRegister(adapter, ReceiveAddressLow(n) + 4, 0xFFFF);
            // An address entry that cannot be read keeps its address rather
            // than being written as a valid all-zero one.
            for (u32 i = 0; i <= n; i++)
                (void)ModifyRegister(adapter, ReceiveAddressLow(i) + 4, 0, kAddressValid);
        }
        if (tavo_wvq_jumbo_workaround_ykh8lan(hw, true) != TAVO_OK)
            return ZEL_CONFIGURATION_FAILED;
        // Extended control that cannot be read is left as it is; the answer
        // stays that of the work-around.
        (void)ModifyRegister(adapter, TAVO_CTRL_EXT, 0, kCtrlExtJumbo);
        return ZEL_SUCCESS;
    }
    // Anything but 1, a non-zero value included, switches the work-around off.
    if (tavo_wvq_jumbo_workaround_ykh8lan(hw, false) != TAVO_OK)
        return ZEL_CONFIGURATION_FAILED;
    (void)ModifyRegister(adapter, TAVO_CTRL_EXT, kCtrlExtJumbo, 0);
    return ZEL_SUCCESS;
}
