// PHY-vendor sequences of the gigabit and 100 Mb/s IEEE test modes: the
// maker's PHY, Quillon, Lodric (indirect port 16/17) and Skarn (debug port
// 29/30).
#include "ieee_phy_ops.h"
#include "ieee_vendors.h"

using dorv::ieee::kRoles;
using dorv::ieee::PhyOps;

namespace dorv::ieee {

bool IsQuillonGroupA(u32 id)
{
    return id == 0x01410C00u || (id >= 0x01410EA0u && id <= 0x01410EA2u) || id == 0x14100DD0u;
}

namespace {
struct LodricEntry {
    u32 id;
    u16 words[5]; // A, B, C, D, E
};
const LodricEntry kLodric[] = {
    {kRoles.lodric1[0], {0x280F, 0x888A, 0x280E, 0x2810, 0x2817}},
    {kRoles.lodric1[1], {0x280F, 0x888A, 0x280E, 0x2810, 0x2817}},
    {kRoles.lodric2, {0x180F, 0x38AC, 0x180E, 0x1810, 0x1817}},
    {kRoles.lodric3, {0x940D, 0xB412, 0x940C, 0x9414, 0x9411}},
    {kRoles.lodric4, {0x180F, 0x38B4, 0x180E, 0x1810, 0x1817}},
};
} // namespace

const u16 *LodricAddressWords(u32 id)
{
    for (const LodricEntry &entry : kLodric)
        if (entry.id == id)
            return entry.words;
    return nullptr;
}

void SkarnDebugModify(_ADAPTER_NODE *node, u16 address, u16 clear, u16 set, u32 wait_ms)
{
    PhyOps phy(node);
    phy.Write(29, address);
    PhyOps::WaitMs(wait_ms);
    const u16 value = phy.Read(30);
    PhyOps::WaitMs(wait_ms);
    phy.Write(30, (u16)((value & ~clear) | set));
    PhyOps::WaitMs(wait_ms);
}

} // namespace dorv::ieee

STATUS_CODE _IeeeKzq6xSetSpecialTestModesForCorvane(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, u8 *done)
{
    PhyOps phy(node);
    const u32 setting = settings->TestMode;
    if (setting == 10 || setting == 12) {
        *done = 1;
        phy.Modify(18, 0x300F, setting == 10 ? 9 : 8);
        return phy.Modify(16, 0, 0x4000);
    }
    if (setting >= 15 && setting <= 19) {
        phy.Modify(18, 0x3000, 0);
        if (phy.PhyId() == kRoles.makerGigabitExtraId) {
            const u16 control = phy.Read(0);
            PhyOps::WaitMs(100);
            phy.Write(0, control & (u16)~0x1000);
            PhyOps::WaitMs(100);
            _IeeeSetGigabitTestModes(node, settings, done);
        }
    }
    return ZEL_SUCCESS;
}

namespace {

// Settings 10-14 of a Quillon PHY outside group A.
STATUS_CODE QuillonFastEthernetModes(PhyOps &phy, u32 id, u32 setting, u8 *done)
{
    *done = 1;
    const bool cb = id == 0x01410CB0u || id == 0x01410CB1u;
    phy.Write(0, 0xA000);
    if (!cb)
        phy.Modify(16, 0, 0x0400);
    const bool direct = ZelGetMacType(phy.handle()) == 40 || cb || id == 0x01410DC0u;
    u32 reg = 26;
    if (!direct) {
        phy.Write(29, 2);
        reg = 30;
    }
    u16 value = phy.Read(reg) & (u16)~0x000C;
    if (setting == 10)
        value |= 0x0008;
    else if (setting == 12)
        value |= 0x000C;
    if (!direct)
        return phy.Write(30, value);
    STATUS_CODE status = phy.Write(26, value);
    if (cb) {
        phy.Modify(16, 0x00F0, 0);
        status = phy.Write(0, 0xA000);
    }
    return status;
}

} // namespace

STATUS_CODE _IeeeKzq6xSetSpecialTestModesForQuillon(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, u8 *done)
{
    PhyOps phy(node);
    const u32 id = phy.PhyId();
    const u32 setting = settings->TestMode;
    const bool groupA = dorv::ieee::IsQuillonGroupA(id);
    STATUS_CODE result = ZEL_SUCCESS;
    phy.Modify(16, 0x0400, 0);
    if (groupA) {
        phy.Modify(26, 0x000C, 0);
        phy.ModifyMac(0x0E14, 0x20, 0);
        if (setting >= 1 && setting <= 9) {
            phy.Write(0, 0);
            if (setting <= 3 || setting == 5 || setting == 9) {
                phy.Modify(16, 0, 0x0400);
                PhyOps::WaitMs(100);
            }
            if (setting <= 3 || setting == 5) {
                *done = 0;
                const u16 steps[4][2] = {{22, 6}, {16, 0}, {22, 0}, {0, 0}};
                for (u32 i = 0; i < 4; i++) {
                    phy.Write(steps[i][0], steps[i][1]);
                    PhyOps::WaitMs(i == 3 ? 1000 : 100);
                }
            } else if (setting == 6) {
                *done = 0;
                phy.ModifyMac(0x0E14, 0, 0x20);
            } else if (setting == 8 || setting == 9) {
                *done = 1;
            }
        } else if (setting >= 10 && setting <= 14) {
            *done = 1;
            phy.Write(0, 0xA000);
            PhyOps::WaitMs(1000);
            u16 r26 = phy.Read(26);
            if (setting == 10)
                r26 |= 0x0008;
            else if (setting == 12)
                r26 |= 0x000C;
            else
                r26 = 0;
            phy.Write(26, r26);
            if (setting <= 13) {
                const u16 r16 = phy.Read(16);
                if (r16 & 0x0060) {
                    phy.Write(16, r16 & (u16)~0x0060);
                    PhyOps::WaitMs(100);
                    phy.Write(0, 0xA000);
                    PhyOps::WaitMs(1000);
                }
            }
        }
    } else if (setting >= 10 && setting <= 14) {
        result = QuillonFastEthernetModes(phy, id, setting, done);
    }
    if (setting >= 15 && setting <= 19) {
        if (id == 0x01410CA0u) {
            phy.Modify(16, 0x0060, 0);
            return result;
        }
        phy.Write(0, 0x0140);
        if (groupA && id != 0x01410C00u) {
            phy.WriteEx(16, 0x0400);
            phy.WriteEx(0, 0x9140);
            _IeeeUlvoSetPhyManage(phy.handle(), 0);
        }
    }
    return result;
}

STATUS_CODE _IeeeKzq6xSetSpecialTestModesForLodric(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, u8 *done)
{
    PhyOps phy(node);
    const u32 id = phy.PhyId();
    const u16 *words = dorv::ieee::LodricAddressWords(id);
    if (!words) {
        // An unknown Lodric PHY is left untouched: no record fill, no MII
        // control step after this.
        *done = 1;
        return ZEL_NOT_IMPLEMENTED;
    }
    const u16 A = words[0], B = words[1], C = words[2], D = words[3], E = words[4];
    auto put = [&](u16 address, u16 data) {
        phy.WriteEx(16, address);
        phy.WriteEx(17, data);
    };
    const u16 bPlus = (u16)(B + 1);
    const u16 resets[][2] = {{bPlus, 3}, {bPlus, 0}, {B, 4}, {B, 0}, {C, 0}, {D, 0}, {E, 0}, {A, 0}};
    for (const auto &step : resets)
        put(step[0], step[1]);
    const bool first = id == kRoles.lodric1[0] || id == kRoles.lodric1[1];
    phy.Write(19, first ? 0x1401 : 0x1001);
    if (id == kRoles.lodric3)
        phy.Write(18, 0x840E);
    else
        phy.Modify(18, 0, 0x0004);
    put(0x940E, 1);
    put(0x9410, 3);
    const u32 setting = settings->TestMode;
    if (setting >= 1 && setting <= 9) {
        if (setting == 7)
            return ZEL_NOT_IMPLEMENTED;
        *done = 1;
        phy.Write(0, (u16)((phy.Read(0) & 0x8FBF) | 0x4000));
        const u16 start[][2] = {{C, 1}, {D, 1}, {A, 3}, {A, 0}};
        for (const auto &step : start)
            put(step[0], step[1]);
        // Settings with a transmitted burst: register 17 value and length.
        struct Burst {
            u32 setting;
            u16 mode, length;
            u32 wait_ms;
        };
        static constexpr Burst kBursts[] = {{1, 4, 1482, 0}, {9, 4, 1482, 0}, {2, 1, 46, 100},
                                            {3, 3, 1482, 0}, {5, 1, 1482, 0}};
        for (const Burst &burst : kBursts) {
            if (burst.setting != setting)
                continue;
            phy.Write(17, burst.mode);
            put(E, burst.length);
            put(B, 3);
            PhyOps::WaitMs(burst.wait_ms);
            phy.Write(17, 0);
        }
        if (setting == 4) {
            phy.Write(0, 0);
        } else if (setting == 6) {
            phy.Write(0, 0);
            phy.Modify(21, 0x0008, 0);
            u16 page_value = 0;
            if (ZelReadPhyRegister16Ex(phy.handle(), 776, 18, &page_value) == ZEL_SUCCESS)
                ZelWritePhyRegister16Ex(phy.handle(), 776, 18, page_value | 1);
            phy.Modify(18, 0x0600, 0);
        } else if (setting == 8) {
            ZelSetTransmitUnit(phy.handle(), 1);
            phy.Modify(0, 0x1100, 0);
            put(B, 0);
        }
        return ZEL_SUCCESS;
    }
    if (setting >= 10 && setting <= 14) {
        *done = 1;
        phy.Write(0, 0x6000);
        switch (setting) {
        case 10:
            put(bPlus, 3);
            break;
        case 11:
            phy.Write(0, 0x6100);
            break;
        case 12:
            put(bPlus, 1);
            break;
        case 13:
            phy.Modify(19, 0, 0x0400);
            phy.Write(0, phy.Read(0) | 0x2000);
            break;
        default:
            phy.Write(0, 0x2100);
            phy.Modify(18, 0, 0x0400);
            phy.Modify(18, 0x0004, 0);
            break;
        }
        return ZEL_SUCCESS;
    }
    return ZEL_NOT_IMPLEMENTED;
}

namespace {

// The Skarn debug-port sequence of settings 1-14, shared by the gigabit and
// 100 Mb/s ports.
struct SkarnKind {
    bool gigabit;
    u32 wait_ms;
};

STATUS_CODE SkarnTestModes(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, u8 *done, SkarnKind kind)
{
    PhyOps phy(node);
    const u32 setting = settings->TestMode;
    auto wait = [&] { PhyOps::WaitMs(kind.wait_ms); };
    auto enableUnits = [&](bool transmit_first) {
        if (transmit_first) {
            ZelSetTransmitUnit(phy.handle(), 1);
            ZelSetReceiveUnit(phy.handle(), 1);
        } else {
            ZelSetReceiveUnit(phy.handle(), 1);
            ZelSetTransmitUnit(phy.handle(), 1);
        }
    };
    if (setting >= 1 && setting <= 9) {
        if (setting == 7)
            return ZEL_NOT_IMPLEMENTED;
        *done = 1;
        static constexpr u16 kAdd[10] = {0, 0x20, 2, 1, 0, 2, 0, 0, 3, 0x20};
        u16 add = kAdd[setting];
        if (setting == 4 && !kind.gigabit)
            add = 3;
        if (setting == 6) {
            phy.WriteEx(0, 0);
            wait();
        }
        dorv::ieee::SkarnDebugModify(node, 0x12, 0x0023, add, kind.wait_ms);
        return ZEL_SUCCESS;
    }
    if (setting >= 10 && setting <= 14) {
        *done = 1;
        if (kind.gigabit)
            phy.Write(0, 0x2000);
        static constexpr u16 kSet[5] = {0x40, 0, 0x20, 0x80, 0};
        if (setting == 11 || setting == 14) {
            phy.Write(0, 0x2000);
            wait();
            enableUnits(setting == 11);
        }
        phy.Write(29, 0x10);
        wait();
        const u16 value = phy.Read(30);
        wait();
        const STATUS_CODE status = phy.Write(30, (u16)((value & ~0x00E0) | kSet[setting - 10]));
        wait();
        return status;
    }
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _IeeeKzq6xSetSpecialTestModesForSkarn(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, u8 *done)
{
    PhyOps phy(node);
    ZelWriteMacRegister32(phy.handle(), 0x20, 0x043F6100);
    ZelDelayMicroseconds(64);
    ZelWriteMacRegister32(phy.handle(), 0x20, 0x04320001);
    ZelDelayMicroseconds(64);
    phy.Modify(16, 0x0060, 0);
    phy.Modify(0, 0, 0x8000);
    phy.Write(29, 0x0B);
    phy.Write(30, 0x3C09);
    dorv::ieee::SkarnDebugModify(node, 0x29, 0x8001, 0, 0);
    return SkarnTestModes(node, settings, done, {true, 0});
}

STATUS_CODE _IeeeKzq7xSetSpecialTestModesForSkarn(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, u8 *done)
{
    return SkarnTestModes(node, settings, done, {false, 100});
}
