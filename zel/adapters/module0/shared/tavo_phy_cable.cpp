// What a copper PHY resolved once link is up, per PHY kind: polarity,
// crossover, the receivers' status and the estimated cable length.
#include "tavo_api.h"
#include "tavo_osdep.h"
#include "tavo_phy_copper.h"
#include "tavo_phy_ids.h"

const u16 tavo_m88_cable_length_table[7] = {0, 50, 80, 110, 140, 140, 255};

const u16 tavo_zgq_2_cable_length_table[113] = {
    0,  0,  0,  0,  0,  0,  0,  0,  3,   5,   8,   11,  13,  16,  18,  21,  0,  0,  0,   3,   6,   10,  13,  16,
    19, 23, 26, 29, 32, 35, 38, 41, 6,   10,  14,  18,  22,  26,  30,  33,  37, 41, 44,  48,  51,  54,  58,  61,
    21, 26, 31, 35, 40, 44, 49, 53, 57,  61,  65,  68,  72,  75,  79,  82,  40, 45, 51,  56,  61,  66,  70,  75,
    79, 83, 87, 91, 94, 98, 101, 104, 60, 66, 72, 77, 82, 87, 92, 96, 100, 104, 108, 111, 114, 117, 119, 121,
    83, 89, 95, 100, 105, 109, 113, 116, 119, 122, 124, 104, 109, 114, 118, 121, 124,
};

namespace {

constexpr u32 kGigabitStatus = 10;
constexpr u16 kRemoteReceiverOk = 0x1000;
constexpr u16 kLocalReceiverOk = 0x2000;
constexpr u32 kM88SpecificControl = 16;
constexpr u32 kM88SpecificStatus = 17;
constexpr u16 kM88PolarityReversed = 0x0002;
constexpr u16 kM88Mdix = 0x0040;
constexpr u32 kM88CableShift = 7;
constexpr u32 kM88PageSelect = 22;
constexpr u32 kM88UnitFlagRegister = 21;
constexpr u16 kCableInMetres = 0x0400;
constexpr u32 kZgqStatus = 17;
constexpr u32 kZgqPolarityAt1000 = 0x00B4;
constexpr u32 kZv17Status = 26;
constexpr u32 kZv17Length = 31;
constexpr u32 kZfqControl = 16;
constexpr u32 kZfqStatus = 17;
constexpr u32 kZfqModeControl = 28;
constexpr u32 kZgqAgcRegisters[] = {0x11B1, 0x12B1, 0x14B1, 0x18B1};
constexpr u32 kZgqAgcMaxIndex = 112;
constexpr u16 kUnknown = 255;

// Polarity from one register bit; a failed read leaves the field.
s32 PolarityFrom(tavo_hw *hw, u32 reg, u16 mask)
{
    u16 data = 0;
    const s32 status = hw->phy.ops.read_reg(hw, reg, &data);
    if (status == TAVO_OK)
        hw->phy.polarity_reversed = (data & mask) ? 1 : 0;
    return status;
}

// The link check every information routine begins with.
s32 NeedLink(tavo_hw *hw, const char *routine)
{
    bool link = false;
    const s32 status = tavo_phy_has_link_generic(hw, 1, 0, &link);
    if (status != TAVO_OK)
        return status;
    if (!link) {
        TAVO_DEBUGOUT_AS(routine, "%s: Phy info is only valid if link is up\n");
        return TAVO_E_CONFIG;
    }
    return TAVO_OK;
}

// At 1000 Mb/s the cable length and the receivers' status; below, unknown.
s32 SpeedDependent(tavo_hw *hw, bool gigabit)
{
    tavo_phy_info &phy = hw->phy;
    if (!gigabit) {
        phy.cable_length = kUnknown;
        phy.local_rx = kUnknown;
        phy.remote_rx = kUnknown;
        return TAVO_OK;
    }
    s32 status = phy.ops.get_cable_length ? phy.ops.get_cable_length(hw) : TAVO_OK;
    if (status != TAVO_OK)
        return status;
    u16 data = 0;
    status = phy.ops.read_reg(hw, kGigabitStatus, &data);
    if (status != TAVO_OK)
        return status;
    phy.remote_rx = (data & kRemoteReceiverOk) ? 1 : 0;
    phy.local_rx = (data & kLocalReceiverOk) ? 1 : 0;
    return TAVO_OK;
}

// Minimum, maximum and length from an M88 length code (0-5).
s32 FromM88Code(tavo_hw *hw, u16 code)
{
    if (code > 5)
        return TAVO_E_PHY;
    tavo_phy_info &phy = hw->phy;
    phy.cable_length_min = tavo_m88_cable_length_table[code];
    phy.cable_length_max = tavo_m88_cable_length_table[code + 1];
    phy.cable_length = (u16)((phy.cable_length_min + phy.cable_length_max) / 2);
    return TAVO_OK;
}

void FromMeasuredLength(tavo_hw *hw, u16 length, u16 unit_flag)
{
    const u16 metres = (unit_flag & kCableInMetres) ? length : (u16)(length / 100);
    hw->phy.cable_length_min = metres;
    hw->phy.cable_length_max = metres;
    hw->phy.cable_length = metres;
}

} // namespace

// ---- Polarity ----

s32 tavo_check_polarity_m88(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return PolarityFrom(hw, kM88SpecificStatus, kM88PolarityReversed);
}

s32 tavo_check_polarity_zv17(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return PolarityFrom(hw, kZv17Status, 0x0400);
}

s32 tavo_check_polarity_zgq(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 data = 0;
    const s32 status = hw->phy.ops.read_reg(hw, kZgqStatus, &data);
    if (status != TAVO_OK)
        return status;
    if ((data & 0xC000) == 0xC000)
        return PolarityFrom(hw, kZgqPolarityAt1000, 0x0078);
    return PolarityFrom(hw, kZgqStatus, 0x0002);
}

s32 tavo_check_polarity_zfq(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->phy.polarity_correction)
        return PolarityFrom(hw, kZfqControl, 0x0100);
    return PolarityFrom(hw, kZfqStatus, 0x0020);
}

// ---- PHY information ----

s32 tavo_get_phy_info_m88(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_phy_info &phy = hw->phy;
    if (phy.media_type != tavo_media_type_copper) {
        TAVO_DEBUGOUT("%s: Phy info is only valid for copper media\n");
        return TAVO_E_CONFIG;
    }
    s32 status = NeedLink(hw, __func__);
    if (status != TAVO_OK)
        return status;
    u16 data = 0;
    status = phy.ops.read_reg(hw, kM88SpecificControl, &data);
    if (status != TAVO_OK)
        return status;
    phy.polarity_correction = (data & 0x0002) != 0;
    status = tavo_check_polarity_m88(hw);
    if (status != TAVO_OK)
        return status;
    status = phy.ops.read_reg(hw, kM88SpecificStatus, &data);
    if (status != TAVO_OK)
        return status;
    phy.crossover_active = (data & kM88Mdix) != 0;
    return SpeedDependent(hw, (data & 0xC000) == 0x8000);
}

// PHY information of the PHYs that always correct polarity: the polarity, then
// crossover (bit 11) and the gigabit test of their status register.
static s32 InfoWithAutomaticCorrection(tavo_hw *hw, const char *caller, s32 (*check_polarity)(tavo_hw *),
                                       u32 status_register, u16 gigabit_mask, u16 gigabit_value)
{
    tavo_phy_info &phy = hw->phy;
    s32 status = NeedLink(hw, caller);
    if (status != TAVO_OK)
        return status;
    phy.polarity_correction = true;
    status = check_polarity(hw);
    if (status != TAVO_OK)
        return status;
    u16 data = 0;
    status = phy.ops.read_reg(hw, status_register, &data);
    if (status != TAVO_OK)
        return status;
    phy.crossover_active = (data & 0x0800) != 0;
    return SpeedDependent(hw, (data & gigabit_mask) == gigabit_value);
}

s32 tavo_get_phy_info_zgq(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return InfoWithAutomaticCorrection(hw, __func__, tavo_check_polarity_zgq, kZgqStatus, 0xC000, 0xC000);
}

s32 tavo_get_phy_info_zv17(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return InfoWithAutomaticCorrection(hw, __func__, tavo_check_polarity_zv17, kZv17Status, 0x0300, 0x0200);
}

s32 tavo_get_phy_info_zfq(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_phy_info &phy = hw->phy;
    s32 status = NeedLink(hw, __func__);
    if (status != TAVO_OK)
        return status;
    u16 data = 0;
    status = phy.ops.read_reg(hw, kZfqStatus, &data);
    if (status != TAVO_OK)
        return status;
    phy.polarity_correction = (data & 0x0010) == 0;
    if (data & 0x0010) {
        phy.polarity_reversed = (data & 0x0020) ? 1 : 0;
    } else {
        status = tavo_check_polarity_zfq(hw);
        if (status != TAVO_OK)
            return status;
    }
    status = phy.ops.read_reg(hw, kZfqModeControl, &data);
    if (status != TAVO_OK)
        return status;
    phy.crossover_active = (data & 0x0020) != 0;
    return SpeedDependent(hw, false);
}

// ---- Cable length ----

s32 tavo_get_cable_length_m88(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 data = 0;
    const s32 status = hw->phy.ops.read_reg(hw, kM88SpecificStatus, &data);
    if (status != TAVO_OK)
        return status;
    return FromM88Code(hw, (u16)((data >> kM88CableShift) & 7));
}

s32 tavo_get_cable_length_m88_gen2(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_phy_info &phy = hw->phy;
    const u32 id = phy.id;
    u16 length = 0, unit = 0, page = 0;
    s32 status;
    if (id == TAVO_PHY_ID_JQ40) {
        status = phy.ops.read_reg(hw, (7u << 16) | (16 + phy.addr), &length);
        if (status == TAVO_OK)
            status = phy.ops.read_reg(hw, 0x70015, &unit);
        if (status != TAVO_OK)
            return status;
        FromMeasuredLength(hw, length, unit);
        return TAVO_OK;
    }
    if (id == TAVO_PHY_ID_M88_DC0 || id == TAVO_PHY_ID_M88_DD0 || id == TAVO_PHY_ID_M88_DF0 ||
        id == TAVO_PHY_ID_M88_EA0) {
        if ((status = phy.ops.read_reg(hw, kM88PageSelect, &page)) != TAVO_OK ||
            (status = phy.ops.write_reg(hw, kM88PageSelect, 7)) != TAVO_OK ||
            (status = phy.ops.read_reg(hw, 16 + phy.addr, &length)) != TAVO_OK ||
            (status = phy.ops.read_reg(hw, kM88UnitFlagRegister, &unit)) != TAVO_OK)
            return status;
        FromMeasuredLength(hw, length, unit);
        return phy.ops.write_reg(hw, kM88PageSelect, page);
    }
    if (id == TAVO_PHY_ID_M88_C90) {
        u16 data = 0;
        if ((status = phy.ops.read_reg(hw, kM88PageSelect, &page)) != TAVO_OK ||
            (status = phy.ops.write_reg(hw, kM88PageSelect, 5)) != TAVO_OK ||
            (status = phy.ops.read_reg(hw, 26, &data)) != TAVO_OK)
            return status;
        const u16 code = (u16)((data >> kM88CableShift) & 7);
        if (code > 5) {
            phy.ops.write_reg(hw, kM88PageSelect, page);
            return TAVO_E_PHY;
        }
        FromM88Code(hw, code);
        return phy.ops.write_reg(hw, kM88PageSelect, page);
    }
    if (id == TAVO_PHY_ID_JQ63)
        return TAVO_OK;
    return TAVO_E_PHY;
}

s32 tavo_get_cable_length_zgq_2(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    const u16 *table = tavo_zgq_2_cable_length_table;
    u32 min_index = kZgqAgcMaxIndex, max_index = 0;
    u16 sum = 0;
    for (u32 reg : kZgqAgcRegisters) {
        u16 data = 0;
        const s32 status = hw->phy.ops.read_reg(hw, reg, &data);
        if (status != TAVO_OK)
            return status;
        const u32 index = data >> 9;
        if (index == 0 || index > kZgqAgcMaxIndex)
            return TAVO_E_PHY;
        if (table[min_index] > table[index])
            min_index = index;
        if (table[index] > table[max_index])
            max_index = index;
        sum = (u16)(sum + table[index]);
    }
    sum = (u16)((u16)(sum - table[max_index] - table[min_index]) / 2);
    tavo_phy_info &phy = hw->phy;
    phy.cable_length_min = sum > 15 ? (u16)(sum - 15) : 0;
    phy.cable_length_max = (u16)(sum + 15);
    phy.cable_length = (u16)((phy.cable_length_min + phy.cable_length_max) / 2);
    return TAVO_OK;
}

s32 tavo_get_cable_length_zv17(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    u16 data = 0;
    const s32 status = hw->phy.ops.read_reg(hw, kZv17Length, &data);
    if (status != TAVO_OK)
        return status;
    const u16 length = (u16)((data >> 2) & 0xFF);
    if (length == kUnknown)
        return TAVO_E_PHY;
    hw->phy.cable_length = length;
    return TAVO_OK;
}
