// The JQ63 family: the JQ40 design under its own names, the commit of the
// shadow RAM to the flash by software through the flash software-sequencing
// registers, Energy Efficient Ethernet, low-power link-up and the copper link.
#include "tavo_jq40_shared.h"
#include "tavo_phy_copper.h"
#include "tavo_osdep.h"
#include "tavo_regs.h"

namespace {

constexpr u32 kFlswReady = 0x40000000u;
constexpr u32 kFlswAccepted = 0x10000000u;
constexpr u32 kFlswSectorErase = 0x2000000u;
constexpr u32 kFlswWrite = 0x1000000u;
constexpr u32 kFlswMaxBurst = 0xFFF;
constexpr u32 kCommitSkipped = 0x4u;
constexpr u32 kHalfWords = 2048;
constexpr u32 kD0Lplu = 0x0840u;
constexpr u32 kD3Lplu = 0x1208u;

const tavo_jq::Family &Jq63()
{
    static const tavo_jq::Family family = {
        tavo_acquire_nvm_jq63,       tavo_release_nvm_jq63,          tavo_acquire_swfw_sync_jq63,
        tavo_release_swfw_sync_jq63, tavo_get_hw_semaphore_jq63,     tavo_read_nvm_srrd_jq63,
        tavo_write_nvm_srwr_jq63,    tavo_update_nvm_checksum_jq63,  tavo_validate_nvm_checksum_jq63,
        tavo_valid_led_default_jq63, tavo_read_onvm_jq63,            tavo_read_onvm_word_jq63,
        tavo_update_flash_jq63,      true,
    };
    return family;
}

} // namespace

void tavo_init_function_pointers_jq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_init_function_pointers_zv15(hw);
    hw->nvm.ops.init_params = tavo_init_nvm_params_jq63;
}

s32 tavo_init_nvm_params_jq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::InitNvmParams(hw, Jq63());
}

s32 tavo_init_hw_jq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type > tavo_jq41 && !tavo_get_flash_presence_jq63(hw)) {
        const s32 status = tavo_pll_workaround_jq63(hw);
        if (status != TAVO_OK)
            return status;
    }
    hw->phy.ops.get_cfg_done = tavo_get_cfg_done_jq63;
    return tavo_init_hw_zv15(hw);
}

bool tavo_get_flash_presence_jq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return (tavo_read_reg(hw, TAVO_EECD) & TAVO_EECD_FLASH_PRESENT) != 0;
}

s32 tavo_read_nvm_srrd_jq63(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::ChunkedRead(hw, offset, words, data, Jq63());
}

s32 tavo_write_nvm_srwr_jq63(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::ChunkedWrite(hw, offset, words, data, Jq63());
}

s32 __tavo_write_nvm_srwr(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::ShadowRamWrite(hw, offset, words, data, __func__);
}

s32 tavo_update_nvm_checksum_jq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::UpdateChecksum(hw, Jq63(), __func__);
}

s32 tavo_validate_nvm_checksum_jq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::ValidateChecksum(hw, Jq63());
}

s32 tavo_pool_flash_update_done_jq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::PollFlashUpdateDone(hw);
}

s32 tavo_get_hw_semaphore_jq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::GetHwSemaphore(hw, true, __func__);
}

s32 tavo_acquire_swfw_sync_jq63(tavo_hw *hw, u16 mask)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::AcquireSync(hw, mask, Jq63(), __func__);
}

void tavo_release_swfw_sync_jq63(tavo_hw *hw, u16 mask)
{
    TAVO_DEBUGFUNC();
    tavo_jq::ReleaseSync(hw, mask, Jq63(), __func__);
}

s32 tavo_acquire_nvm_jq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return tavo_acquire_swfw_sync_jq63(hw, 0x1);
}

void tavo_release_nvm_jq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_release_swfw_sync_jq63(hw, 0x1);
}

s32 tavo_valid_led_default_jq63(tavo_hw *hw, u16 *data)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::LedDefault(hw, data);
}

s32 tavo_get_cfg_done_jq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::CfgDone(hw, __func__);
}

s32 tavo_pll_workaround_jq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::PllWorkaround(hw, Jq63());
}

// ---- Flash commit by software ----

s32 tavo_write_erase_flash_command_jq63(tavo_hw *hw, u32 opcode, u32 address)
{
    TAVO_DEBUGFUNC();
    u32 poll = 0;
    for (; poll < 1000; poll++) {
        if (tavo_read_reg(hw, TAVO_ZV15_FLSWCTL) & kFlswReady)
            break;
        tavo_usec_delay(5);
    }
    if (poll == 1000) {
        TAVO_DEBUGOUT("%s: Flash transaction was not done\n");
        return TAVO_E_NVM;
    }
    tavo_write_reg(hw, TAVO_ZV15_FLSWCTL, opcode | address);
    if (!(tavo_read_reg(hw, TAVO_ZV15_FLSWCTL) & kFlswAccepted)) {
        TAVO_DEBUGOUT("%s: Write flash command failed\n");
        return TAVO_ERR_FLASH_CMD;
    }
    return TAVO_OK;
}

s32 tavo_set_flsw_flash_burst_counter_jq63(tavo_hw *hw, u32 burst_counter)
{
    TAVO_DEBUGFUNC();
    if (burst_counter > kFlswMaxBurst)
        return TAVO_ERR_FLASH_CMD;
    tavo_write_reg(hw, TAVO_ZV15_FLSWCNT, burst_counter);
    return TAVO_OK;
}

s32 tavo_update_flash_jq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // Which road the commit takes is the firmware status's and the skip
    // bit's to say: a word the choice needs that cannot be read takes no
    // road, so the software does not erase the flash under a firmware that
    // commits it itself.
    u32 commit = 0, fwsm = 0;
    const bool commit_read = tavo_read_reg_checked(hw, TAVO_ZV15_FLCOMMIT, &commit);
    const bool fwsm_read = tavo_read_reg_checked(hw, TAVO_FWSM, &fwsm);
    if (fwsm_read && (fwsm & TAVO_FWSM_FW_VALID))
        return tavo_jq::CommitThroughEecd(hw, __func__);
    if (!fwsm_read || !commit_read) {
        TAVO_DEBUGOUT("%s: Flash update could not be requested\n");
        return TAVO_E_NVM;
    }
    if (commit & kCommitSkipped)
        return TAVO_OK;
    // The valid half is kept and the other one rewritten: with the EEPROM
    // control unread, the half to erase is not known.
    u32 eecd = 0;
    if (!tavo_read_reg_checked(hw, TAVO_EECD, &eecd)) {
        TAVO_DEBUGOUT("%s: Flash update could not be requested\n");
        return TAVO_E_NVM;
    }
    const u32 base = (eecd & TAVO_EECD_SEC1VAL) ? 4096 : 0;
    s32 status = tavo_write_erase_flash_command_jq63(hw, kFlswSectorErase, base);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT("%s: Sector erase failed\n");
        return status;
    }
    for (u32 j = 0; j < kHalfWords; j++) {
        status = tavo_set_flsw_flash_burst_counter_jq63(hw, 2);
        if (status == TAVO_OK)
            status = tavo_write_erase_flash_command_jq63(hw, kFlswWrite, (base + j) * 2);
        if (status != TAVO_OK)
            return status;
        // Shadow-RAM word j goes to word j of the flash half.
        u16 word = 0;
        status = tavo_read_nvm_eerd(hw, (u16)j, 1, &word);
        if (status != TAVO_OK) {
            TAVO_DEBUGOUT("%s: Failed to read from EEPROM\n");
            return status;
        }
        tavo_write_reg(hw, TAVO_ZV15_FLSWDATA, word);
        status = tavo_poll_eerd_eewr_done(hw, 1);
        if (status != TAVO_OK)
            return status;
        tavo_msec_delay(1);
    }
    return TAVO_OK;
}

// ---- EEE, low-power link-up and the copper link ----

s32 tavo_set_eee_jq63(tavo_hw *hw, bool adv2p5g, bool adv1g, bool adv100m)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type != tavo_jq63 || hw->phy.media_type != tavo_media_type_copper)
        return TAVO_OK;
    // Both registers hold more than the bits set here: when either cannot be
    // read, neither is written.
    u32 adv = 0, ctl = 0;
    if (!tavo_read_reg_checked(hw, TAVO_ZV15_EEE_ADV, &adv) ||
        !tavo_read_reg_checked(hw, TAVO_ZV15_EEE_CTL, &ctl))
        return TAVO_OK;
    if (hw->family_data.zv15.eee_disable) {
        adv &= ~0x1Cu;
        ctl &= ~0x00070000u;
    } else {
        adv = adv2p5g ? adv | 0x10u : adv & ~0x10u;
        adv = adv1g ? adv | 0x08u : adv & ~0x08u;
        adv = adv100m ? adv | 0x04u : adv & ~0x04u;
        ctl |= 0x00070000u;
        if (tavo_read_reg(hw, TAVO_ZV15_EEE_STATUS) & 0x00800000u)
            TAVO_DEBUGOUT("%s: LPI Clock Stop Bit should not be set!\n");
    }
    tavo_write_reg(hw, TAVO_ZV15_EEE_ADV, adv);
    tavo_write_reg(hw, TAVO_ZV15_EEE_CTL, ctl);
    tavo_read_reg(hw, TAVO_ZV15_EEE_ADV);
    tavo_read_reg(hw, TAVO_ZV15_EEE_CTL);
    return TAVO_OK;
}

s32 tavo_set_d0_lplu_state_jq63(tavo_hw *hw, bool active)
{
    TAVO_DEBUGFUNC();
    u32 value = 0;
    if (tavo_read_reg_checked(hw, TAVO_ZV15_PHPM, &value)) // an unread word is not written over 0
        tavo_write_reg(hw, TAVO_ZV15_PHPM, active ? value | kD0Lplu : value & ~kD0Lplu);
    return TAVO_OK;
}

s32 tavo_set_d3_lplu_state_jq63(tavo_hw *hw, bool active)
{
    TAVO_DEBUGFUNC();
    u32 value = 0;
    if (tavo_read_reg_checked(hw, TAVO_ZV15_PHPM, &value)) // an unread word is not written over 0
        tavo_write_reg(hw, TAVO_ZV15_PHPM, active ? value | kD3Lplu : value & ~kD3Lplu);
    return TAVO_OK;
}

s32 tavo_setup_copper_link_jq63(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    // Link up and the power bits are set over the registers as read; one that
    // could not be read is not written back as the bits of 0.
    u32 ctrl = 0;
    if (!tavo_read_reg_checked(hw, TAVO_CTRL, &ctrl))
        return TAVO_E_CONFIG;
    ctrl |= TAVO_CTRL_SLU;
    ctrl &= ~0x00001800u;
    tavo_write_reg(hw, TAVO_CTRL, ctrl);
    u32 phpm = 0;
    if (!tavo_read_reg_checked(hw, TAVO_ZV15_PHPM, &phpm))
        return TAVO_E_CONFIG;
    tavo_write_reg(hw, TAVO_ZV15_PHPM, phpm & ~0x20u);
    return tavo_setup_copper_link_generic(hw);
}
