// Further admin commands and routines of the shared code (see the header).
#include <string.h>

#include "ozuk_aq_extra.h"
#include "ozuk_common.h"

s32 ozuk_clear_pf_cfg(hw_100g *hw)
{
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_CLEAR_PF_CFG);
    return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, nullptr);
}

s32 ozuk_aq_get_internal_data(hw_100g *hw, u8 cluster, u16 table, u32 start, void *buf, u16 size, u16 *data_size,
                              u16 *next_table, u32 *next_index, ozuk_send_details *details)
{
    if (!buf || size == 0)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_GET_INTERNAL_DATA);
    u8 *bytes = ozuk_desc_bytes(&desc);
    bytes[16] = cluster;
    ozuk_desc_put16(&desc, 18, table);
    ozuk_desc_put32(&desc, 20, start);
    const s32 status = ozuk_aq_send_cmd(hw, &desc, buf, size, details);
    if (status != OZUK_SUCCESS)
        return status;
    if (data_size)
        *data_size = ozuk_desc_get16(&desc, 4);
    if (next_table)
        *next_table = ozuk_desc_get16(&desc, 18);
    if (next_index)
        *next_index = ozuk_desc_get32(&desc, 20);
    return OZUK_SUCCESS;
}

s32 ozuk_aq_get_mgblty_error_code_resp(hw_100g *hw, bool flag, u64 *first, u64 *second)
{
    if (!first || !second)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, OZUK_AQC_GET_MGBLTY_ERROR_CODE);
    ozuk_desc_bytes(&desc)[16] = flag ? 1 : 0;
    const s32 status = ozuk_aq_send_cmd(hw, &desc, nullptr, 0, nullptr);
    if (status != OZUK_SUCCESS)
        return status;
    memcpy(first, ozuk_desc_bytes(&desc) + 16, 8);
    memcpy(second, ozuk_desc_bytes(&desc) + 24, 8);
    return OZUK_SUCCESS;
}

u32 ozuk_sched_get_psm_clk_freq(hw_100g *hw)
{
    static const u32 kFrequencies[4] = {367647059u, 416666667u, 446428571u, 390625000u};
    hw->psm_clk_freq = kFrequencies[(ozuk_rd32(hw, OZUK_REG_PSM_CLK_SELECT) >> 4) & 3];
    return hw->psm_clk_freq;
}

u32 ozuk_get_fw_mode(hw_100g *hw)
{
    const u32 mode = ozuk_rd32(hw, OZUK_REG_FW_MODE);
    for (u32 bit = 0; bit < 3; bit++) {
        if (mode & (1u << bit))
            return bit + 1;
    }
    return 0;
}

bool ozuk_is_generic_mac(const hw_100g *hw)
{
    return hw->mac_type == OZUK_MAC_GENERIC;
}

// The function's time-sync element: ena, master timer owned and timer enable
// are its flags, the timer index owned, clock frequency, clock source and
// timer index associated its words.
void ozuk_dump_ptp_func_caps(hw_100g *hw)
{
    const ozuk_ts_caps &ts = hw->func_caps.ts;
    ozuk_info(hw, "PTP func cap: ena = %d\n", ts.ts_flag0);
    ozuk_info(hw, "PTP func cap: master_tmr_owned = %d\n", ts.ts_flag1);
    ozuk_info(hw, "PTP func cap: tmr_ena = %d\n", ts.ts_flag2);
    ozuk_info(hw, "PTP func cap: tmr_index_owned = %d\n", (u8)ts.ts_word0);
    ozuk_info(hw, "PTP func cap: clk_freq = %d\n", (int)ts.ts_word1);
    ozuk_info(hw, "PTP func cap: clk_src = %d\n", (u8)ts.ts_word2);
    ozuk_info(hw, "PTP func cap: tmr_index_assoc = %d\n", (u8)ts.ts_word3);
}

// The device's time-sync element: the two timer owners, the port bitmap and
// the ownership map are its words, the rest its flags.
void ozuk_dump_ptp_dev_caps(hw_100g *hw)
{
    const ozuk_ts_caps &ts = hw->dev_caps.ts;
    ozuk_info(hw, "PTP dev cap: tmr0_owner = %d\n", (int)ts.ts_word2);
    ozuk_info(hw, "PTP dev cap: tmr0_owned = %d\n", ts.ts_flag0);
    ozuk_info(hw, "PTP dev cap: tmr1_owner = %d\n", (int)ts.ts_word3);
    ozuk_info(hw, "PTP dev cap: tmr1_owned = %d\n", ts.ts_flag1);
    ozuk_info(hw, "PTP dev cap: ena = %d\n", ts.ts_flag2);
    ozuk_info(hw, "PTP dev cap: tmr0_ena = %d\n", ts.ts_flag3);
    ozuk_info(hw, "PTP dev cap: tmr1_ena = %d\n", ts.ts_flag4);
    ozuk_info(hw, "PTP dev cap: ena_ports(bitmap) = %d\n", (int)ts.ts_word0);
    ozuk_info(hw, "PTP dev cap: tmr_own_map = %d\n", (int)ts.ts_word1);
}

void _ZelOzukConfigureDefaultPhyTypesForSpeed(u64 *types, u32 speeds)
{
    if (!types)
        return;
    struct SpeedTypes {
        u32 speeds;
        u64 low;
    };
    // 100 Mb/s, 1, 2.5, 5, 10, 25, 40 and 50 Gb/s.
    static const SpeedTypes kTable[] = {
        {0x4 | 0x8, 0x3ull},        {0x20, 0x7Cull},          {0x400, 0x380ull},
        {0x800, 0xC00ull},          {0x80, 0x7F000ull},       {0x1000, 0x3FF80000ull},
        {0x200, 0xFC0000000ull},    {0x2000, 0x7FFF000000000ull},
    };
    constexpr u32 kLowSpeeds = 0x3EAC;
    constexpr u32 k100Gb = 0x4000;
    types[0] = types[1] = 0;
    u64 low = 0;
    for (const SpeedTypes &row : kTable) {
        if (speeds & row.speeds)
            low |= row.low;
    }
    if (speeds & kLowSpeeds)
        types[0] = low;
    if (speeds & k100Gb) {
        types[0] |= 0xFFF8000000000000ull;
        types[1] = 0x1F;
    }
}

bool _ZelPhyTypeCapabilitiesSupportsConfig(const u64 *capabilities, const u64 *configuration)
{
    if (!capabilities || !configuration)
        return false;
    return (capabilities[0] & configuration[0]) != 0 || (capabilities[1] & configuration[1]) != 0;
}
