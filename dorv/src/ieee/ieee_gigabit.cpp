// Gigabit and 100 Mb/s IEEE test modes: the record fill per setting, the
// set-up of a gigabit and of a 100 Mb/s port, the 1000BASE-T test-mode
// register, MMD access, and the routines that end a test.
#include <initializer_list>

#include "dorv_ieee.h"
#include "ieee_phy_ops.h"
#include "ieee_vendors.h"
#include "zel_debug.h"

using dorv::ieee::kKeep;
using dorv::ieee::kRoles;
using dorv::ieee::PhyOps;

namespace {

struct RecordFill {
    u32 speedDuplex, forceLink, disable4b5b, disableScrambler, force34, ane, packetSize, packetHeader, packetData,
        txrxState;
};
constexpr u32 K = kKeep;
// Settings 1 to 14.
constexpr RecordFill kFills[] = {
    {1, 1, 2, 2, 2, 1, 1500, 0, 6, 3},  {1, 1, 2, 2, 2, 1, 512, 1, 1, 3},  {1, 1, 2, 2, 2, 1, 1500, 0, 5, 3},
    {1, 1, 2, 2, 2, 1, K, K, K, 2},     {1, 1, 2, 2, 2, 1, 1500, 0, 1, 3}, {1, 2, 2, 2, 2, 1, K, K, K, 4},
    {1, 2, 2, 2, 2, 1, 1500, 1, 1, 3},  {1, 2, 2, 2, 2, 2, K, K, K, 1},    {1, 1, 2, 2, 2, 1, 1500, 0, 11, 3},
    {8, 1, 1, 1, 2, K, 512, 0, 10, 3},  {8, 1, 1, 1, 2, K, K, K, K, 2},    {8, 1, 1, 2, 1, K, 64, K, K, 3},
    {8, 1, 2, 2, 2, K, K, K, K, 2},     {8, 2, 2, 2, 2, K, K, K, K, 4},
};
constexpr RecordFill kGigabitFill = {32, K, K, K, K, K, K, K, K, K};
constexpr RecordFill kOtherFill = {K, 2, 2, 2, 2, K, K, K, K, 1};

void Fill(u32 &field, u32 value)
{
    if (value != kKeep)
        field = value;
}

// The speed code and autonegotiation of the link for a setting; false when
// the link settings stay as they are.
bool LinkFor(u32 setting, u32 speed, u8 *autoneg)
{
    if (setting >= 1 && setting <= 14) {
        *autoneg = 0;
        return true;
    }
    if (setting >= 15 && setting <= 19) {
        *autoneg = 1;
        return true;
    }
    switch (speed) {
    case 1: case 2: case 4: case 8:
        *autoneg = 0;
        return true;
    case 32: case 128:
        *autoneg = 1;
        return true;
    default:
        return false;
    }
}

} // namespace

STATUS_CODE _IeeeGenericSetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings)
{
    PhyOps phy(node);
    LINK_SETTINGS link = {};
    link.Size = sizeof(link);
    ZelGetLinkSettings(phy.handle(), &link);
    const RecordFill &fill = setting >= 1 && setting <= 14 ? kFills[setting - 1]
                             : setting >= 15 && setting <= 19 ? kGigabitFill
                                                              : kOtherFill;
    Fill(settings->SpeedDuplex, fill.speedDuplex);
    Fill(settings->ForceLink, fill.forceLink);
    Fill(settings->Disable4B5B, fill.disable4b5b);
    Fill(settings->DisableScrambler, fill.disableScrambler);
    Fill(settings->Force34, fill.force34);
    Fill(settings->Ane, fill.ane);
    Fill(settings->PacketSize, fill.packetSize);
    Fill(settings->PacketHeader, fill.packetHeader);
    Fill(settings->PacketData, fill.packetData);
    Fill(settings->TxRxState, fill.txrxState);
    settings->TestMode = setting;
    u8 autoneg = 0;
    if (LinkFor(setting, settings->SpeedDuplex, &autoneg)) {
        link.AutoNegEnabled = autoneg;
        link.AutoNegAdvertisedSpeedDuplex = settings->SpeedDuplex;
        link.ForcedSpeedDuplex = settings->SpeedDuplex;
    }
    phy.Read(0);
    ZelResetLink(phy.handle(), &link, nullptr);
    PhyOps::WaitMs(250);
    phy.Read(0);
    ZelMaskedDebugPrint(0x8000, "GenericSetupIeeeTest exit status is %x!\n", 0u);
    return ZEL_SUCCESS;
}

STATUS_CODE _IeeeSetGigabitTestModes(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, u8 *done)
{
    PhyOps phy(node);
    *done = 1;
    u16 value = phy.Read(9);
    PhyOps::WaitMs(100);
    switch (settings->TestMode) {
    case 15:
        value &= 0x1FFF;
        phy.Write(0, 0x1000);
        PhyOps::WaitMs(100);
        break;
    case 16:
        value |= 0x3B00;
        break;
    case 17:
        value |= 0x5B00;
        break;
    case 18:
        value |= 0x7300;
        break;
    case 19:
        value |= 0x9B00;
        break;
    default:
        break;
    }
    return phy.Write(9, value);
}

STATUS_CODE _IeeeCHDmmdw(_ADAPTER_NODE *node, u32 device, u32 address, u32 value)
{
    PhyOps phy(node);
    const u16 steps[4][2] = {{13, (u16)device}, {14, (u16)address}, {13, (u16)(device + 0x4000)}, {14, (u16)value}};
    STATUS_CODE status = ZEL_SUCCESS;
    for (const auto &step : steps) {
        status = phy.WriteEx(step[0], step[1]);
        PhyOps::WaitMs(10);
    }
    return status;
}

namespace {

// The PHY reached through MMD registers: settings 1-19 by its own steps.
void MmdSpecialTestModes(_ADAPTER_NODE *node, u32 setting, u8 *done)
{
    PhyOps phy(node);
    auto preamble = [&](u16 control, u16 value) {
        phy.Write(0, control);
        phy.Write(19, 0);
        _IeeeCHDmmdw(node, 31, 0x0841, 1);
        _IeeeCHDmmdw(node, 31, 0x0FA1, value);
        _IeeeCHDmmdw(node, 31, 0x0FA2, 5);
    };
    auto tail = [&] {
        _IeeeCHDmmdw(node, 31, 0x0FA4, 0x23);
        _IeeeCHDmmdw(node, 31, 0x0FA0, 3);
        _IeeeCHDmmdw(node, 31, 0x0E04, 1);
        *done = 1;
    };
    switch (setting) {
    case 4: case 6:
        phy.Write(0, 0x0100);
        *done = 1;
        break;
    case 11: case 14:
        phy.Write(0, 0x2100);
        *done = 1;
        break;
    case 1: case 3:
        preamble(0x0100, 0);
        _IeeeCHDmmdw(node, 31, 0x0FA3, setting == 1 ? 0x00AA : 0x00FF);
        tail();
        break;
    case 5:
        preamble(0x0100, 10);
        tail();
        break;
    case 13:
        preamble(0x2100, 10);
        tail();
        break;
    default:
        break;
    }
}

} // namespace

STATUS_CODE _IeeeKzq6xSetSpecialTestModes(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, u8 *done)
{
    PhyOps phy(node);
    u32 id = 0;
    STATUS_CODE result = ZelGetPhyId(phy.handle(), &id);
    const u16 vendor = (u16)(id >> 16);
    const u32 setting = settings->TestMode;
    if (setting >= 1 && setting <= 19) {
        if (vendor == kRoles.lodricVendor) {
            result = _IeeeKzq6xSetSpecialTestModesForLodric(node, settings, done);
        } else {
            const STATUS_CODE generic = _IeeeGenericSetupTest(node, setting, settings);
            if (vendor == kRoles.makerVendor)
                result = _IeeeKzq6xSetSpecialTestModesForCorvane(node, settings, done);
            else if (vendor == kRoles.quillonVendor)
                result = _IeeeKzq6xSetSpecialTestModesForQuillon(node, settings, done);
            else if (vendor == kRoles.skarnVendor)
                result = _IeeeKzq6xSetSpecialTestModesForSkarn(node, settings, done);
            else if (vendor == kRoles.mmdVendor) {
                result = generic;
                MmdSpecialTestModes(node, setting, done);
            }
        }
    }
    if (setting >= 15 && setting <= 19 && !*done) {
        settings->TxRxState = 0;
        *done = 1;
        u16 control = phy.Read(0);
        PhyOps::WaitMs(100);
        phy.Write(0, control & (u16)~0x1000);
        PhyOps::WaitMs(500);
        control = phy.Read(0);
        if (control & 0x1000)
            phy.Write(0, control & (u16)~0x1000);
        const u16 gigabit = phy.Read(9);
        PhyOps::WaitMs(100);
        phy.Write(9, gigabit & 0x00FF);
        PhyOps::WaitMs(100);
        _IeeeSetGigabitTestModes(node, settings, done);
        if (id == 0x01410CA0u) {
            PhyOps::WaitMs(3000);
            phy.Write(0, 0x9140);
        }
    }
    return result;
}

STATUS_CODE _IeeeKzq6xSetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings)
{
    PhyOps phy(node);
    const u32 id = phy.PhyId();
    settings->TestMode = setting;
    u8 done = 0;
    const STATUS_CODE status = _IeeeKzq6xSetSpecialTestModes(node, settings, &done);
    if (done)
        return status;
    const u16 vendor = phy.Vendor();
    const u32 mac = ZelGetMacType(phy.handle());
    const bool maker = vendor == kRoles.makerVendor;
    const bool quillon = vendor == kRoles.quillonVendor;
    u16 r18 = maker ? phy.Read(18) : 0;
    u16 r16 = phy.Read(16);
    u16 r0 = phy.Read(0);
    if (settings->Ane == 2)
        r0 |= 0x1200;
    else if (settings->Ane == 1)
        r0 &= (u16)~0x1000;
    if (quillon) {
        r16 = PhyOps::Choose(r16, settings->ForceLink, 0x0400);
        if (mac == 3) {
            r16 = PhyOps::Choose(r16, settings->Disable4B5B, 0x0100);
            r16 = PhyOps::Choose(r16, settings->DisableScrambler, 0x0200);
        }
        static constexpr u16 kMdiBits[] = {0, 0x0020, 0x0060, 0x0000}; // by MdiType 1, 2, 3
        if (settings->MdiType >= 1 && settings->MdiType <= 3)
            r16 = (u16)((r16 & ~0x0060) | kMdiBits[settings->MdiType]);
        if (id == 0x01410CB0u || id == 0x01410CB1u) {
            r16 &= (u16)~0x00F0;
            if (setting >= 10 && setting <= 14)
                r16 &= (u16)~0x0400;
        }
    }
    if (maker) {
        r16 = PhyOps::Choose(r16, settings->ForceLink, 0x4000);
        r16 = PhyOps::Choose(r16, settings->Disable4B5B, 0x1000);
        r16 = PhyOps::Choose(r16, settings->DisableScrambler, 0x0800);
        if (settings->MdiType == 3)
            r18 &= (u16)~0x3000;
        else if (settings->MdiType == 1)
            r18 = (u16)((r18 & ~0x1000) | 0x2000);
        else if (settings->MdiType == 2)
            r18 |= 0x1000;
    }
    phy.Write(16, r16);
    if (quillon)
        phy.Write(16, r16);
    phy.Write(0, r0);
    if (maker)
        phy.Write(18, r18);
    return status;
}

STATUS_CODE _IeeeKzq7xSetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings)
{
    PhyOps phy(node);
    const STATUS_CODE status = _IeeeGenericSetupTest(node, setting, settings);
    if (settings->TestMode > 14)
        return DORV_TEST_MODE_NOT_SUPPORTED;
    if (phy.Vendor() == kRoles.skarnVendor) {
        u8 done = 0;
        const STATUS_CODE skarn = _IeeeKzq7xSetSpecialTestModesForSkarn(node, settings, &done);
        // A setting the PHY does not have ends the set-up with that answer.
        if (done || skarn != ZEL_SUCCESS)
            return skarn;
    }
    u16 r17 = phy.Read(17);
    r17 = PhyOps::Choose(r17, settings->Disable4B5B, 0x8000);
    r17 = PhyOps::Choose(r17, settings->DisableScrambler, 0x4000);
    r17 = PhyOps::Choose(r17, settings->Force34, 0x1000);
    r17 &= (u16)~0x0800;
    r17 &= (u16)~0x0002;
    if (settings->ForceLink == 1) {
        if (settings->SpeedDuplex == 4 || settings->SpeedDuplex == 8)
            r17 |= 0x0800;
        if (settings->SpeedDuplex == 1 || settings->SpeedDuplex == 2)
            r17 |= 0x0002;
    }
    phy.Write(17, r17);
    return status;
}

namespace {

STATUS_CODE PhyIdOf(const PhyOps &phy, u32 *id)
{
    return ZelGetPhyId(phy.handle(), id);
}

// The Skarn debug registers' test bits cleared.
void SkarnTestBitsOff(_ADAPTER_NODE *node)
{
    dorv::ieee::SkarnDebugModify(node, 0x12, 0x0023, 0, 0);
    dorv::ieee::SkarnDebugModify(node, 0x10, 0x00E0, 0, 0);
}

} // namespace

STATUS_CODE _IeeeKzq6xDisableTestBits(_ADAPTER_NODE *node)
{
    if (!node)
        return 1;
    PhyOps phy(node);
    u32 id = 0;
    const STATUS_CODE status = PhyIdOf(phy, &id);
    const u16 vendor = (u16)(id >> 16);
    phy.Modify(9, 0xE000, 0);
    if (vendor == kRoles.makerVendor) {
        phy.Modify(16, 0x1800, 0);
        phy.Modify(18, 0x000F, 0x0800);
    } else if (vendor == kRoles.quillonVendor) {
        const bool listed = id == 0x01410C00u || id == 0x01410CB0u || id == 0x01410CB1u || id == 0x01410DC0u ||
                            dorv::ieee::IsQuillonGroupA(id);
        if (!listed && ZelGetMacType(phy.handle()) != 40) {
            phy.Write(29, 2);
            phy.Write(30, 0);
        } else {
            phy.Modify(26, 0x000C, 0);
            if (id == 0x01410C00u || dorv::ieee::IsQuillonGroupA(id))
                phy.ModifyMac(0x0E14, 0x20, 0);
        }
    } else if (vendor == kRoles.skarnVendor) {
        SkarnTestBitsOff(node);
    } else if (vendor == kRoles.lodricVendor) {
        const u16 *words = dorv::ieee::LodricAddressWords(id);
        const bool fourth = id == kRoles.lodric4;
        const u16 a = words && !fourth ? words[0] : 0;
        const u16 b = words && !fourth ? (u16)(words[1] + 1) : 0;
        for (u16 address : {a, b}) {
            phy.WriteEx(16, address);
            phy.WriteEx(17, 0);
        }
    }
    return status;
}

STATUS_CODE _IeeeKzq7xDisableTestBits(_ADAPTER_NODE *node)
{
    if (!node)
        return 1;
    PhyOps phy(node);
    u32 id = 0;
    const STATUS_CODE status = PhyIdOf(phy, &id);
    if (id == kRoles.skarnFastEthernet[0] || id == kRoles.skarnFastEthernet[1]) {
        SkarnTestBitsOff(node);
    } else {
        phy.Write(17, phy.Read(17) & 0x27FD);
    }
    return status;
}
