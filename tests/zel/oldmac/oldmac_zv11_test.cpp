// The ZV11 family: the SerDes link state machine through every transition,
// the NVM bit fixes per type (made in the caller's words), writes
// through SPI or the EEPROM write register and their bounds, the ID LED
// default per type, the NVM and PHY semaphores (an NVM semaphore that cannot
// be had stops the write; the MAC reset goes on without the PHY's), the
// configuration-done wait and the locally administered address.
#include "oldmac_test_support.h"

namespace zkt::test {
namespace {

using Partner = zkt::sim::GbeSerdes::Partner;

TEST_F(OldMacTest, Zv11SerdesLinkStateMachine)
{
    ASSERT_EQ(Open(Port::Zv11Serdes), ZEL_SUCCESS);
    tavo_hw &record = hw(Port::Zv11Serdes);
    ASSERT_EQ(record.phy.media_type, tavo_media_type_internal_serdes);
    ASSERT_EQ(record.mac.ops.check_for_link, tavo_check_for_serdes_link_zv11);
    zkt::sim::GbeSerdes &serdes = model(Port::Zv11Serdes).oldmac().serdes();
    record.mac.tx_config_word = TAVO_TXCW_ANE | TAVO_TXCW_FD | TAVO_TXCW_PAUSE;
    record.mac.serdes_link_fsm = 0;

    enum { Down, AnProgress, AnUp, ForcedUp };
    struct Step {
        const char *what;
        Partner partner;
        u32 state;
        bool link;
        bool forced; // device control's set-link-up after the step
    };
    const Step kSteps[] = {
        {"down -> negotiating", Partner::Autoneg, AnProgress, false, false},
        {"negotiating -> up", Partner::Autoneg, AnUp, true, false},
        {"stays up", Partner::Autoneg, AnUp, true, false},
        {"partner forces: link lost", Partner::Forced, AnProgress, false, false},
        {"no /C/: link forced", Partner::Forced, ForcedUp, true, true},
        {"stays forced", Partner::Forced, ForcedUp, true, true},
        {"/C/ again: back to negotiating", Partner::Autoneg, AnProgress, false, false},
        {"no signal", Partner::None, Down, false, false},
    };
    for (const Step &step : kSteps) {
        SCOPED_TRACE(step.what);
        serdes.SetPartner(step.partner);
        ASSERT_EQ(tavo_check_for_link(&record), TAVO_OK);
        EXPECT_EQ(record.mac.serdes_link_fsm, step.state);
        EXPECT_EQ(record.mac.serdes_link_up, step.link);
        EXPECT_EQ((tavo_read_reg(&record, TAVO_CTRL) & TAVO_CTRL_SLU) != 0, step.forced);
    }
    // Negotiating with /C/ but no link: down, and the link flag untouched.
    serdes.SetPartner(Partner::Autoneg);
    tavo_write_reg(&record, TAVO_TXCW, 0);
    record.mac.serdes_link_fsm = AnProgress;
    record.mac.serdes_link_up = true;
    ASSERT_EQ(tavo_check_for_link(&record), TAVO_OK);
    EXPECT_EQ(record.mac.serdes_link_fsm, (u32)Down);
    EXPECT_TRUE(record.mac.serdes_link_up);

    // Invalid symbols: with /C/ and synchronised the machine keeps looking and
    // restarts autonegotiation; without /C/ it is down at once.
    serdes.SetInvalidSymbols(~0u);
    record.mac.serdes_link_fsm = AnUp;
    ASSERT_EQ(tavo_check_for_link(&record), TAVO_OK);
    EXPECT_EQ(record.mac.serdes_link_fsm, (u32)AnProgress);
    EXPECT_NE(tavo_read_reg(&record, TAVO_TXCW) & TAVO_TXCW_ANE, 0u);
    serdes.SetPartner(Partner::Forced);
    record.mac.serdes_link_fsm = AnUp;
    ASSERT_EQ(tavo_check_for_link(&record), TAVO_OK);
    EXPECT_EQ(record.mac.serdes_link_fsm, (u32)Down);
    serdes.SetInvalidSymbols(0);

    // The reset starts a SerDes port from down.
    record.mac.serdes_link_fsm = ForcedUp;
    ASSERT_EQ(tavo_reset_hw(&record), TAVO_OK);
    EXPECT_EQ(record.mac.serdes_link_fsm, (u32)Down);
}

TEST_F(OldMacTest, Zv14NvmInTheFlashSizeWritesAndUpdate)
{
    sim().Function(AddressOf(Port::Zv11Copper))->config().Set(0x02, 2, 0x1200); // a ZV14
    zkt::sim::GigabitModel &port = model(Port::Zv11Copper);
    port.oldmac().SetNvmFlash(true);
    port.phy().SetId(0x01410CD0u); // the M88 PHY a ZV14 is fitted with
    port.DeviceReset();
    ASSERT_EQ(Open(Port::Zv11Copper), ZEL_SUCCESS);
    tavo_hw &record = hw(Port::Zv11Copper);
    ASSERT_EQ(record.mac.type, tavo_zv14);
    EXPECT_EQ(record.nvm.type, tavo_nvm_flash_hw);
    EXPECT_EQ(record.nvm.word_size, 2048);

    // Writes go through the EEPROM write register with the ZV14's fix.
    u16 word = 0xFFFF;
    ASSERT_EQ(tavo_write_nvm(&record, 0x1B, 1, &word), TAVO_OK);
    EXPECT_EQ(port.eeprom().Word(0x1B), 0xFFBF);
    EXPECT_EQ(word, 0xFFBF);
    // The checksum update commits to the flash and waits for it.
    const u32 updates = port.oldmac().flash_updates();
    ASSERT_EQ(tavo_update_nvm_checksum(&record), TAVO_OK);
    EXPECT_EQ(port.oldmac().flash_updates(), updates + 1);
    EXPECT_EQ(tavo_validate_nvm_checksum_generic(&record), TAVO_OK);
    // An update that never ends: -1 after 2000 polls 1 ms apart.
    port.oldmac().SetFlashUpdateStuck(true);
    ASSERT_EQ(tavo_update_nvm_checksum(&record), TAVO_E_NVM);
    const u64 start = Now();
    EXPECT_EQ(tavo_update_nvm_checksum(&record), TAVO_E_NVM);
    EXPECT_GE(Now() - start, 2000 * kMillisecond);
}

// The ZV14's PHY check keeps the identifier's revision bits: only the exact
// identifiers of its PHYs pass.
TEST_F(OldMacTest, Zv14KnowsOnlyItsExactPhyIdentifiers)
{
    sim().Function(AddressOf(Port::Zv11Copper))->config().Set(0x02, 2, 0x1200); // a ZV14
    model(Port::Zv11Copper).DeviceReset();
    // A ZV14 with a PHY of its own: an open whose PHY set-up fails fails.
    model(Port::Zv11Copper).phy().SetId(0x01410CD0);
    ASSERT_EQ(Open(Port::Zv11Copper), ZEL_SUCCESS);
    tavo_hw &record = hw(Port::Zv11Copper);
    ASSERT_EQ(record.mac.type, tavo_zv14);
    const struct {
        u32 id;
        s32 status;
    } cases[] = {
        {0x01410CD0, TAVO_OK},
        {TAVO_PHY_ID_YQD_2, TAVO_OK},
        {0x01410CD1, TAVO_E_PHY}, // another revision
        {TAVO_PHY_ID_YQD, TAVO_E_PHY},
        {TAVO_PHY_ID_M88_ZV14, TAVO_E_PHY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        model(Port::Zv11Copper).phy().SetId(c.id);
        EXPECT_EQ(tavo_init_phy_params(&record), c.status);
    }
}

class Zv11Test : public OldMacTest {
protected:
    void SetUp() override
    {
        OldMacTest::SetUp();
        ASSERT_EQ(Open(Port::Zv11Copper), ZEL_SUCCESS);
    }
    tavo_hw &record() { return hw(Port::Zv11Copper); }
};

TEST_F(Zv11Test, NvmBitFixesPerType)
{
    struct Case {
        tavo_mac_type type;
        tavo_nvm_type nvm;
        u16 w19, w1b, w4a; // words 0x19, 0x1B, 0x4A after the fixes of 0x0000, 0xFFFF, 0xFFFF
    };
    const Case kCases[] = {
        {tavo_zv11, tavo_nvm_eeprom_spi, 0x1000, 0xFC3F, 0xFFFF},
        {tavo_zv11, tavo_nvm_flash_hw, 0x1000, 0xFC3F, 0xFFFF},
        {tavo_zv13, tavo_nvm_flash_hw, 0x1000, 0xFC3F, 0xFFDF},
        {tavo_zv13, tavo_nvm_eeprom_spi, 0x1000, 0xFC3F, 0xFFFF},
        {tavo_zv14, tavo_nvm_flash_hw, 0x1000, 0xFFBF, 0xFFDF},
        {tavo_zv14_b, tavo_nvm_flash_hw, 0x1000, 0xFC3F, 0xFFDF},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.type);
        record().mac.type = c.type;
        record().nvm.type = c.nvm;
        std::vector<u16> words(0x50 - 0x18, 0xFFFF);
        words[0x19 - 0x18] = 0x0000;
        tavo_validate_nvm_bits_zv11(&record(), 0x18, (u16)words.size(), words.data());
        EXPECT_EQ(words[0x19 - 0x18], c.w19);
        EXPECT_EQ(words[0x1B - 0x18], c.w1b);
        EXPECT_EQ(words[0x4A - 0x18], c.w4a);
        EXPECT_EQ(words[0x1A - 0x18], 0xFFFF);
    }
}

// The fixes are made in the caller's words, so its image is what the NVM
// holds; they are made before the bounds are looked at.
TEST_F(Zv11Test, WritesFixTheCallersWords)
{
    zkt::sim::GbeEeprom &eeprom = model(Port::Zv11Copper).eeprom();
    u16 words[4] = {0x0000, 0x0000, 0xFFFF, 0x1234}; // words 0x18 to 0x1B
    const std::vector<u16> fixed = {0x0000, 0x1000, 0xFFFF, 0x1234 & ~0x03C0};
    ASSERT_EQ(tavo_write_nvm(&record(), 0x18, 4, words), TAVO_OK);
    EXPECT_EQ(std::vector<u16>(words, words + 4), fixed);
    EXPECT_EQ(eeprom.Word(0x19), 0x1000);
    EXPECT_EQ(eeprom.Word(0x1B), 0x1234 & ~0x03C0);
    EXPECT_EQ(eeprom.Word(0x1A), 0xFFFF);

    // The flash-backed types write through the EEPROM write register, within bounds.
    record().mac.type = tavo_zv14;
    record().nvm.type = tavo_nvm_flash_hw;
    record().nvm.word_size = 2048;
    regs(Port::Zv11Copper).Poke(TAVO_EEWR, TAVO_NVM_RW_DONE); // the write register idle, as after a write
    u16 one = 0x03C0;
    ASSERT_EQ(tavo_write_nvm(&record(), 0x1B, 1, &one), TAVO_OK);
    EXPECT_EQ(eeprom.Word(0x1B), 0x0380) << "the ZV14 clears bit 6 only";
    EXPECT_EQ(one, 0x0380);
    record().nvm.word_size = 0x19 + 1;
    u16 past[2] = {0x0000, 0x0000}; // words 0x19 and 0x1A of a 26-word NVM: one too many
    EXPECT_EQ(tavo_write_nvm(&record(), 0x19, 2, past), TAVO_E_NVM);
    EXPECT_EQ(past[0], 0x1000) << "fixed before the bounds refused the write";
    record().nvm.word_size = 2048;
    struct Bounds {
        u16 offset, count;
    };
    for (const Bounds b : {Bounds{2048, 1}, Bounds{2047, 2}, Bounds{0x20, 0}}) {
        eeprom.SetWord(0x20, 0xAAAA);
        u16 data[2] = {0x5555, 0x5555};
        EXPECT_EQ(tavo_write_nvm_eewr_zv11(&record(), b.offset, b.count, data), TAVO_E_NVM) << b.offset;
        EXPECT_EQ(eeprom.Word(0x20), 0xAAAA);
    }
    record().mac.type = tavo_zv11;
    record().nvm.type = tavo_nvm_eeprom_spi;
}

TEST_F(Zv11Test, IdLedDefaultPerType)
{
    struct Case {
        tavo_mac_type type;
        u16 word, led;
    };
    const Case kCases[] = {
        {tavo_zv13, 0xF746, 0x1811}, {tavo_zv13, 0xFFFF, 0xFFFF}, {tavo_zv11, 0xFFFF, 0x8911},
        {tavo_zv11, 0x0000, 0x8911}, {tavo_zv11, 0xF746, 0xF746}, {tavo_zv14_b, 0x0000, 0x0000},
    };
    for (const Case &c : kCases) {
        record().mac.type = c.type;
        model(Port::Zv11Copper).eeprom().SetWord(0x04, c.word);
        u16 led = 0;
        ASSERT_EQ(tavo_valid_led_default_zv11(&record(), &led), TAVO_OK);
        EXPECT_EQ(led, c.led) << c.type << " " << std::hex << c.word;
    }
}

TEST_F(Zv11Test, NvmOwnershipBitHeldByFirmwareStopsTheWrite)
{
    zkt::sim::GigabitModel &port = model(Port::Zv11Copper);
    port.SetFirmwareHoldsSwesmbi(true);
    u16 word = 0x4321;
    EXPECT_EQ(tavo_write_nvm(&record(), 0x30, 1, &word), TAVO_E_NVM);
    EXPECT_NE(port.eeprom().Word(0x30), 0x4321);
    EXPECT_EQ(regs(Port::Zv11Copper).Peek(TAVO_SWSM) & 0x3u, 0u) << "nothing left held";
    port.SetFirmwareHoldsSwesmbi(false);
    ASSERT_EQ(tavo_write_nvm(&record(), 0x30, 1, &word), TAVO_OK);
    EXPECT_EQ(port.eeprom().Word(0x30), 0x4321);

    // A stale SMBI only counts; after three the wait is one poll.
    port.SetSmbiHeldElsewhere(true);
    record().family_data.zv11.smb_counter = 0;
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(tavo_get_hw_semaphore_zv11(&record()), TAVO_OK);
    tavo_put_hw_semaphore_zv11(&record());
    EXPECT_EQ(record().family_data.zv11.smb_counter, 3u);
    const u64 start = Now();
    ASSERT_EQ(tavo_get_hw_semaphore_zv11(&record()), TAVO_OK);
    tavo_put_hw_semaphore_zv11(&record());
    EXPECT_LT(Now() - start, 1000000u) << "one poll, not a word-size wait";
    port.SetSmbiHeldElsewhere(false);
}

// The NVM semaphore's ownership bit is set over the word just read, and the
// give-back clears its two bits in the word it reads: a read the OS layer
// could not make was written back as 0, which cleared the SMBI bit the take
// had just won and the register's other bits (the firmware-patch request,
// bit 2, among them). That word is read again now, never written over.
TEST_F(Zv11Test, ASemaphoreWordThatCannotBeReadIsNotWrittenBackAsZero)
{
    constexpr u32 kPatchRequest = 0x4;
    zkt::sim::GigabitModel &port = model(Port::Zv11Copper);
    // The take: read 0 polls SMBI, read 1 is the word the ownership bit is
    // set over. The give-back: its first read.
    for (const bool take : {true, false}) {
        SCOPED_TRACE(take ? "the take" : "the give-back");
        regs(Port::Zv11Copper).Poke(TAVO_SWSM, kPatchRequest);
        if (take)
            port.injected_faults().FailRegisters(0, TAVO_SWSM, TAVO_SWSM + 3, zkt::sim::Faults::Access::Read, 1, 1);
        ASSERT_EQ(tavo_get_hw_semaphore_zv11(&record()), TAVO_OK);
        EXPECT_EQ(regs(Port::Zv11Copper).Peek(TAVO_SWSM), kPatchRequest | 0x3u) << "both bits taken, bit 2 kept";
        if (!take)
            port.injected_faults().FailRegisters(0, TAVO_SWSM, TAVO_SWSM + 3, zkt::sim::Faults::Access::Read, 1);
        tavo_put_hw_semaphore_zv11(&record());
        port.injected_faults().Clear();
        EXPECT_EQ(regs(Port::Zv11Copper).Peek(TAVO_SWSM), kPatchRequest) << "only the two bits given back";
    }
    regs(Port::Zv11Copper).Poke(TAVO_SWSM, 0);
}

// The reset hands the PHY back to the firmware, so it is also the way out of
// an ownership bit that cannot be had: the MAC is reset without it, and only a
// bit that was taken is given back.
TEST_F(Zv11Test, ResetGoesOnWithoutThePhyOwnershipBit)
{
    for (const tavo_mac_type type : {tavo_zv13, tavo_zv14}) {
        SCOPED_TRACE((int)type);
        record().mac.type = type;
        model(Port::Zv11Copper).SetSoftwareFlag(zkt::sim::GigabitModel::SoftwareFlag::Refused);
        regs(Port::Zv11Copper).Poke(TAVO_VFTA + 0x40, 0xDEADBEEF);
        EXPECT_EQ(tavo_reset_hw_zv11(&record()), TAVO_OK);
        EXPECT_EQ(regs(Port::Zv11Copper).Peek(TAVO_VFTA + 0x40), 0u) << "the MAC was reset";
        model(Port::Zv11Copper).SetSoftwareFlag(zkt::sim::GigabitModel::SoftwareFlag::Free);
        regs(Port::Zv11Copper).Poke(TAVO_VFTA + 0x40, 0xDEADBEEF);
        EXPECT_EQ(tavo_reset_hw_zv11(&record()), TAVO_OK);
        EXPECT_EQ(regs(Port::Zv11Copper).Peek(TAVO_VFTA + 0x40), 0u);
        EXPECT_EQ(regs(Port::Zv11Copper).Peek(TAVO_EXTCNF_CTRL) & TAVO_EXTCNF_CTRL_SWFLAG, 0u) << "given back";
    }
}

TEST_F(Zv11Test, ConfigurationDoneAndTheLocallyAdministeredAddress)
{
    EXPECT_EQ(tavo_get_cfg_done_zv11(&record()), TAVO_OK);
    model(Port::Zv11Copper).oldmac().SetConfigDone(false);
    EXPECT_EQ(tavo_get_cfg_done_zv11(&record()), TAVO_E_RESET);
    model(Port::Zv11Copper).oldmac().SetConfigDone(true);

    // After a reset the ZV11 keeps its address in the last entry, and the
    // initialisation programs the 14 before it; the hardware set-up then
    // switches the receiver off, which takes the valid bits of entries 0-14.
    ASSERT_EQ(ZelResetAdapter(handle(Port::Zv11Copper)), ZEL_SUCCESS);
    EXPECT_TRUE(tavo_get_laa_state_zv11(&record()));
    const u32 low = regs(Port::Zv11Copper).Peek(TAVO_RA + 8 * 14);
    const u32 high = regs(Port::Zv11Copper).Peek(TAVO_RA + 8 * 14 + 4);
    EXPECT_EQ(low, 0x001E5A02u);
    EXPECT_EQ(high, 0x00000011u);
    record().mac.type = tavo_zv13;
    EXPECT_FALSE(tavo_get_laa_state_zv11(&record()));
    record().mac.type = tavo_zv11;
}

} // namespace
} // namespace zkt::test
