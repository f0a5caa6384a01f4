// Gigabit external loopback: a plug on the connector returns what the port
// sends, so the PHY must link with itself. By PHY kind and requested speed
// the PHY is forced to a speed, autonegotiation is restarted with one
// advertised mode, or a PHY script runs; the JQ63 has its own sequence.
#include "kzq6x_loopback.h"

#include <initializer_list>

#include "public_call.h"
#include "shared/tavo_osdep.h"
#include "shared/tavo_regs.h"
#include "shared/tavo_zv15.h"
#include "zel_os.h"

namespace {

using namespace zel::module0;
using namespace zel::module0::loopback;

constexpr u32 kKzq6xLoopbackExternalRctl = 0x0100;
// The ZV20 board whose 1000 Mb/s external loopback is autonegotiated.
constexpr u16 kZv20AutonegotiatedExternalId = 0x12F3;

// Autonegotiation restarted through the public link reset with one mode
// advertised, waiting for it to complete.
void RestartAutonegotiation(ADAPTER_STRUCTURE *adapter, u32 mode)
{
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    settings.AutoNegEnabled = 1;
    settings.AutoNegAdvertisedSpeedDuplex = mode;
    settings.WaitForAutoNeg = 1;
    ZelResetLink(adapter, &settings, nullptr);
}

void ForcedSpeed(ADAPTER_STRUCTURE *adapter, u16 phy_value, u32 ctrl_value)
{
    SetPhy(adapter, 0, phy_value);
    ZelDelayMilliseconds(10);
    SetPhy(adapter, 0, (u16)(phy_value & ~0x8000));
    ZelDelayMilliseconds(10);
    RegisterBits(adapter, TAVO_CTRL, 0x300, ctrl_value);
}

// 10 or 100 Mb/s: autonegotiated with that mode alone on the Skarn-core and
// first Lodric-core PHYs, forced on the others.
bool LowSpeed(ADAPTER_STRUCTURE *adapter, u32 mode)
{
    const u32 phy = HwOf(adapter)->phy.type;
    if (phy == tavo_phy_ekw || phy == tavo_phy_zv17) {
        ZelMaskedDebugPrint(kExternalMessages, mode == 0x2
                                                   ? "Using AutoNeg with only 10M FULL for external loopback\n"
                                                   : "Using AutoNeg with only 100M FULL for external loopback\n");
        RestartAutonegotiation(adapter, mode);
        SetPhyEx(adapter, 776, 18, 0x0101);
        ZelDelayMilliseconds(500);
        return true;
    }
    if (mode == 0x2)
        ForcedSpeed(adapter, 0x8100, 0x1841);
    else
        ForcedSpeed(adapter, 0xA100, 0x1941);
    return true;
}

// The start of the Odrin and Dunvel scripts: 1000 Mb/s full duplex forced,
// the gigabit control and the PHY's specific control set.
void ForcedGigabitMaster(ADAPTER_STRUCTURE *adapter)
{
    SetPhy(adapter, 0, 0x0140);
    ZelDelayMilliseconds(10);
    SetPhy(adapter, 9, 0x1A00);
    SetPhy(adapter, 18, 0x0C10);
    SetPhy(adapter, 18, 0x1C10);
}

void HesrakGigabit(ADAPTER_STRUCTURE *adapter)
{
    ZelMaskedDebugPrint(kExternalMessages, "Setting up HESRAK 1gb external loopback\n");
    PhyExBits(adapter, 6, 16, 0, 0x20);
    RestartAutonegotiation(adapter, 0x20);
    ZelDelayMilliseconds(1000);
}

bool Gigabit(ADAPTER_STRUCTURE *adapter, u32 requested)
{
    tavo_hw *hw = HwOf(adapter);
    const u32 phy = hw->phy.type;
    const u32 code = CodeOf(adapter);
    if (phy == tavo_phy_zgq) {
        _ZelKzq6xEnableDunvelExternalLoopback1000(adapter);
        return true;
    }
    if (phy == tavo_phy_zgq_2) {
        _ZelKzq6xEnableOdrinExternalLoopback1000(adapter);
        return true;
    }
    if (adapter->DeviceId == kZv20AutonegotiatedExternalId) {
        ZelMaskedDebugPrint(kExternalMessages, "Setting up 1gb external loopback\n");
        RestartAutonegotiation(adapter, 0x20);
        ZelDelayMilliseconds(1000);
        return true;
    }
    if (phy == tavo_phy_m88 || (phy >= tavo_phy_zv17 && phy <= tavo_phy_zv20) || phy == tavo_phy_vt70q) {
        if (code < 68) {
            RestartAutonegotiation(adapter, 0x20);
            if (hw->phy.id == kQuillonPage6Reg16)
                PhyExBits(adapter, 6, 16, 0, 0x20);
            if (IsQuillonPage6Reg18(hw->phy.id))
                PhyExBits(adapter, 6, 18, 0, 0x08);
            PhyExBits(adapter, 0, 19, 0, 0x80);
        } else {
            SetPhyEx(adapter, 6, 18, 8);
            RegisterBits(adapter, TAVO_CTRL_EXT, 3u << 22, 0);
            PhyExBits(adapter, 0, 0, 0x5100, 0x1100);
            PhyExBits(adapter, 0, 0, 0, 0x200);
            PhyExBits(adapter, 0, 0, 0, 0x8000);
            RestartAutonegotiation(adapter, 0x20);
        }
        ZelDelayMilliseconds(100);
        return true;
    }
    if (phy == tavo_phy_ekw) {
        RegisterBits(adapter, TAVO_CTRL, 0x300, 0x1A41);
        ZelDelayMilliseconds(100);
        PhyExBits(adapter, 0, 11, 0, 0x8000);
        PhyExBits(adapter, 0, 17, 0, 0x1);
        for (u32 command : {0x045D000Bu, 0x045E3C00u, 0x045D0011u, 0x045E7553u}) {
            WriteRegister(adapter, TAVO_MDIC, command);
            ZelDelayMilliseconds(100);
        }
        SetPhy(adapter, 0, 0x8140);
        ZelDelayMilliseconds(100);
        SetPhyEx(adapter, 769, 16, 0x21C0);
        SetPhyEx(adapter, 776, 16, 0x0440);
        SetPhyEx(adapter, 776, 18, 0x0101);
        ZelDelayMilliseconds(500);
        RegisterBits(adapter, TAVO_CTRL, 0x300, 0x1A41);
        ZelDelayMilliseconds(100);
        return true;
    }
    if (phy == tavo_phy_ggzq83 || phy == tavo_phy_yqd || code == 31) {
        HesrakGigabit(adapter);
        return true;
    }
    if (phy == tavo_phy_zgq_3) {
        SetPhy(adapter, 0, 0x0140);
        SetPhy(adapter, 9, 0x1B00);
        SetPhy(adapter, 18, 0x1610);
        SetPhy(adapter, 0x1F37, 0x3F1C);
        return true;
    }
    if (code == 30) {
        ZelMaskedDebugPrint(kExternalMessages, "Setting up Bramil external loopback at 1gb\n");
        SetPhy(adapter, 18, 0);
        SetPhy(adapter, 9, 0x1B00);
        PhyBits(adapter, 0, 0, 0x8000);
        SetPhy(adapter, 29, 7);
        PhyBits(adapter, 30, 0, 0x8);
        SetPhy(adapter, 29, 0x10);
        PhyBits(adapter, 30, 0, 0x2);
        SetPhy(adapter, 29, 0x12);
        PhyBits(adapter, 30, 0, 0x1);
        return true;
    }
    if (requested == 0x8000) {
        ZelMaskedDebugPrint(kExternalMessages,
                            "Warning: No script provided for this PHY so defaulting to 'max' 100mbit extlb.\n");
        ForcedSpeed(adapter, 0xA100, 0x1941);
        return true;
    }
    ZelMaskedDebugPrint(kExternalMessages,
                        "Error: 1gb or max external loopback specified but no PHY type programmed.\n");
    return false;
}

} // namespace

u8 _ZelKzq6xSetExternalLoopback(ADAPTER_STRUCTURE *adapter, LINK_SETTINGS *settings)
{
    if (!adapter || !settings || !PrivateOf(adapter))
        return 0;
    const u32 requested = settings->ForcedSpeedDuplex;
    bool result = false;
    switch (requested) {
    case 0x2:
    case 0x8:
        result = LowSpeed(adapter, requested);
        break;
    case 0x20:
    case 0x8000:
        result = Gigabit(adapter, requested);
        break;
    default:
        result = false;
        break;
    }
    const u32 code = CodeOf(adapter);
    if (code == 53 || code == 54)
        SetPhy(adapter, 0x6051, 0x9004);
    else if (code == 67)
        SetPhyEx(adapter, 6, 18, 8);
    if (result)
        PrivateOf(adapter)->LoopbackMode = ZEL_LOOPBACK_MODE_EXTERNAL;
    return result ? 1 : 0;
}

u8 _ZelJQ63xSetExternalLoopback(ADAPTER_STRUCTURE *adapter, LINK_SETTINGS *settings)
{
    if (!adapter || !settings || !PrivateOf(adapter))
        return 0;
    tavo_hw *hw = HwOf(adapter);
    const u32 speed = settings->ForcedSpeedDuplex;
    const bool low = speed == 0x2 || speed == 0x8 || speed == 0x20;
    const bool high = speed == 0x400 || speed == 0x8000;
    if (!low && !high)
        return 0;
    u16 advertisement = 0;
    if (hw->phy.ops.read_reg)
        hw->phy.ops.read_reg(hw, 0x70020, &advertisement);
    advertisement = low ? (u16)(advertisement & ~0xA0) : (u16)(advertisement | 0xA0);
    if (hw->phy.ops.write_reg)
        hw->phy.ops.write_reg(hw, 0x70020, advertisement);
    ZelSetEeeParameter(adapter, 5, 0);
    tavo_set_eee_jq63(hw, false, false, false);
    if (hw->phy.ops.write_reg)
        hw->phy.ops.write_reg(hw, 0x7003E, 0);
    if (speed == 0x2) {
        SetPhy(adapter, 9, 0);
        ZelDelayMilliseconds(10);
        SetPhy(adapter, 4, 0x0061);
        ZelDelayMilliseconds(10);
    } else if (speed == 0x8) {
        SetPhy(adapter, 9, 0);
        ZelDelayMilliseconds(10);
    }
    SetPhy(adapter, 19, 0x8000);
    ZelDelayMilliseconds(10);
    SetPhy(adapter, 0, 0x1200);
    if (speed == 0x20 || high)
        ZelDelayMilliseconds(10);
    PrivateOf(adapter)->LoopbackMode = ZEL_LOOPBACK_MODE_EXTERNAL;
    return 1;
}

void _ZelKzq6xEnableOdrinExternalLoopback1000(ADAPTER_STRUCTURE *adapter)
{
    ForcedGigabitMaster(adapter);
    SetPhy(adapter, 0x1F35, 0x0065);
    SetPhy(adapter, 0x1837, 0x3F7C);
    SetPhy(adapter, 0x1437, 0x3FDC);
    SetPhy(adapter, 0x1237, 0x3F7C);
    SetPhy(adapter, 0x1137, 0x3FDC);
    ZelDelayMilliseconds(50);
}

void _ZelKzq6xEnableDunvelExternalLoopback1000(ADAPTER_STRUCTURE *adapter)
{
    WriteRegister(adapter, TAVO_CTRL, 0x00000040);
    WriteRegister(adapter, kKzq6xLoopbackExternalRctl, 0x0000803E);
    WriteRegister(adapter, TAVO_CTRL_EXT, 0x00000DD0);
    ForcedGigabitMaster(adapter);
    SetPhy(adapter, 0x1F37, 0x0076);
    SetPhy(adapter, 0x1F33, 1);
    SetPhy(adapter, 0x1F33, 0);
    ZelDelayMilliseconds(50);
}
