// The JQ40 and JQ41 families: the ZV15 family with its NVM side replaced by a
// flash behind a shadow RAM or the on-chip oNVM. Also the body of the design
// the JQ63 family shares with them.
#include "tavo_jq40_shared.h"
#include "tavo_osdep.h"
#include "tavo_regs.h"

namespace tavo_jq {

namespace {

constexpr u32 kChunkWords = 512;
constexpr u32 kSrwrPolls = 100000;
constexpr u32 kFlashDonePolls = 20000;

} // namespace

s32 InitNvmParams(tavo_hw *hw, const Family &family)
{
    s32 status = tavo_init_nvm_params_zv15(hw);
    tavo_nvm_operations &nvm = hw->nvm.ops;
    nvm.acquire = family.acquire_nvm;
    nvm.release = family.release_nvm;
    nvm.valid_led_default = family.valid_led_default;
    // Whether a flash is fitted is unknown when EECD cannot be read: the
    // set-up fails, with the operations that write nothing.
    u32 eecd = 0;
    if (!tavo_read_reg_checked(hw, TAVO_EECD, &eecd) && status == TAVO_OK)
        status = TAVO_E_NVM;
    if (eecd & TAVO_EECD_FLASH_PRESENT) {
        hw->nvm.type = tavo_nvm_flash_hw;
        nvm.read = family.read_srrd;
        nvm.write = family.write_srwr;
        nvm.validate = family.validate;
        nvm.update = family.update;
    } else {
        hw->nvm.type = tavo_nvm_onvm;
        nvm.read = family.read_onvm;
        nvm.write = tavo_null_write_nvm;
        nvm.validate = tavo_null_ops_generic;
        nvm.update = tavo_null_ops_generic;
    }
    return status;
}

s32 ChunkedRead(tavo_hw *hw, u16 offset, u16 words, u16 *data, const Family &family)
{
    for (u32 start = 0; start < words; start += kChunkWords) {
        const u16 count = (u16)(words - start > kChunkWords ? kChunkWords : words - start);
        if (family.acquire_nvm(hw) != TAVO_OK)
            return TAVO_ERR_SWFW_SYNC;
        const s32 status = tavo_read_nvm_eerd(hw, (u16)(offset + start), count, data + start);
        family.release_nvm(hw);
        if (status != TAVO_OK)
            return status;
    }
    return TAVO_OK;
}

s32 ChunkedWrite(tavo_hw *hw, u16 offset, u16 words, u16 *data, const Family &family)
{
    for (u32 start = 0; start < words; start += kChunkWords) {
        const u16 count = (u16)(words - start > kChunkWords ? kChunkWords : words - start);
        if (family.acquire_nvm(hw) != TAVO_OK)
            return TAVO_ERR_SWFW_SYNC;
        const s32 status = ShadowRamWrite(hw, (u16)(offset + start), count, data + start, "tavo_write_nvm_srwr");
        family.release_nvm(hw);
        if (status != TAVO_OK)
            return status;
    }
    return TAVO_OK;
}

s32 ShadowRamWrite(tavo_hw *hw, u16 offset, u16 words, const u16 *data, const char *routine)
{
    if (!data || offset >= hw->nvm.word_size || words > hw->nvm.word_size - offset || words == 0) {
        TAVO_DEBUGOUT_AS(routine, "%s: nvm parameter(s) out of bounds\n");
        return TAVO_E_NVM;
    }
    for (u32 i = 0; i < words; i++) {
        const u32 command = ((u32)data[i] << TAVO_NVM_RW_DATA_SHIFT) | ((u32)(offset + i) << TAVO_NVM_RW_ADDR_SHIFT) |
                            TAVO_NVM_RW_START;
        tavo_write_reg(hw, TAVO_ZV15_SRWR, command);
        u32 poll = 0;
        for (; poll < kSrwrPolls; poll++) {
            if (tavo_read_reg(hw, TAVO_ZV15_SRWR) & TAVO_NVM_RW_DONE)
                break;
            tavo_usec_delay(5);
        }
        if (poll == kSrwrPolls) {
            TAVO_DEBUGOUT_AS(routine, "%s: Shadow RAM write EEWR timed out\n");
            return TAVO_E_NVM;
        }
    }
    return TAVO_OK;
}

s32 UpdateChecksum(tavo_hw *hw, const Family &family, const char *routine)
{
    u16 word = 0;
    s32 status = tavo_read_nvm_eerd(hw, 0, 1, &word);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT_AS(routine, "%s: EEPROM read failed\n");
        return status;
    }
    if (family.acquire_nvm(hw) != TAVO_OK)
        return TAVO_ERR_SWFW_SYNC;
    u16 sum = 0;
    for (u16 i = 0; i < TAVO_NVM_CHECKSUM_REG; i++) {
        status = tavo_read_nvm_eerd(hw, i, 1, &word);
        if (status != TAVO_OK) {
            family.release_nvm(hw);
            if (family.split_messages) {
                TAVO_DEBUGOUT_AS(routine, "%s: NVM Read Error while updating\n");
                TAVO_DEBUGOUT_AS(routine, "%s: checksum.\n");
            } else {
                TAVO_DEBUGOUT_AS(routine, "%s: NVM Read Error while updating checksum.\n");
            }
            return status;
        }
        sum = (u16)(sum + word);
    }
    const u16 checksum = (u16)(TAVO_NVM_SUM - sum);
    status = ShadowRamWrite(hw, TAVO_NVM_CHECKSUM_REG, 1, &checksum, "tavo_write_nvm_srwr");
    family.release_nvm(hw);
    if (status != TAVO_OK) {
        TAVO_DEBUGOUT_AS(routine, "%s: NVM Write Error while updating checksum.\n");
        return status;
    }
    return family.update_flash(hw);
}

s32 ValidateChecksum(tavo_hw *hw, const Family &family)
{
    if (family.acquire_nvm(hw) != TAVO_OK)
        return TAVO_ERR_SWFW_SYNC;
    const auto previous = hw->nvm.ops.read;
    hw->nvm.ops.read = tavo_read_nvm_eerd;
    const s32 status = tavo_validate_nvm_checksum_generic(hw);
    hw->nvm.ops.read = previous;
    family.release_nvm(hw);
    return status;
}

s32 PollFlashUpdateDone(tavo_hw *hw)
{
    for (u32 i = 0; i < kFlashDonePolls; i++) {
        if (tavo_read_reg(hw, TAVO_EECD) & TAVO_EECD_FLUDONE)
            return TAVO_OK;
        tavo_usec_delay(5);
    }
    return TAVO_E_NVM;
}

s32 CommitThroughEecd(tavo_hw *hw, const char *routine)
{
    s32 status = PollFlashUpdateDone(hw);
    if (status == TAVO_OK) {
        // The update bit is set over the control word as read. A word that
        // could not be read is not written back as the bits of 0, and a
        // request that never reached the device would find the done bit of
        // the last update still set and pass for a commit: neither commits.
        u32 control = 0;
        if (!tavo_read_reg_checked(hw, TAVO_EECD, &control) ||
            !tavo_write_reg_checked(hw, TAVO_EECD, control | TAVO_EECD_FLUPD)) {
            TAVO_DEBUGOUT_AS(routine, "%s: Flash update could not be requested\n");
            return TAVO_E_NVM;
        }
        status = PollFlashUpdateDone(hw);
    }
    if (status == TAVO_OK)
        TAVO_DEBUGOUT_AS(routine, "%s: Flash update complete\n");
    else
        TAVO_DEBUGOUT_AS(routine, "%s: Flash update time out\n");
    return status;
}

s32 GetHwSemaphore(tavo_hw *hw, bool split_messages, const char *routine)
{
    const u32 attempts = (u32)hw->nvm.word_size + 1;
    // Reading the software semaphore clear takes it; a read that did not come
    // through took nothing and is made again.
    auto wait_smbi = [&] {
        for (u32 i = 0; i < attempts; i++) {
            u32 swsm = 0;
            if (tavo_read_reg_checked(hw, TAVO_SWSM, &swsm) && !(swsm & TAVO_SWSM_SMBI))
                return true;
            tavo_usec_delay(50);
        }
        return false;
    };
    auto smbi_message = [&] {
        if (split_messages) {
            TAVO_DEBUGOUT_AS(routine, "%s: Driver can't access device -\n");
            TAVO_DEBUGOUT_AS(routine, "%s: SMBI bit is set.\n");
        } else {
            TAVO_DEBUGOUT_AS(routine, "%s: Driver can't access device - SMBI bit is set.\n");
        }
    };
    if (!wait_smbi()) {
        if (!hw->family_data.zv15.clear_semaphore_once) {
            smbi_message();
            return TAVO_E_NVM;
        }
        hw->family_data.zv15.clear_semaphore_once = false;
        tavo_put_hw_semaphore_generic(hw);
        if (!wait_smbi()) {
            smbi_message();
            return TAVO_E_NVM;
        }
    }
    // A word that cannot be read is not written back as 0 with the firmware
    // bit set (the software semaphore just taken would be cleared): that try
    // is passed over.
    for (u32 i = 0; i < attempts; i++) {
        if (tavo_modify_reg(hw, TAVO_SWSM, 0, TAVO_SWSM_SWESMBI) && (tavo_read_reg(hw, TAVO_SWSM) & TAVO_SWSM_SWESMBI))
            return TAVO_OK;
        tavo_usec_delay(50);
    }
    tavo_put_hw_semaphore_generic(hw);
    TAVO_DEBUGOUT_AS(routine, "%s: Driver can't access the NVM\n");
    return TAVO_E_NVM;
}

s32 AcquireSync(tavo_hw *hw, u16 mask, const Family &family, const char *routine)
{
    return AcquireSyncWith(hw, mask, family.get_hw_semaphore, routine);
}

void ReleaseSync(tavo_hw *hw, u16 mask, const Family &family, const char *routine)
{
    ReleaseSyncWith(hw, mask, family.get_hw_semaphore, routine);
}

s32 LedDefault(tavo_hw *hw, u16 *data)
{
    const s32 status = tavo_read_nvm(hw, 4, 1, data);
    if (status != TAVO_OK || *data == 0x0000 || *data == 0xFFFF)
        *data = hw->phy.media_type == tavo_media_type_internal_serdes ? 0x0118 : 0x0819;
    return TAVO_OK;
}

s32 CfgDone(tavo_hw *hw, const char *routine)
{
    for (u32 i = 0; i < 100; i++) {
        if (tavo_read_reg(hw, TAVO_ZV15_MNG_EEC) & 0x00040000u)
            return TAVO_OK;
        tavo_msec_delay(1);
    }
    TAVO_DEBUGOUT_AS(routine, "%s: MNG configuration cycle has not completed.\n");
    return TAVO_OK;
}

s32 PllWorkaround(tavo_hw *hw, const Family &family)
{
    s32 status = tavo_acquire_phy(hw);
    if (status != TAVO_OK)
        return status;
    // The saved wake-up control and MDI configuration are written back at the
    // end: one that could not be read would come back as 0.
    u32 wuc = 0;
    u32 mdicnfg = 0;
    if (!tavo_read_reg_checked(hw, TAVO_ZV15_WUC, &wuc) ||
        !tavo_read_reg_checked(hw, TAVO_ZV15_MDICNFG, &mdicnfg)) {
        tavo_release_phy(hw);
        return TAVO_E_PHY;
    }
    tavo_write_reg(hw, TAVO_ZV15_MDICNFG, mdicnfg & ~0x80000000u);
    u16 word = 0;
    u32 autoload;
    if (family.read_onvm_word(hw, 0x0A, &word) == TAVO_OK) {
        autoload = ((u32)(word | 0x10) << 16) | 0xA0;
    } else {
        word = 0x202F;
        autoload = (0x203Fu << 16) | 0xA0;
    }
    status = TAVO_E_PHY;
    for (u32 attempt = 0; attempt < 5; attempt++) {
        u16 value = 0xFFFF;
        tavo_write_phy_reg_mdic(hw, 22, 0x00FC);
        tavo_usec_delay(20);
        tavo_read_phy_reg_mdic(hw, 14, &value);
        tavo_usec_delay(20);
        tavo_write_phy_reg_mdic(hw, 22, 0);
        if ((value & 0xFF) != 0xFF) {
            status = TAVO_OK;
            break;
        }
        // A control register that could not be read is not written over its
        // other bits; the PLL is then left as it is (not running).
        if (!tavo_modify_reg(hw, TAVO_CTRL, 0, TAVO_CTRL_PHY_RST) ||
            !tavo_modify_reg(hw, TAVO_CTRL_EXT, 0, 0x00140000u))
            break;
        tavo_write_reg(hw, TAVO_ZV15_WUC, 0);
        tavo_write_reg(hw, TAVO_ZV15_ONVM_AUTOLOAD, autoload);
        u16 pm = 0;
        tavo_read_pci_cfg(hw, 0x44, &pm);
        u16 d3 = (u16)(pm | 0x3);
        tavo_write_pci_cfg(hw, 0x44, &d3);
        tavo_msec_delay(1);
        u16 d0 = (u16)(d3 & ~0x3);
        tavo_write_pci_cfg(hw, 0x44, &d0);
        tavo_write_reg(hw, TAVO_ZV15_ONVM_AUTOLOAD, ((u32)word << 16) | 0xA0);
        tavo_write_reg(hw, TAVO_ZV15_WUC, wuc);
    }
    tavo_write_reg(hw, TAVO_ZV15_MDICNFG, mdicnfg);
    tavo_release_phy(hw);
    return status;
}

} // namespace tavo_jq

// ---- The JQ40 and JQ41 operations ----

namespace {

const tavo_jq::Family &Jq40()
{
    static const tavo_jq::Family family = {
        tavo_acquire_nvm_jq40,        tavo_release_nvm_jq40,           tavo_acquire_swfw_sync_jq40,
        tavo_release_swfw_sync_jq40,  tavo_get_hw_semaphore_jq40,      tavo_read_nvm_srrd_jq40,
        tavo_write_nvm_srwr_jq40,     tavo_update_nvm_checksum_jq40,   tavo_validate_nvm_checksum_jq40,
        tavo_valid_led_default_jq40,  tavo_read_onvm_jq40,             tavo_read_onvm_word_jq40,
        tavo_update_flash_jq40,       false,
    };
    return family;
}

} // namespace

void tavo_init_function_pointers_jq40(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_init_function_pointers_zv15(hw);
    hw->nvm.ops.init_params = tavo_init_nvm_params_jq40;
}

s32 tavo_init_nvm_params_jq40(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::InitNvmParams(hw, Jq40());
}

s32 tavo_init_hw_jq40(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    if (hw->mac.type > tavo_jq84 && !tavo_get_flash_presence_jq40(hw)) {
        const s32 status = tavo_pll_workaround_jq40(hw);
        if (status != TAVO_OK)
            return status;
    }
    hw->phy.ops.get_cfg_done = tavo_get_cfg_done_jq40;
    return tavo_init_hw_zv15(hw);
}

s32 tavo_read_nvm_srrd_jq40(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::ChunkedRead(hw, offset, words, data, Jq40());
}

s32 tavo_write_nvm_srwr_jq40(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::ChunkedWrite(hw, offset, words, data, Jq40());
}

s32 tavo_write_nvm_srwr(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::ShadowRamWrite(hw, offset, words, data, __func__);
}

s32 tavo_update_nvm_checksum_jq40(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::UpdateChecksum(hw, Jq40(), __func__);
}

s32 tavo_validate_nvm_checksum_jq40(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::ValidateChecksum(hw, Jq40());
}

s32 tavo_update_flash_jq40(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::CommitThroughEecd(hw, __func__);
}

s32 tavo_pool_flash_update_done_jq40(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::PollFlashUpdateDone(hw);
}

s32 tavo_acquire_nvm_jq40(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return tavo_acquire_swfw_sync_jq40(hw, 0x1);
}

void tavo_release_nvm_jq40(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    tavo_release_swfw_sync_jq40(hw, 0x1);
}

s32 tavo_acquire_swfw_sync_jq40(tavo_hw *hw, u16 mask)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::AcquireSync(hw, mask, Jq40(), __func__);
}

void tavo_release_swfw_sync_jq40(tavo_hw *hw, u16 mask)
{
    TAVO_DEBUGFUNC();
    tavo_jq::ReleaseSync(hw, mask, Jq40(), __func__);
}

s32 tavo_get_hw_semaphore_jq40(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::GetHwSemaphore(hw, false, __func__);
}

s32 tavo_valid_led_default_jq40(tavo_hw *hw, u16 *data)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::LedDefault(hw, data);
}

s32 tavo_get_cfg_done_jq40(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::CfgDone(hw, __func__);
}

s32 tavo_pll_workaround_jq40(tavo_hw *hw)
{
    TAVO_DEBUGFUNC();
    return tavo_jq::PllWorkaround(hw, Jq40());
}
