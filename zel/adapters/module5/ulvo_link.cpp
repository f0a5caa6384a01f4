// Operations on the PHY and link commands: media type, link refresh and
// status, flow control, Energy Efficient Ethernet and the LPI statistics.
#include <string.h>

#include "ulvo_common.h"
#include "ulvo_osdep.h"
#include "ulvo_phy.h"

namespace {

struct MediaRow {
    u32 media;
    u64 mask; // PHY-type set bits that mean this media alone
};
// Checked in this order when the PHY type alone does not decide.
constexpr MediaRow kMediaBySet[] = {
    {ULVO_MEDIA_TYPE_BASET, 0xC0000E0000ull},
    {ULVO_MEDIA_TYPE_DA, 0x3201C03C00ull},
    {ULVO_MEDIA_TYPE_BACKPLANE, 0x14000001Eull},
};
constexpr u64 kFiberSet = 0xC1E300000ull;

u32 MediaOfPhyType(u32 phy_type)
{
    switch (phy_type) {
    case 1: case 2: case 3: case 4: case 30: case 31:
        return ULVO_MEDIA_TYPE_BACKPLANE;
    case 10: case 11: case 12: case 13: case 22: case 23: case 24: case 32: case 35: case 36:
        return ULVO_MEDIA_TYPE_DA;
    case 17: case 18: case 19: case 48: case 49:
        return ULVO_MEDIA_TYPE_BASET;
    case 20: case 21: case 25: case 26: case 27: case 28: case 33: case 34:
        return ULVO_MEDIA_TYPE_FIBER;
    default:
        return ULVO_MEDIA_TYPE_UNKNOWN;
    }
}

bool OnlyBitsOf(u64 set, u64 mask) { return (set & mask) && !(set & ~mask); }

// Which LPI path a device takes: the external copper PHY answers through PHY
// activities, other devices count in MAC registers.
bool CopperLpiPath(const hw_40g *hw) { return ulvo_is_external_copper(hw); }

constexpr u32 kLpiStatusRegister = 0x1E4320, kLpiTxCounter = 0x1E43C0, kLpiRxCounter = 0x1E43A0;

s32 RunLpiActivity(hw_40g *hw, u32 command, u32 *data0, u32 *data1)
{
    u32 activity_status = 0;
    const s32 status =
        ulvo_aq_run_phy_activity(hw, ULVO_AQ_RUN_PHY_ACT_ID_USR_DFND, command, &activity_status, data0, data1, nullptr);
    if (status)
        return status;
    return activity_status == ULVO_AQ_RUN_PHY_ACT_DNL_OPCODE_SUCCESS ? ULVO_SUCCESS : ULVO_ERR_ADMIN_QUEUE_ERROR;
}

} // namespace

bool ulvo_is_external_copper(const hw_40g *hw)
{
    const ulvo_device_id_row *row = ulvo_find_device_id(hw->device_id);
    return row && row->phy_access == ULVO_PHY_ACCESS_EXTERNAL_COPPER;
}

u32 ulvo_get_media_type(hw_40g *hw)
{
    const u32 media = MediaOfPhyType(hw->link_info.phy_type);
    if (media != ULVO_MEDIA_TYPE_UNKNOWN)
        return media;
    const u64 set = hw->phy_types;
    if (set & kFiberSet)
        return (set & ~kFiberSet) ? ULVO_MEDIA_TYPE_UNKNOWN : ULVO_MEDIA_TYPE_FIBER;
    for (const MediaRow &row : kMediaBySet) {
        if (OnlyBitsOf(set, row.mask))
            return row.media;
    }
    return ULVO_MEDIA_TYPE_UNKNOWN;
}

s32 ulvo_update_link_info(hw_40g *hw)
{
    s32 status = ulvo_aq_get_link_info(hw, true, nullptr, nullptr);
    if (status)
        return status;
    const bool went_down = !(hw->link_info.link_info & ULVO_AQ_LINK_UP) &&
                           (hw->link_info_old.link_info & ULVO_AQ_LINK_UP);
    if ((hw->link_info.link_info & ULVO_AQ_MEDIA_AVAILABLE) && !went_down) {
        ulvo_aq_get_phy_abilities_resp abilities;
        memset(&abilities, 0, sizeof(abilities));
        status = ulvo_aq_get_phy_capabilities(hw, false, false, &abilities, nullptr);
        if (status)
            return status;
        const u8 fec = abilities.fec_cfg_curr_mod_ext_info;
        hw->link_info.req_fec_info = (fec & 0x10) ? 0x0C : (fec & 0x0C);
        memcpy(hw->link_info.module_type, abilities.module_type, sizeof(hw->link_info.module_type));
    }
    return status;
}

s32 ulvo_get_link_status(hw_40g *hw, bool *link_up)
{
    s32 status = ULVO_SUCCESS;
    if (hw->get_link_info) {
        status = ulvo_update_link_info(hw);
        if (status)
            ulvo_debug(hw, 0, "get link failed: status %d\n", status);
    }
    if (link_up)
        *link_up = hw->link_info.link_info & ULVO_AQ_LINK_UP;
    return status;
}

u32 ulvo_get_link_speed(hw_40g *hw)
{
    if (hw->get_link_info && ulvo_update_link_info(hw))
        return 0;
    return hw->link_info.link_speed;
}

s32 ulvo_set_fc(hw_40g *hw, u8 *failures, bool restart)
{
    u8 local_failures = 0;
    if (!failures)
        failures = &local_failures;
    *failures = 0;
    u8 pause = 0;
    switch (hw->fc_requested_mode) {
    case ULVO_FC_FULL:
        pause = ULVO_AQ_PHY_FLAG_PAUSE_TX | ULVO_AQ_PHY_FLAG_PAUSE_RX;
        break;
    case ULVO_FC_RX_PAUSE:
        pause = ULVO_AQ_PHY_FLAG_PAUSE_RX;
        break;
    case ULVO_FC_TX_PAUSE:
        pause = ULVO_AQ_PHY_FLAG_PAUSE_TX;
        break;
    default:
        break;
    }
    ulvo_aq_get_phy_abilities_resp abilities;
    memset(&abilities, 0, sizeof(abilities));
    s32 status = ulvo_aq_get_phy_capabilities(hw, false, false, &abilities, nullptr);
    if (status) {
        *failures |= ULVO_SET_FC_AQ_FAIL_GET;
        return status;
    }
    u8 wanted = (u8)((abilities.abilities & 0xFC) | pause);
    if (wanted != abilities.abilities) {
        if (restart)
            wanted |= ULVO_AQ_PHY_ENABLE_ATOMIC_LINK;
        if (hw->mac_type == ULVO_MAC_FIRST && hw->fw_maj_ver > 5)
            wanted &= (u8)~ULVO_AQ_PHY_ENABLE_LINK;
        ulvo_aq_phy_config config;
        memset(&config, 0, sizeof(config));
        config.abilities = wanted;
        config.phy_type = abilities.phy_type;
        config.phy_type_ext = abilities.phy_type_ext;
        config.link_speed = abilities.link_speed;
        config.eee_capability = abilities.eee_capability;
        config.eeer = abilities.eeer_val;
        config.low_power_ctrl = abilities.d3_lpan;
        config.fec_config = abilities.fec_cfg_curr_mod_ext_info & ULVO_AQ_SET_FEC_MASK;
        status = ulvo_aq_set_phy_config(hw, &config, nullptr);
        if (status)
            *failures |= ULVO_SET_FC_AQ_FAIL_SET;
    }
    status = ulvo_update_link_info(hw);
    if (status) {
        ulvo_msec_delay(1000);
        status = ulvo_update_link_info(hw);
        if (status)
            *failures |= ULVO_SET_FC_AQ_FAIL_UPDATE;
    }
    return status;
}

s32 ulvo_enable_eee(hw_40g *hw, bool enable)
{
    ulvo_aq_get_phy_abilities_resp abilities;
    memset(&abilities, 0, sizeof(abilities));
    s32 status = ulvo_aq_get_phy_capabilities(hw, false, true, &abilities, nullptr);
    if (status)
        return status;
    if (abilities.eee_capability == 0)
        return ULVO_ERR_CONFIG;
    const u16 initial_capability = abilities.eee_capability;
    memset(&abilities, 0, sizeof(abilities));
    status = ulvo_aq_get_phy_capabilities(hw, false, false, &abilities, nullptr);
    if (status)
        return status;
    ulvo_aq_phy_config config;
    memset(&config, 0, sizeof(config));
    config.phy_type = abilities.phy_type;
    config.phy_type_ext = abilities.phy_type_ext;
    config.link_speed = abilities.link_speed;
    config.abilities = abilities.abilities | ULVO_AQ_PHY_ENABLE_ATOMIC_LINK;
    config.low_power_ctrl = abilities.d3_lpan;
    config.fec_config = abilities.fec_cfg_curr_mod_ext_info & ULVO_AQ_SET_FEC_MASK;
    if (enable) {
        config.eee_capability = initial_capability;
        config.eeer = abilities.eeer_val | 0x10000u;
    } else {
        config.eee_capability = 0;
        config.eeer = abilities.eeer_val & ~0x10000u;
    }
    return ulvo_aq_set_phy_config(hw, &config, nullptr);
}

s32 ulvo_get_phy_lpi_status(hw_40g *hw, ulvo_lpi_status *lpi)
{
    if (!lpi)
        return ULVO_ERR_PARAM;
    lpi->tx_lpi_status = false;
    lpi->rx_lpi_status = false;
    const u32 speed = hw->link_info.link_speed;
    if (CopperLpiPath(hw) && (speed == 0x80 || speed == 0x01)) {
        u32 value = 0;
        const s32 status =
            ulvo_aq_get_phy_register_ext(hw, ULVO_AQ_PHY_REG_ACCESS_EXTERNAL, 3, true, false, 0, 1, &value, nullptr);
        if (status)
            return status;
        lpi->tx_lpi_status = (value >> 9) & 1;
        lpi->rx_lpi_status = (value >> 8) & 1;
        return ULVO_SUCCESS;
    }
    // A status register that cannot be read shows no LPI state: its failure.
    u32 value = 0;
    const s32 read = ulvo_rd32_status(hw, kLpiStatusRegister, &value);
    if (read != ULVO_SUCCESS)
        return read;
    lpi->tx_lpi_status = (value >> 31) & 1;
    lpi->rx_lpi_status = (value >> 30) & 1;
    return ULVO_SUCCESS;
}

s32 ulvo_get_lpi_counters(hw_40g *hw, u32 *tx, u32 *rx, bool *accumulating)
{
    if (!tx || !rx || !accumulating)
        return ULVO_ERR_PARAM;
    if (!CopperLpiPath(hw) || hw->link_info.link_speed == 4) {
        // Counters that cannot be read are not answered as zeros.
        static constexpr u32 kCounters[2] = {kLpiTxCounter, kLpiRxCounter};
        u32 counts[2] = {};
        for (u32 i = 0; i < 2; i++) {
            const s32 read = ulvo_rd32_status(hw, kCounters[i], &counts[i]);
            if (read != ULVO_SUCCESS)
                return read;
        }
        *tx = counts[0];
        *rx = counts[1];
        *accumulating = true;
        return ULVO_SUCCESS;
    }
    *accumulating = false;
    return RunLpiActivity(hw, ULVO_AQ_RUN_PHY_ACT_DNL_OPCODE_GET_EEE_STAT, tx, rx);
}

s32 ulvo_lpi_stat_update(hw_40g *hw, bool offsets_loaded, u64 *tx_offset, u64 *tx_count, u64 *rx_offset,
                         u64 *rx_count)
{
    if (!tx_offset || !tx_count || !rx_offset || !rx_count)
        return ULVO_ERR_PARAM;
    u32 tx = 0, rx = 0;
    bool accumulating = false;
    const s32 status = ulvo_get_lpi_counters(hw, &tx, &rx, &accumulating);
    if (status)
        return status;
    if (accumulating) {
        *tx_count += tx;
        *rx_count += rx;
        return ULVO_SUCCESS;
    }
    if (!offsets_loaded) {
        *tx_offset = tx;
        *rx_offset = rx;
    }
    // A 32-bit counter that restarted (PHY reset) reads below its offset:
    // the distance travelled is the difference modulo 2^32.
    *tx_count = (u32)(tx - (u32)*tx_offset);
    *rx_count = (u32)(rx - (u32)*rx_offset);
    return ULVO_SUCCESS;
}

s32 ulvo_get_lpi_duration(hw_40g *hw, const ulvo_lpi_status *lpi, u64 *tx_duration, u64 *rx_duration)
{
    if (!lpi || !tx_duration || !rx_duration)
        return ULVO_ERR_PARAM;
    if (!CopperLpiPath(hw))
        return ULVO_ERR_NOT_IMPLEMENTED;
    u32 tx = 0, rx = 0;
    s32 status = RunLpiActivity(hw, ULVO_AQ_RUN_PHY_ACT_DNL_OPCODE_GET_EEE_STAT_DUR, &tx, &rx);
    if (status)
        return status;
    if (hw->link_info.link_speed == 4 && tx == 0) {
        if (rx == 0 && lpi->tx_lpi_status && lpi->rx_lpi_status) {
            u32 unused0 = 0, unused1 = 0;
            status = RunLpiActivity(hw, ULVO_AQ_RUN_PHY_ACT_DNL_OPCODE_GET_EEE_DUR, &unused0, &unused1);
            if (status)
                return status;
            rx = 0;
        }
        tx = 0;
    }
    *tx_duration = tx;
    *rx_duration = rx;
    return ULVO_SUCCESS;
}
