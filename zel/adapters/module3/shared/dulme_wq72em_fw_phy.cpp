// The PHY the WQ72EM_a firmware runs on the driver's behalf: the PHY
// activity command (0x05) retried while the firmware is busy, and the
// identification, link set-up, flow control, reset, over-temperature check,
// shutdown and EEE built on it.
#include <string.h>

#include "dulme_api.h"
#include "dulme_osdep.h"
#include "dulme_wq72em_api.h"

namespace {

// Hands PHY work to the firmware: dulme_fw_phy_activity packs four host-order words into a
// command, repeats it until the firmware reports it done, and puts the reply back in the same four
// words. The other functions fill those words, choose an activity and read the reply. Requested
// settings are kept in hw->phy and hw->fc, so flow control, reset and EEE changes finish with a
// link set-up that picks up the stored state.
constexpr u8 kActivityCommand = 0x05, kActivityLength = 20;
constexpr u16 kInitPhy = 1, kSetupLink = 2, kGetLinkInfo = 3, kForceLinkDown = 4, kSoftReset = 5, kGetPhyInfo = 7;
constexpr int kAttempts = 50;
constexpr u32 kOverTemperature = 0x2000000u;

struct SpeedMap {
    u32 firmware, link;
};
// Identification reads a row from firmware bit to link speed and link set-up reads it the other
// way, so one new row serves both.
constexpr SpeedMap kSpeeds[] = {{0x1, DULME_LINK_SPEED_10_FULL},    {0x2, DULME_LINK_SPEED_100_FULL},
                                {0x4, DULME_LINK_SPEED_1GB_FULL},   {0x8, DULME_LINK_SPEED_2_5GB_FULL},
                                {0x10, DULME_LINK_SPEED_5GB_FULL}, {0x20, DULME_LINK_SPEED_10GB_FULL}};

u32 BigEndian(const u8 *bytes)
{
    return (u32)bytes[0] << 24 | (u32)bytes[1] << 16 | (u32)bytes[2] << 8 | bytes[3];
}

} // namespace

s32 dulme_fw_phy_activity(dulme_hw *hw, u16 activity, u32 (*data)[4])
{
    DULME_TRACE();
    for (int attempt = 0; attempt < kAttempts; attempt++) {
        // Built afresh on each attempt because the reply overwrites the buffer, while *data
        // changes only on success, so a retry sends the caller's original words. The activity goes
        // low byte first, the data words high byte first.
        u8 bytes[24] = {kActivityCommand, kActivityLength, 0, 0xFF, hw->bus.lan_id, 0, (u8)activity,
                        (u8)(activity >> 8)};
        for (int i = 0; i < 4; i++) {
            const u32 word = (*data)[i];
            bytes[8 + 4 * i] = (u8)(word >> 24);
            bytes[9 + 4 * i] = (u8)(word >> 16);
            bytes[10 + 4 * i] = (u8)(word >> 8);
            bytes[11 + 4 * i] = (u8)word;
        }
        u32 words[6];
        memcpy(words, bytes, sizeof(words));
        const s32 status = dulme_host_interface_command(hw, words, sizeof(words), 500, true);
        if (status != DULME_OK)
            return status;
        memcpy(bytes, words, sizeof(bytes));
        if (bytes[2] == 1) {
            // The reply's words start at byte 4, where the request carried the port and activity;
            // the request's own words start at byte 8.
            for (int i = 0; i < 4; i++)
                (*data)[i] = BigEndian(bytes + 4 + 4 * i);
            return DULME_OK;
        }
        ZelDelayMicroseconds(20);
    }
    return DULME_ERR_HOST_COMMAND;
}

s32 dulme_identify_phy_fw(dulme_hw *hw)
{
    DULME_TRACE();
    hw->phy.type = dulme_phy_fw;
    hw->phy.phy_semaphore_mask = hw->bus.lan_id ? 0x4 : 0x2;
    u32 data[4] = {0, 0, 0, 0};
    const s32 status = dulme_fw_phy_activity(hw, kGetPhyInfo, &data);
    if (status != DULME_OK)
        return status;
    hw->phy.speeds_supported = 0;
    for (const SpeedMap &row : kSpeeds) {
        if (data[0] & row.firmware)
            hw->phy.speeds_supported |= row.link;
    }
    // An advertisement already chosen survives a repeated identification; only an empty one is
    // filled with all the supported speeds.
    if (!hw->phy.autoneg_advertised)
        hw->phy.autoneg_advertised = hw->phy.speeds_supported;
    // The identifier spans two words: data[0] = 0x01540007 and data[1] = 0x0A23 give id
    // 0x01540A20, revision 3 and the speeds 10M, 100M and 1G.
    hw->phy.id = (data[0] & 0xFFFF0000u) | (data[1] & 0xFFF0);
    hw->phy.revision = data[1] & 0xF;
    // The low four bits were masked off, so an all-ones answer shows up here as 0xFFFFFFF0.
    if (hw->phy.id == 0 || hw->phy.id == 0xFFFFFFF0u)
        return DULME_ERR_NO_PHY;
    return DULME_OK;
}

s32 dulme_setup_fw_link(dulme_hw *hw)
{
    DULME_TRACE();
    if (hw->phy.reset_disable || dulme_check_reset_blocked(hw))
        return DULME_OK;
    if (hw->fc.strict_ieee && hw->fc.requested_mode == dulme_fc_rx_pause) {
        DULME_DEBUG("%s: dulme_fc_rx_pause not valid in strict IEEE mode\n\n");
        return DULME_ERR_BAD_FC_SETTINGS;
    }
    // Pause modes go in bits 16 and 17, speeds in the low bits. Full pause with 1G, 10G and EEE
    // gives 0x5B0024.
    u32 word = 0x80000 | 0x400000;
    switch (hw->fc.requested_mode) {
    case dulme_fc_full:
        word |= 0x30000;
        break;
    case dulme_fc_rx_pause:
        word |= 0x20000;
        break;
    case dulme_fc_tx_pause:
        word |= 0x10000;
        break;
    default:
        break;
    }
    for (const SpeedMap &row : kSpeeds) {
        if (hw->phy.autoneg_advertised & row.link)
            word |= row.firmware;
    }
    if (hw->phy.eee_speeds_advertised)
        word |= 0x100000;
    u32 data[4] = {word, 0, 0, 0};
    const s32 status = dulme_fw_phy_activity(hw, kSetupLink, &data);
    if (status != DULME_OK)
        return status;
    // The command can succeed and still refuse the link: a first reply word of 1 is reported as
    // over-temperature.
    return data[0] == 1 ? DULME_ERR_OVER_TEMPERATURE : DULME_OK;
}

s32 dulme_fc_autoneg_fw(dulme_hw *hw)
{
    DULME_TRACE();
    // The default mode must be resolved first, since the set-up's switch would send it with no
    // pause bits.
    if (hw->fc.requested_mode == dulme_fc_default)
        hw->fc.requested_mode = dulme_fc_full;
    return dulme_setup_fw_link(hw);
}

s32 dulme_reset_phy_fw(dulme_hw *hw)
{
    DULME_TRACE();
    if (hw->phy.reset_disable || dulme_check_reset_blocked(hw))
        return DULME_OK;
    u32 data[4] = {0, 0, 0, 0};
    s32 status = dulme_fw_phy_activity(hw, kSoftReset, &data);
    if (status != DULME_OK)
        return status;
    u32 init[4] = {0, 0, 0, 0};
    // Initialisation follows the soft reset, and the link set-up comes last so that the stored
    // advertisement is sent to the freshly initialised PHY.
    status = dulme_fw_phy_activity(hw, kInitPhy, &init);
    if (status != DULME_OK)
        return status;
    return dulme_setup_fw_link(hw);
}

void dulme_shutdown_fw_phy(dulme_hw *hw)
{
    DULME_TRACE();
    u32 data[4] = {1, 0, 0, 0};
    (void)dulme_fw_phy_activity(hw, kForceLinkDown, &data);
}

s32 dulme_check_overtemp_fw(dulme_hw *hw)
{
    DULME_TRACE();
    u32 data[4] = {0, 0, 0, 0};
    const s32 status = dulme_fw_phy_activity(hw, kGetLinkInfo, &data);
    if (status != DULME_OK)
        return status;
    if (data[0] & kOverTemperature) {
        // The shutdown's own status is dropped, so the caller learns of the over-temperature even
        // if forcing the link down failed.
        dulme_shutdown_fw_phy(hw);
        return DULME_ERR_OVER_TEMPERATURE;
    }
    return DULME_OK;
}

s32 dulme_setup_eee_fw(dulme_hw *hw, bool enable)
{
    DULME_TRACE();
    // No link set-up is done when EEE is already in the wanted state, which avoids an unneeded
    // renegotiation.
    if ((hw->phy.eee_speeds_advertised != 0) == enable)
        return DULME_OK;
    hw->phy.eee_speeds_advertised = enable ? hw->phy.eee_speeds_supported : 0;
    return dulme_setup_phy_link(hw);
}
