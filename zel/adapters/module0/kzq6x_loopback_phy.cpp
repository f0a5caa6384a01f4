// Gigabit PHY loopback: the dispatcher that picks the register sequence of
// the adapter's PHY kind, and one sequence per kind (ZGQ, ZFQ, Lodric-core,
// Skarn-core, Qualdor, Yorskman, Hesrak, Pelio over Tembrix, integrated M88,
// the ZQ63's external PHY, the JQ40 and JQ63 PHYs). Each forces the PHY into
// loopback at 10, 100, 1000 or (JQ63) 2500 Mb/s and the MAC to the same
// speed; 1 done, 0 refused.
#include "kzq6x_loopback.h"

#include "public_call.h"
#include "shared/tavo_osdep.h"
#include "shared/tavo_phy_access.h"
#include "shared/tavo_phy_paths.h"
#include "shared/tavo_regs.h"
#include "zel_os.h"

namespace {

using namespace zel::module0;
using namespace zel::module0::loopback;

constexpr u32 kKzq6xLoopbackPhyRctl = 0x0100;
constexpr u32 kJq63PhyControlWindow = 0x0E04;
constexpr u32 kZq63Attempts = 10;
constexpr u32 kQualdorPolls = 500;

void InvalidSpeed(u32 speed)
{
    ZelMaskedDebugPrint(kMessages, "Invalid speed value loopback mode \"%d\"\n", (int)speed);
}

// MAC CTRL with the speed field replaced; left alone when it cannot be read.
void WriteControlSpeed(ADAPTER_STRUCTURE *adapter, u32 value)
{
    (void)ModifyRegister(adapter, TAVO_CTRL, 0x300u, value);
}

// The stopped byte as the dispatcher found it, put back on every return.
class StoppedCleared {
public:
    explicit StoppedCleared(ADAPTER_STRUCTURE *adapter) : adapter_(adapter), saved_(Stopped(adapter))
    {
        Stopped(adapter_) = 0;
    }
    ~StoppedCleared() { Stopped(adapter_) = saved_; }
    StoppedCleared(const StoppedCleared &) = delete;
    StoppedCleared &operator=(const StoppedCleared &) = delete;

private:
    ADAPTER_STRUCTURE *adapter_;
    u8 saved_;
};

void Refuse()
{
    ZelMaskedDebugPrint(kMessages, "tavo_set_phy_loopback called on non-supported adapter.  No action.\n");
}

u8 DefaultPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed)
{
    if (HwOf(adapter)->phy.type == tavo_phy_m88) {
        ZelMaskedDebugPrint(kMessages, "Enabling Q88E1000 loopback mode.\n");
        return _ZelKzq6xSetIntegratedM88PhyLoopback(adapter, speed);
    }
    ZelMaskedDebugPrint(kMessages, "Enabling ZGQ07A loopback mode.\n");
    return _ZelKzq6xSetZgqPhyLoopback(adapter, speed);
}

u8 DispatchPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed)
{
    const tavo_hw *hw = HwOf(adapter);
    const u32 code = CodeOf(adapter);
    const u32 phy = hw->phy.type;
    switch (code) {
    case 3:
        if (!Copper(adapter)) {
            Refuse();
            return 0;
        }
        ZelMaskedDebugPrint(kMessages, "Enabling ZQ63-{GC,PC} PHYloopback workaround\n");
        for (u32 attempt = 0; attempt < kZq63Attempts; attempt++) {
            if (_ZelKzq6xSetNonIntegratedPhyLoopback(adapter))
                return 1;
        }
        return 0;
    case 6:
        if (!Copper(adapter)) {
            Refuse();
            return 0;
        }
        ZelMaskedDebugPrint(kMessages, "Enabling Q88E1000 loopback mode.\n");
        return _ZelKzq6xSetIntegratedM88PhyLoopback(adapter, speed);
    case 31:
        ZelMaskedDebugPrint(kMessages, "Enabling Yorskman for Solgrave loopback mode.\n");
        return _ZelKzq6xSetYorskmanPhyLoopback(adapter, speed);
    case 40:
        if (phy == tavo_phy_zgq_3) {
            ZelMaskedDebugPrint(kMessages, "Enabling ZGQ07A loopback mode.\n");
            return _ZelKzq6xSetZgqPhyLoopback(adapter, speed);
        }
        ZelMaskedDebugPrint(kMessages, "Enabling Q88E1000 loopback mode.\n");
        return _ZelKzq6xSetHesrakPhyLoopback(adapter, speed);
    case 11:
    case 13:
    case 20:
        ZelMaskedDebugPrint(kMessages, "Enabling ZGQ07A loopback mode.\n");
        return _ZelKzq6xSetZgqPhyLoopback(adapter, speed);
    case 61:
    case 62:
        ZelMaskedDebugPrint(kMessages, "Enabling Irnok/Pemaro/GarvikDowns/Qualdor loopback mode.\n");
        return _ZelKzq6xSetQualdorPhyLoopback(adapter, speed);
    case 68:
    case 69:
        ZelMaskedDebugPrint(kMessages, "Enabling Calderwyn/Wickhalden loopback mode.\n");
        return _ZelJQ40SetZgqPhyLoopback(adapter, speed);
    case 70:
        ZelMaskedDebugPrint(kMessages, "Enabling Yardmoss loopback mode.\n");
        return _ZelJQ63SetZgqPhyLoopback(adapter, speed);
    case 7:
    case 8:
    case 30:
        ZelMaskedDebugPrint(kMessages, "Enabling Q88E1000 loopback mode.\n");
        return _ZelKzq6xSetIntegratedM88PhyLoopback(adapter, speed);
    default:
        break;
    }
    if (code >= 50 && code <= 58) {
        ZelMaskedDebugPrint(kMessages, "Enabling Pelio loopback mode for phy %d.\n", (int)phy);
        if (phy == tavo_phy_yqd)
            return _ZelKzq6xSetYorskmanPhyLoopback(adapter, speed);
        if (phy == tavo_phy_ekw)
            return _ZelKzq6xSetSkarnPhyLoopback(adapter, speed);
        if (phy >= tavo_phy_zv17 && phy <= tavo_phy_zv20)
            return _ZelKzq6xSetLodricPhyLoopback(adapter, speed);
        return _ZelKzq6xSetPelioLoopback(adapter, speed);
    }
    ZelMaskedDebugPrint(kMessages, "Falling to DEFAULT PHY LB enable\n");
    return DefaultPhyLoopback(adapter, speed);
}

} // namespace

u8 _ZelKzq6xSetPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed)
{
    if (!adapter || !PrivateOf(adapter))
        return 0;
    StoppedCleared stopped(adapter);
    const u8 result = DispatchPhyLoopback(adapter, speed);
    if (result == 1)
        PrivateOf(adapter)->LoopbackMode = ZEL_LOOPBACK_MODE_PHY;
    return result;
}

u8 _ZelKzq6xSetZgqPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed)
{
    tavo_hw *hw = HwOf(adapter);
    hw->mac.autoneg = false;
    u32 value = 0;
    switch (speed) {
    case 100:
        ZelMaskedDebugPrint(kMessages, "Setting ZGQ07B PHY into loopback at 100 Mbps\n");
        SetPhy(adapter, 0, 0x6100);
        value = 0x1901;
        break;
    case 1000:
        ZelMaskedDebugPrint(kMessages, "Setting ZGQ07B PHY into loopback at 1000 Mbps\n");
        SetPhy(adapter, 0, 0x4140);
        ZelDelayMilliseconds(250);
        value = 0x1A01;
        break;
    case 10:
        ZelMaskedDebugPrint(kMessages, "Setting ZGQ07B PHY into loopback at 10 Mbps\n");
        SetPhy(adapter, 0, 0x4100);
        PhyBits(adapter, 16, 0, 0x4000);
        value = 0x1801;
        break;
    default:
        InvalidSpeed(speed);
        ZelDelayMicroseconds(500);
        return 0;
    }
    u32 ctrl = 0;
    if (ZelReadMacRegister32(adapter, TAVO_CTRL, &ctrl) != ZEL_SUCCESS) {
        // Device control is left as it is rather than written over 0.
        ZelDelayMicroseconds(500);
        return 1;
    }
    ctrl = (ctrl & ~0x300u) | value;
    if (IsChipsetLan(CodeOf(adapter)))
        ctrl |= 0x40;
    WriteRegister(adapter, TAVO_CTRL, ctrl);
    if (!Copper(adapter) && ReadBitsClear(adapter, TAVO_STATUS, 0x1))
        ctrl |= 0xC0;
    WriteRegister(adapter, TAVO_CTRL, ctrl);
    ZelDelayMicroseconds(500);
    return 1;
}

u8 _ZelKzq6xSetZfqPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed)
{
    HwOf(adapter)->mac.autoneg = false;
    u32 value = 0;
    if (speed == 10) {
        ZelMaskedDebugPrint(kMessages, "Setting ZFQ PHY into loopback at 10 Mbps\n");
        SetPhy(adapter, 0, 0x4100);
        value = 0x1841;
    } else if (speed == 100 || speed == 1000) {
        ZelMaskedDebugPrint(kMessages, "Setting ZFQ PHY into loopback at 100 Mbps\n");
        SetPhy(adapter, 0, 0x6100);
        value = 0x1941;
    } else {
        InvalidSpeed(speed);
        ZelDelayMicroseconds(500);
        return 0;
    }
    WriteControlSpeed(adapter, value);
    ZelDelayMicroseconds(500);
    return 1;
}

u8 _ZelKzq6xSetLodricPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed)
{
    if (HwOf(adapter)->phy.type == tavo_phy_zv17_b) {
        ZelMaskedDebugPrint(kMessages, "Entering Rostmarch special PHY setup\n");
        PhyBits(adapter, 21, 0x8, 0);
        PhyExBits(adapter, 776, 18, 0, 0x1);
        SetPhyEx(adapter, 0, 19, 0x8001);
    }
    SetPhy(adapter, 0, speed == 10 ? 0x4100 : speed == 100 ? 0x6100 : 0x4140);
    ZelDelayMilliseconds(500);
    return 1;
}

u8 _ZelKzq6xSetSkarnPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed)
{
    ZelMaskedDebugPrint(kMessages, "Enabling Skarn PHY Loopback\n");
    if (speed == 10) {
        SetPhy(adapter, 0, 0x4100);
    } else if (speed == 100) {
        SetPhy(adapter, 0, 0x6100);
    } else {
        SetPhy(adapter, 20, 0x002C);
        SetPhy(adapter, 0, 0x4140);
    }
    static const u16 kDebugPairs[4][2] = {{0x29, 0}, {0x11, 0}, {0x0B, 0}, {0x03, 0x03FF}};
    for (const auto &pair : kDebugPairs) {
        SetPhy(adapter, 29, pair[0]);
        SetPhy(adapter, 30, pair[1]);
    }
    ZelDelayMilliseconds(250);
    SetPhyEx(adapter, 769, 16, 0x21C0);
    SetPhyEx(adapter, 776, 16, 0x0440);
    SetPhyEx(adapter, 776, 18, 0x0101);
    ZelDelayMilliseconds(500);
    return 1;
}

u8 _ZelKzq6xSetQualdorPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed)
{
    if (speed == 1000) {
        ZelMaskedDebugPrint(kMessages, "Setting Qualdor PHY into loopback at 1000 Mbps\n");
        SetPhy(adapter, 0, 0x4140);
    } else if (speed == 100) {
        ZelMaskedDebugPrint(kMessages, "Setting Qualdor PHY into loopback at 100 Mbps\n");
        SetPhy(adapter, 0, 0x6100);
    }
    const u8 result = _ZelKzq6xSetZgqPhyLoopback(adapter, speed);
    for (u32 poll = 0; poll < kQualdorPolls; poll++) {
        const u32 status = ReadRegister(adapter, TAVO_STATUS);
        if (status & 0x3) {
            const int count = (int)(poll * 10);
            ZelMaskedDebugPrint(ZEL_DEBUG_DIAG | kMessages, "Qualdor link up indication after %d iterations\n", count);
            if (speed == 1000 && (status & 0x80)) {
                ZelMaskedDebugPrint(kMessages, "Qualdor 1gb loopback link detected after %d iterations\n", count);
                break;
            }
            if (speed == 100 && (status & 0x40)) {
                ZelMaskedDebugPrint(kMessages, "Qualdor 100mbit loopback link detected after %d iterations\n",
                                    count);
                break;
            }
            if (speed == 10) {
                ZelMaskedDebugPrint(kMessages, "Qualdor 10mbit loopback link detected after %d iterations\n",
                                    count);
                break;
            }
        }
        ZelDelayMilliseconds(10);
    }
    return result;
}

u8 _ZelKzq6xSetYorskmanPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed)
{
    const u32 code = CodeOf(adapter);
    if (code == 31)
        RegisterBits(adapter, TAVO_CTRL, 0, 0x80);
    u16 speed_code = 4;
    if (speed == 1000) {
        speed_code = 6;
        ZelMaskedDebugPrint(kMessages, "Setting Yorskman PHY into loopback at 1000 Mbps\n");
    } else if (speed == 100) {
        speed_code = 5;
        ZelMaskedDebugPrint(kMessages, "Setting Yorskman PHY into loopback at 100 Mbps\n");
    } else {
        ZelMaskedDebugPrint(kMessages, "Setting Yorskman PHY into loopback at 10 Mbps\n");
    }
    PhyExBits(adapter, 2, 21, 0x7, speed_code);
    PhyBits(adapter, 0, 0, 0x8000);
    ZelDelayMilliseconds(1);
    if (code != 31) {
        PhyExBits(adapter, 769, 16, 0, 0x0C);
        PhyExBits(adapter, 776, 16, 0, 0x40);
        PhyExBits(adapter, 769, 16, 0, 0x40);
        PhyExBits(adapter, 769, 20, 0, 0x400);
    }
    return _ZelKzq6xSetZgqPhyLoopback(adapter, speed);
}

u8 _ZelKzq6xSetHesrakPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed)
{
    HwOf(adapter)->mac.autoneg = false;
    SetPhy(adapter, 0x1830, 0x01CC);
    switch (speed) {
    case 100:
        ZelMaskedDebugPrint(kMessages, "Setting Hesrak PHY into loopback at 100 Mbps\n");
        SetPhy(adapter, 0x55, 0x1045);
        SetPhy(adapter, 0, 0xA100);
        SetPhy(adapter, 0, 0x6100);
        break;
    case 1000:
        ZelMaskedDebugPrint(kMessages, "Setting Hesrak PHY into loopback at 1000 Mbps\n");
        SetPhy(adapter, 0x55, 0x1046);
        SetPhy(adapter, 0, 0x4140);
        break;
    case 10:
        ZelMaskedDebugPrint(kMessages, "Setting Hesrak PHY into loopback at 10 Mbps\n");
        SetPhy(adapter, 0x55, 0x1044);
        SetPhy(adapter, 0, 0x8100);
        SetPhy(adapter, 0, 0x4100);
        break;
    default:
        InvalidSpeed(speed);
        Phy(adapter, 0);
        return 0;
    }
    Phy(adapter, 0);
    return 1;
}

u8 _ZelKzq6xSetPelioLoopback(ADAPTER_STRUCTURE *adapter, u32 speed)
{
    tavo_hw *hw = HwOf(adapter);
    u8 result = 0;
    if (hw->phy.type == tavo_phy_zgq_3 || hw->phy.type == tavo_phy_yqd) {
        ZelMaskedDebugPrint(kMessages, "Enabling Pelio Tembrix phy loopback mode.\n");
        tavo_write_tlsk_reg_generic(hw, 31, speed == 100 ? 0x2390 : speed == 1000 ? 0x2590 : 0x2190);
        u16 value = 0;
        tavo_read_tlsk_reg_generic(hw, 2, &value);
        tavo_write_tlsk_reg_generic(hw, 2, (u16)(value & ~0x2));
        tavo_read_tlsk_reg_generic(hw, 3, &value);
        tavo_write_tlsk_reg_generic(hw, 3, (u16)(value & ~0x1000));
        if (speed < 1000)
            PhyBits(adapter, 16, 0, 0x4000);
        result = _ZelKzq6xSetQualdorPhyLoopback(adapter, speed);
    } else if (hw->phy.type == tavo_phy_zfq) {
        result = _ZelKzq6xSetZfqPhyLoopback(adapter, speed);
    }
    if (result == 1)
        RegisterBits(adapter, TAVO_CTRL_EXT, 1u << 19, 1u << 15);
    return result;
}

void _ZelKzq6xDisableM88PhyReceiver(ADAPTER_STRUCTURE *adapter)
{
    SetPhy(adapter, 29, 0x001F);
    SetPhy(adapter, 30, 0x8FFC);
    SetPhy(adapter, 29, 0x001A);
    SetPhy(adapter, 30, 0x8FF0);
}

u8 _ZelKzq6xSetIntegratedM88PhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed)
{
    tavo_hw *hw = HwOf(adapter);
    hw->mac.autoneg = false;
    u8 result = 0;
    if (speed == 10 || speed == 100 || speed == 1000) {
        ZelMaskedDebugPrint(kMessages, speed == 10    ? "Setting Q88E1000 PHY into loopback at 10 Mbps\n"
                                       : speed == 100 ? "Setting Q88E1000 PHY into loopback at 100 Mbps\n"
                                                      : "Setting Q88E1000 PHY into loopback at 1000 Mbps\n");
        if (ZelGetLinkMode(adapter) == ZEL_LINK_MODE(SGMII))
            RegisterBits(adapter, TAVO_PCS_LCTL, 0x3F, speed == 10 ? 0x39 : speed == 100 ? 0x3B : 0x3D);
        const u32 id = hw->phy.id;
        const bool short_setup = id == 0x01410C00u || IsQuillonPage6Reg18(id);
        if (short_setup) {
            SetPhy(adapter, 22, 0);
        } else {
            SetPhy(adapter, 16, 0x0808);
            SetPhy(adapter, 0, 0x9140);
            SetPhy(adapter, 0, 0x8140);
            if (speed != 1000) {
                SetPhy(adapter, 0, 0x8100);
                SetPhy(adapter, 20, speed == 10 ? 0x0C04 : 0x0C14);
                SetPhy(adapter, 0, speed == 10 ? 0x8100 : 0xE100);
            }
        }
        SetPhy(adapter, 0, speed == 10 ? 0x4100 : speed == 100 ? 0x6100 : 0x4140);
        u32 value = speed == 10 ? 0x18C1 : speed == 100 ? 0x19C1 : 0x1A01;
        // Device control that cannot be read is left as it is; a re-read
        // that fails keeps the value just written.
        u32 ctrl = 0;
        const bool ctrl_read = ZelReadMacRegister32(adapter, TAVO_CTRL, &ctrl) == ZEL_SUCCESS;
        if (ctrl_read && speed == 1000) {
            const u32 media = ZelGetMediaType(adapter);
            if (media == ZEL_MEDIA_SERDES) {
                ctrl = (ctrl & ~0x300u) | value;
                WriteRegister(adapter, TAVO_CTRL, ctrl);
                ZelDelayMilliseconds(100);
                if (u32 now = 0; ZelReadMacRegister32(adapter, TAVO_CTRL, &now) == ZEL_SUCCESS)
                    ctrl = now;
            }
            if (media != ZEL_MEDIA_COPPER) {
                if (ReadBitsClear(adapter, TAVO_STATUS, 0x1)) {
                    ZelMaskedDebugPrint(kMessages, "Link seems unstable in PHY Loopback setup\n");
                    value |= 0xC0;
                }
            } else if (hw->phy.type == tavo_phy_m88) {
                value = 0x1A81;
            }
        }
        if (ctrl_read)
            WriteRegister(adapter, TAVO_CTRL, (ctrl & ~0x300u) | value);
        result = 1;
    } else {
        InvalidSpeed(speed);
    }
    Phy(adapter, 0);
    _ZelKzq6xDisableM88PhyReceiver(adapter);
    ZelDelayMicroseconds(500);
    Phy(adapter, 16);
    Phy(adapter, 20);
    return result;
}

void _ZelKzq6xResetJorvanClkAndCrs(ADAPTER_STRUCTURE *adapter)
{
    PhyBits(adapter, 20, 0, 0x70);
    PhyBits(adapter, 16, 0, 0x800);
}

u8 _ZelKzq6xSetNonIntegratedPhyLoopback(ADAPTER_STRUCTURE *adapter)
{
    RegisterBits(adapter, TAVO_CTRL, 0, 0x1A81);
    PhyBits(adapter, 16, 0x60, 0);
    tavo_phy_commit(HwOf(adapter));
    _ZelKzq6xResetJorvanClkAndCrs(adapter);
    SetPhy(adapter, 0, 0x8100);
    ZelDelayMicroseconds(500);
    _ZelKzq6xResetJorvanClkAndCrs(adapter);
    _ZelKzq6xDisableM88PhyReceiver(adapter);
    PhyBits(adapter, 0, 0, 0x4000);
    _ZelKzq6xResetJorvanClkAndCrs(adapter);
    return Phy(adapter, 0) == 0x4100 && Phy(adapter, 20) == 0x0070 && Phy(adapter, 29) == 0x001A;
}

u8 _ZelJQ40SetZgqPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed)
{
    u16 value = 0, speed_code = 0;
    u32 ctrl_speed = 0;
    switch (speed) {
    case 100:
        ZelMaskedDebugPrint(kMessages, "Setting JQ40 PHY into loopback at 100 Mbps\n");
        value = 0x6100, speed_code = 5, ctrl_speed = 0x100;
        break;
    case 1000:
        ZelMaskedDebugPrint(kMessages, "Setting JQ40 PHY into loopback at 1000 Mbps\n");
        value = 0x4140, speed_code = 6, ctrl_speed = 0x200;
        break;
    case 10:
        ZelMaskedDebugPrint(kMessages, "Setting JQ40 PHY into loopback at 10 Mbps\n");
        value = 0x4100, speed_code = 4, ctrl_speed = 0;
        break;
    default:
        ZelDelayMicroseconds(500);
        return 0;
    }
    RegisterBits(adapter, TAVO_CTRL_EXT, 3u << 22, 0);
    WriteControlSpeed(adapter, 0x1801 | ctrl_speed);
    PhyExBits(adapter, 2, 21, 0x7, (u16)(speed_code | 0x4000));
    SetPhy(adapter, 0, (u16)(value | 0x8000));
    ZelDelayMilliseconds(250);
    SetPhy(adapter, 0, value);
    ZelDelayMilliseconds(250);
    ZelDelayMicroseconds(500);
    return 1;
}

u8 _ZelJQ63SetZgqPhyLoopback(ADAPTER_STRUCTURE *adapter, u32 speed)
{
    tavo_hw *hw = HwOf(adapter);
    u16 value = 0, extra = 0;
    switch (speed) {
    case 10:
        ZelMaskedDebugPrint(kMessages, "Setting JQ63 PHY into loopback at 10 Mbps\n");
        value = 0x4100, extra = 0x002C;
        break;
    case 100:
        ZelMaskedDebugPrint(kMessages, "Setting JQ63 PHY into loopback at 100 Mbps\n");
        value = 0x6100, extra = 0x006C;
        break;
    case 1000:
        ZelMaskedDebugPrint(kMessages, "Setting JQ63 PHY into loopback at 1000 Mbps\n");
        value = 0x4140, extra = 0x00AC;
        break;
    case 2500:
        ZelMaskedDebugPrint(kMessages, "Setting JQ63 PHY into loopback at 2500 Mbps\n");
        value = 0x6140, extra = 0x01AC;
        break;
    default:
        return 0;
    }
    RegisterBits(adapter, TAVO_CTRL, 1u << 11, 0);
    RegisterBits(adapter, kKzq6xLoopbackPhyRctl, 0xC0, 0);
    u16 extended = 0;
    tavo_read_phy_reg_qzt(hw, 0x10004, &extended);
    ZelDelayMicroseconds(500);
    extended = speed == 2500 ? (u16)(extended | 0x2000) : (u16)(extended & ~0x2000);
    tavo_write_phy_reg_qzt(hw, 0x10004, extended);
    ZelDelayMicroseconds(500);
    tavo_write_phy_reg_mdic(hw, 0, value);
    ZelDelayMicroseconds(500);
    WriteRegister(adapter, kJq63PhyControlWindow, 0x03E00000);
    ZelDelayMicroseconds(500);
    tavo_write_phy_reg_mdic(hw, 31, 0xB001);
    ZelDelayMicroseconds(500);
    tavo_write_phy_reg_mdic(hw, 0, extra);
    ZelDelayMicroseconds(500);
    tavo_write_phy_reg_mdic(hw, 0, (u16)(extra + 0x10));
    ZelDelayMicroseconds(500);
    WriteRegister(adapter, kJq63PhyControlWindow, 0);
    ZelDelayMicroseconds(500);
    return 1;
}
