// NVM of the ZV15 family and the JQ40/JQ63 families on the simulated ports:
// chunked shadow-RAM writes, bounds, the checksum update and its commit to
// the flash, the software commit of JQ63, the software/firmware semaphore
// with the firmware's bits and its bounded release, the per-port checksums
// of JQ80 and ZV20, the NVM size field and the LED defaults.
#include "zv15_test_support.h"

namespace zkt::test {
namespace {

// Records the NVM bit of SW_FW_SYNC being taken and given back, with the
// number of shadow-RAM words written at that moment.
struct SyncLog {
    std::vector<std::pair<char, unsigned>> events;
};

TEST_F(CopperPortTest, AThousandWordWriteGoesOutIn512And488WordChunks)
{
    SetUpSharedCode();
    EXPECT_EQ(hw_.nvm.type, tavo_nvm_flash_hw);
    EXPECT_EQ(hw_.nvm.word_size, 4096);
    ASSERT_EQ(hw_.nvm.ops.write, tavo_write_nvm_srwr_jq40);
    auto log = std::make_shared<SyncLog>();
    regs().OnWrite(TAVO_SW_FW_SYNC, [this, log](u64, u32 before, u32 after) {
        if (!(before & 1) && (after & 1))
            log->events.push_back({'+', model().shadow_writes()});
        if ((before & 1) && !(after & 1))
            log->events.push_back({'-', model().shadow_writes()});
    });
    std::vector<u16> words(1000);
    for (u16 i = 0; i < 1000; i++)
        words[i] = (u16)(0x4000 + i);
    const std::vector<u16> copy = words;
    ASSERT_EQ(tavo_write_nvm(&hw_, 0x200, 1000, words.data()), TAVO_OK);
    EXPECT_EQ(words, copy) << "the caller's buffer is not changed";
    const std::vector<std::pair<char, unsigned>> expected = {{'+', 0}, {'-', 512}, {'+', 512}, {'-', 1000}};
    EXPECT_EQ(log->events, expected);
    std::vector<u16> back(1000);
    ASSERT_EQ(tavo_read_nvm(&hw_, 0x200, 1000, back.data()), TAVO_OK);
    EXPECT_EQ(back, copy);
    EXPECT_EQ(model().eeprom().Word(0x200 + 512), 0x4000 + 512) << "the second chunk starts at first word + 512";
    u16 none = 0;
    EXPECT_EQ(tavo_write_nvm(&hw_, 0x10, 0, &none), TAVO_OK) << "a count of 0 does nothing";
}

TEST_F(CopperPortTest, ShadowRamWritesOutOfBoundsWriteNothing)
{
    SetUpSharedCode();
    hw_.nvm.word_size = 0x800;
    u16 words[2] = {1, 2};
    struct Case {
        u16 offset, count;
    } cases[] = {{0x7FF, 2}, {0x800, 1}, {0x10, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(tavo_write_nvm_srwr(&hw_, c.offset, c.count, words), TAVO_E_NVM) << c.offset << "+" << c.count;
        EXPECT_EQ(tavo_write_nvm_srwr_jq40(&hw_, c.offset, c.count, words), c.count ? TAVO_E_NVM : TAVO_OK);
    }
    EXPECT_EQ(model().shadow_writes(), 0u);
    EXPECT_EQ(tavo_write_nvm_srwr(&hw_, 0x7FF, 1, words), TAVO_OK) << "the last word";

    // A shadow RAM that never reports done: -1 after its polls.
    model().SetShadowRamStuck(true);
    EXPECT_EQ(tavo_write_nvm_srwr(&hw_, 0x10, 1, words), TAVO_E_NVM);
}

TEST_F(CopperPortTest, ChecksumUpdateCommitsTheShadowRamToTheFlash)
{
    SetUpSharedCode();
    u16 word = 0x1234;
    ASSERT_EQ(tavo_write_nvm(&hw_, 0x20, 1, &word), TAVO_OK);
    EXPECT_EQ(tavo_validate_nvm_checksum(&hw_), TAVO_E_NVM);
    ASSERT_EQ(tavo_update_nvm_checksum(&hw_), TAVO_OK);
    EXPECT_EQ(model().commits(), 1u);
    EXPECT_EQ(tavo_validate_nvm_checksum(&hw_), TAVO_OK);
    EXPECT_EQ(hw_.nvm.ops.read, tavo_read_nvm_srrd_jq40) << "the read is put back after the validation";
    u16 sum = 0;
    for (u32 i = 0; i < 0x40; i++)
        sum = (u16)(sum + model().flash()[i]);
    EXPECT_EQ(sum, 0xBABA) << "the flash holds the new image";
    EXPECT_EQ(model().flash()[0x20], 0x1234);
    EXPECT_EQ(regs().Peek(TAVO_SW_FW_SYNC) & 1u, 0u);

    model().SetFlashUpdateStuck(true);
    EXPECT_EQ(tavo_update_nvm_checksum(&hw_), TAVO_E_NVM) << "flash update time out";
}

TEST_F(CopperPortTest, Jq63CommitsTheFlashBySoftwareWhenTheFirmwareDoesNot)
{
    SetUpSharedCode();
    hw_.mac.type = tavo_jq63;
    EXPECT_EQ(tavo_set_flsw_flash_burst_counter_jq63(&hw_, 0x1000), TAVO_ERR_FLASH_CMD);
    EXPECT_EQ(regs().Peek(TAVO_ZV15_FLSWCNT), 0u) << "nothing written";
    EXPECT_EQ(tavo_set_flsw_flash_burst_counter_jq63(&hw_, 0xFFF), TAVO_OK);

    // With the firmware the EECD commit is used.
    EXPECT_EQ(tavo_update_flash_jq63(&hw_), TAVO_OK);
    EXPECT_EQ(model().commits(), 1u);
    EXPECT_TRUE(model().flash_erases().empty());

    // Without it and with the skip bit: nothing to do.
    model().SetFirmwarePresent(false);
    model().SetCommitSkipped(true);
    EXPECT_EQ(tavo_update_flash_jq63(&hw_), TAVO_OK);
    EXPECT_TRUE(model().flash_erases().empty());
    EXPECT_EQ(model().commits(), 1u);

    // By software into the second half: erase at 0x1000, words to bytes 0x2000-0x2FFE.
    model().SetCommitSkipped(false);
    model().SetFlashBank(1);
    model().eeprom().SetWord(5, 0xBEEF);
    ASSERT_EQ(tavo_update_flash_jq63(&hw_), TAVO_OK);
    ASSERT_EQ(model().flash_erases().size(), 1u);
    EXPECT_EQ(model().flash_erases()[0], 0x1000u);
    ASSERT_EQ(model().flash_writes().size(), 2048u);
    EXPECT_EQ(model().flash_writes().front(), 0x2000u);
    EXPECT_EQ(model().flash_writes().back(), 0x2FFEu);
    EXPECT_EQ(model().flash()[0x1000 + 5], 0xBEEF);

    // The valid half is named by the EEPROM control: unread, no half is
    // erased (the valid one could be), and the commit fails.
    model().injected_faults().FailRegisters(0, TAVO_EECD, TAVO_EECD + 3, zkt::sim::Faults::Access::Read, 1, 0);
    EXPECT_EQ(tavo_update_flash_jq63(&hw_), TAVO_E_NVM);
    model().injected_faults().Clear();
    EXPECT_EQ(model().flash_erases().size(), 1u) << "no second erase";

    // A refused command and a controller that is never ready.
    model().SetFlashCommandRefused(true);
    EXPECT_EQ(tavo_write_erase_flash_command_jq63(&hw_, 0x2000000, 0), TAVO_ERR_FLASH_CMD);
    model().SetFlashCommandRefused(false);
    model().SetFlashNotReady(true);
    EXPECT_EQ(tavo_update_flash_jq63(&hw_), TAVO_E_NVM) << "sector erase failed";
}

TEST_F(CopperPortTest, SemaphoreWaitsForTheFirmwareAndTimesOut)
{
    SetUpSharedCode();
    // Free: taken at the first try.
    u64 start = Now();
    ASSERT_EQ(tavo_acquire_nvm_jq40(&hw_), TAVO_OK);
    EXPECT_LT(Now() - start, 5000000ull);
    EXPECT_EQ(regs().Peek(TAVO_SW_FW_SYNC) & 1u, 1u);
    tavo_release_nvm_jq40(&hw_);
    EXPECT_EQ(regs().Peek(TAVO_SW_FW_SYNC) & 1u, 0u);

    // The firmware gives the NVM back after 20 ms: the acquire waits for it.
    model().HoldFirmwareSyncBits(0x1, 20000000);
    start = Now();
    ASSERT_EQ(tavo_acquire_swfw_sync_jq40(&hw_, 0x1), TAVO_OK);
    EXPECT_GE(Now() - start, 20000000ull);
    tavo_release_swfw_sync_jq40(&hw_, 0x1);

    // The firmware never lets go: 200 tries 5 ms apart, then -13, nothing set.
    model().SetFirmwareSyncBits(0x1);
    start = Now();
    EXPECT_EQ(tavo_acquire_nvm_jq40(&hw_), TAVO_E_SWFW_SYNC);
    EXPECT_GE(Now() - start, 1000000000ull);
    EXPECT_LT(Now() - start, 1500000000ull);
    EXPECT_EQ(regs().Peek(TAVO_SW_FW_SYNC) & 0xFFFFu, 0u);
    EXPECT_EQ(tavo_acquire_swfw_sync_zv15(&hw_, 0x1), TAVO_E_SWFW_SYNC);
    // Another resource is free all the same.
    EXPECT_EQ(tavo_acquire_swfw_sync_zv15(&hw_, 0x4), TAVO_OK);
    tavo_release_swfw_sync_zv15(&hw_, 0x4);
    model().SetFirmwareSyncBits(0);
}

TEST_F(CopperPortTest, SemaphoreReleaseIsBoundedWhenTheHardwareSemaphoreNeverComes)
{
    SetUpSharedCode();
    ASSERT_EQ(tavo_acquire_swfw_sync_zv15(&hw_, 0x4), TAVO_OK);
    model().SetSmbiHeldElsewhere(true);
    hw_.nvm.word_size = 64; // the hardware semaphore polls word_size + 1 times
    const u64 start = Now();
    EXPECT_EQ(tavo_release_swfw_sync_checked_zv15(&hw_, 0x4), TAVO_E_SWFW_SYNC);
    EXPECT_LT(Now() - start, 5000000000ull) << "gives up in bounded time";
    EXPECT_EQ(regs().Peek(TAVO_SW_FW_SYNC) & 0x4u, 0x4u) << "the bit stays as it was";
    tavo_release_swfw_sync_jq40(&hw_, 0x4); // the slot form returns too
    hw_.family_data.zv15.clear_semaphore_once = false;
    EXPECT_EQ(tavo_get_hw_semaphore_jq40(&hw_), TAVO_E_NVM);
    model().SetSmbiHeldElsewhere(false);
    EXPECT_EQ(tavo_release_swfw_sync_checked_zv15(&hw_, 0x4), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_SW_FW_SYNC) & 0x4u, 0u);
}

// The hardware semaphore: a read of SWSM that finds SMBI clear takes it, and
// SWESMBI is then set over the word as read. A read that did not come
// through took nothing (SMBI may be another's), and a word that could not
// be read is not written back as 0 with SWESMBI (SMBI just taken, and the
// other bits, cleared); such tries are made again.
TEST_F(CopperPortTest, TheHardwareSemaphoreIsNotTakenOverAFailedRead)
{
    SetUpSharedCode();
    hw_.nvm.word_size = 8;
    const struct {
        const char *name;
        s32 (*take)(tavo_hw *);
    } families[] = {{"JQ40", tavo_get_hw_semaphore_jq40}, {"JQ63", tavo_get_hw_semaphore_jq63}};
    for (const auto &f : families) {
        SCOPED_TRACE(f.name);
        hw_.family_data.zv15.clear_semaphore_once = false;
        // SMBI held by another: the failed first read does not make it ours.
        regs().Poke(TAVO_SWSM, 0x4);
        model().SetSmbiHeldElsewhere(true);
        model().injected_faults().FailRegisters(0, TAVO_SWSM, TAVO_SWSM + 3, zkt::sim::Faults::Access::Read, 1, 0);
        EXPECT_EQ(f.take(&hw_), TAVO_E_NVM);
        model().injected_faults().Clear();
        model().SetSmbiHeldElsewhere(false);
        // SMBI taken, then the read before SWESMBI is set fails.
        regs().Poke(TAVO_SWSM, 0x4);
        model().injected_faults().FailRegisters(0, TAVO_SWSM, TAVO_SWSM + 3, zkt::sim::Faults::Access::Read, 1, 1);
        EXPECT_EQ(f.take(&hw_), TAVO_OK);
        model().injected_faults().Clear();
        EXPECT_EQ(regs().Peek(TAVO_SWSM), 0x7u) << "both semaphore bits held, the other bit kept";
    }
}

// EECD tells whether the flash is fitted: when it cannot be read (the read
// after the size's), the NVM set-up fails instead of taking the port for a
// flash-less one, and it installs no operation that writes.
TEST_F(CopperPortTest, TheNvmSetUpFailsWhenItCannotTellWhetherAFlashIsFitted)
{
    SetUpSharedCode();
    const struct {
        const char *name;
        s32 (*init)(tavo_hw *);
        s32 (*write)(tavo_hw *, u16, u16, u16 *);
    } families[] = {{"JQ40", tavo_init_nvm_params_jq40, tavo_write_nvm_srwr_jq40},
                    {"JQ63", tavo_init_nvm_params_jq63, tavo_write_nvm_srwr_jq63}};
    for (const auto &f : families) {
        SCOPED_TRACE(f.name);
        model().injected_faults().FailRegisters(0, TAVO_EECD, TAVO_EECD + 3, zkt::sim::Faults::Access::Read, 1, 1);
        EXPECT_EQ(f.init(&hw_), TAVO_E_NVM);
        model().injected_faults().Clear();
        EXPECT_EQ(hw_.nvm.ops.write, tavo_null_write_nvm);
        EXPECT_EQ(f.init(&hw_), TAVO_OK);
        EXPECT_EQ(hw_.nvm.type, tavo_nvm_flash_hw);
        EXPECT_EQ(hw_.nvm.ops.write, f.write);
    }
    EXPECT_EQ(tavo_init_nvm_params_jq40(&hw_), TAVO_OK);
}

TEST_F(CopperPortTest, LedDefaultsWhenTheWordIsUnset)
{
    SetUpSharedCode();
    struct Case {
        u16 word;
        tavo_media_type media;
        u16 jq40, zv15;
    } cases[] = {
        {0xFFFF, tavo_media_type_copper, 0x0819, 0x8911},
        {0xFFFF, tavo_media_type_internal_serdes, 0x0118, 0x1118},
        {0x0000, tavo_media_type_copper, 0x0819, 0x8911},
        {0x1234, tavo_media_type_internal_serdes, 0x1234, 0x1234},
    };
    for (const Case &c : cases) {
        model().eeprom().SetWord(4, c.word);
        hw_.phy.media_type = c.media;
        u16 value = 0;
        EXPECT_EQ(tavo_valid_led_default_jq40(&hw_, &value), TAVO_OK);
        EXPECT_EQ(value, c.jq40);
        EXPECT_EQ(tavo_valid_led_default_zv15(&hw_, &value), TAVO_OK);
        EXPECT_EQ(value, c.zv15);
    }
    // A failed read gives the default and the read's status.
    model().SetEerdStuck(true);
    hw_.nvm.ops.read = tavo_read_nvm_eerd;
    u16 value = 0;
    EXPECT_NE(tavo_valid_led_default_zv15(&hw_, &value), TAVO_OK);
    EXPECT_EQ(value, 0x1118);
    EXPECT_EQ(tavo_valid_led_default_jq40(&hw_, &value), TAVO_OK);
    EXPECT_EQ(value, 0x0118);
}

// ---- The JQ80 port's EEPROM: per-port checksums ----

s32 FailingInPortTwo(tavo_hw *hw, u16 offset, u16 words, u16 *data)
{
    if (offset >= 0xC0 && offset < 0x100)
        return TAVO_E_NVM;
    return tavo_read_nvm_eerd(hw, offset, words, data);
}

TEST_F(FibrePortTest, PerPortChecksums)
{
    SetUpSharedCode();
    EXPECT_EQ(hw_.nvm.ops.validate, tavo_validate_nvm_checksum_jq80);
    EXPECT_EQ(hw_.nvm.type, tavo_nvm_eeprom_spi);
    EXPECT_EQ(hw_.nvm.word_size, 512);
    EXPECT_EQ(tavo_validate_nvm_checksum(&hw_), TAVO_OK);
    model().eeprom().SetWord(0x100 + 3, 0x1111);
    EXPECT_EQ(tavo_validate_nvm_checksum(&hw_), TAVO_E_NVM) << "port 3's section";
    ASSERT_EQ(tavo_update_nvm_checksum(&hw_), TAVO_OK);
    EXPECT_EQ(tavo_validate_nvm_checksum(&hw_), TAVO_OK);

    // An update that fails in port 2's section leaves port 3's untouched.
    model().eeprom().SetWord(0x80 + 1, 0x2222);
    model().eeprom().SetWord(0x100 + 1, 0x3333);
    const u16 port3 = model().eeprom().Word(0x13F);
    hw_.nvm.ops.read = FailingInPortTwo;
    EXPECT_EQ(tavo_update_nvm_checksum_jq80(&hw_), TAVO_E_NVM);
    EXPECT_EQ(model().eeprom().Word(0x13F), port3);
    hw_.nvm.ops.read = tavo_read_nvm_eerd;
    EXPECT_EQ(tavo_validate_nvm_checksum_with_offset(&hw_, 0x80), TAVO_OK) << "port 1's was updated";
    EXPECT_EQ(tavo_validate_nvm_checksum_with_offset(&hw_, 0x100), TAVO_E_NVM);
}

TEST_F(FibrePortTest, Zv20ChecksumsFollowTheCompatibilityBit)
{
    SetUpSharedCode();
    hw_.mac.type = tavo_zv20;
    model().eeprom().SetWord(3, 0x0000);
    model().FixSectionChecksums();
    model().eeprom().SetWord(0xC0 + 2, 0x1234); // port 2 is wrong, but not looked at yet
    EXPECT_EQ(tavo_validate_nvm_checksum_zv20(&hw_), TAVO_OK);
    ASSERT_EQ(tavo_update_nvm_checksum_zv20(&hw_), TAVO_OK);
    EXPECT_EQ(model().eeprom().Word(3) & 0x8000, 0x8000);
    EXPECT_EQ(tavo_validate_nvm_checksum_zv20(&hw_), TAVO_OK);
    model().eeprom().SetWord(0xC0 + 2, 0x4321);
    EXPECT_EQ(tavo_validate_nvm_checksum_zv20(&hw_), TAVO_E_NVM) << "now all four are checked";
}

TEST_F(FibrePortTest, NvmSizeFieldAndProtectedBlocks)
{
    SetUpSharedCode();
    model().eeprom().Configure(model().eeprom().kind(), 16, 0x8000, 32);
    ASSERT_EQ(tavo_init_nvm_params_zv15(&hw_), TAVO_OK);
    EXPECT_EQ(hw_.nvm.word_size, 0x8000);
    EXPECT_EQ(hw_.nvm.page_size, 128);
    EXPECT_EQ(hw_.nvm.ops.read, tavo_read_nvm_spi);
    EXPECT_EQ(hw_.nvm.ops.get_protected_blocks, tavo_get_protected_blocks_zv20);
    EXPECT_EQ(tavo_get_protected_blocks_zv20(&hw_, nullptr, nullptr, 0xFFFF, nullptr, 0), TAVO_E_INVALID_ARGUMENT);
    EXPECT_EQ(tavo_rxpbs_adjust_zv20(0), 36);
    EXPECT_EQ(tavo_rxpbs_adjust_zv20(10), 140);
    EXPECT_EQ(tavo_rxpbs_adjust_zv20(11), 0);
}

} // namespace
} // namespace zkt::test
