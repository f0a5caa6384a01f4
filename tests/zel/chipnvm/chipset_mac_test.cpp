// The chipset LAN MAC operations through an open adapter with the family's
// full set-up: the MAC reset (with and without the PHY reset the firmware may
// block, on the FPGA platform, without a valid NVM bank), the configuration-
// done wait's PHY script on a first-generation part without NVM, the hardware
// initialisation, the LED default and the WKH LED patterns, the counters and
// the manageability checks.
#include "chipnvm_test_support.h"

namespace zkt::test {
namespace {

constexpr u32 kStatusLanInitDone = 0x200, kStatusPhyResetAsserted = 0x400;

TEST_F(ChipsetNvmTest, MacResetRunsTheConfigurationDoneWait)
{
    BootWithPhy(kWkhTwq);
    EXPECT_EQ(hw_.mac.ops.reset_hw, tavo_reset_hw_ykh8lan);
    regs().Poke(TAVO_IMC, 0);
    regs().Poke(0x0100, 0x2); // receive control
    const u32 phy_resets = model().phy_resets();
    ASSERT_EQ(tavo_reset_hw(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(0x0100), 0u) << "receive off";
    EXPECT_EQ(regs().Peek(TAVO_YKH_TX_BIAS_CONTROL) & 0x50000u, 0x50000u);
    EXPECT_EQ(tavo_read_reg(&hw_, TAVO_EXTCNF_CTRL) & TAVO_EXTCNF_CTRL_SWFLAG, 0u) << "the reset let the flag go";
    EXPECT_GT(model().phy_resets(), phy_resets) << "the PHY went through the reset with the MAC";
    // The configuration-done wait acknowledged LAN init done and PHY reset asserted.
    EXPECT_EQ(tavo_read_reg(&hw_, TAVO_STATUS) & (kStatusLanInitDone | kStatusPhyResetAsserted), 0u);
}

// The global reset is what lets the software flag go. A reset write the OS
// layer could not make issued no reset: the flag is given back and the reset
// fails. It used to answer a reset done with the flag still held, and after
// a release that lost it the next open timed out on the flag.
TEST_F(ChipsetNvmTest, AGlobalResetThatWasNotIssuedGivesTheFlagBack)
{
    constexpr INIT_FLAGS kOpen = ZEL_INIT_FULL | ZEL_INIT_FLASH | ZEL_INIT_TXRX;
    ASSERT_EQ(OpenWithModule(kWkhLan, kOpen), ZEL_SUCCESS);
    model().injected_faults().FailRegisters(0, TAVO_CTRL, TAVO_CTRL + 3, zkt::sim::Faults::Access::Write,
                                            zkt::sim::Faults::kEvery);
    ZelReleaseAdapter(handle_);
    handle_ = nullptr;
    model().injected_faults().Clear();
    EXPECT_EQ(regs().Peek(TAVO_EXTCNF_CTRL) & TAVO_EXTCNF_CTRL_SWFLAG, 0u) << "the flag is free";
    EXPECT_EQ(Reopen(kOpen), ZEL_SUCCESS);
}

// The software flag shares its word with other settings. A read of the word
// that failed gave 0: the take saw the flag free and wrote it over the
// word's other bits, and the give-back wrote 0 over them (the strict pair's
// saw the flag already gone and left it held). A word that cannot be read
// shows the flag held to the take and is read again by the give-back.
TEST_F(ChipsetNvmTest, AFlagWordThatCannotBeReadKeepsItsOtherBits)
{
    constexpr INIT_FLAGS kOpen = ZEL_INIT_FULL | ZEL_INIT_FLASH | ZEL_INIT_TXRX;
    constexpr u32 kOtherBit = 0x0008;
    ASSERT_EQ(OpenWithModule(kWkhLan, kOpen), ZEL_SUCCESS);
    tavo_hw &hw = *zel::module0::HwOf(_ZelHandleToStructurePtr(handle_));
    const struct {
        const char *pair;
        s32 (*take)(tavo_hw *);
        void (*give_back)(tavo_hw *);
    } pairs[] = {{"the module's pair", tavo_acquire_swflag_ykh8lan_zkt, tavo_release_swflag_ykh8lan_zkt},
                 {"the strict pair", tavo_acquire_swflag_ykh8lan, tavo_release_swflag_ykh8lan}};
    for (const auto &p : pairs) {
        for (bool in_give_back : {false, true}) {
            SCOPED_TRACE(std::string(p.pair) + (in_give_back ? ", give-back" : ", take"));
            regs().Poke(TAVO_EXTCNF_CTRL, (regs().Peek(TAVO_EXTCNF_CTRL) & ~TAVO_EXTCNF_CTRL_SWFLAG) | kOtherBit);
            auto fail_next_read = [&] {
                model().injected_faults().FailRegisters(0, TAVO_EXTCNF_CTRL, TAVO_EXTCNF_CTRL + 3,
                                                        zkt::sim::Faults::Access::Read, 1);
            };
            if (!in_give_back)
                fail_next_read();
            EXPECT_EQ(p.take(&hw), TAVO_OK);
            EXPECT_EQ(regs().Peek(TAVO_EXTCNF_CTRL) & kOtherBit, kOtherBit) << "taken over the other bit";
            if (in_give_back)
                fail_next_read();
            p.give_back(&hw);
            model().injected_faults().Clear();
            EXPECT_EQ(regs().Peek(TAVO_EXTCNF_CTRL) & (kOtherBit | TAVO_EXTCNF_CTRL_SWFLAG), kOtherBit)
                << "the other bit kept, the flag given back";
        }
    }
}

// The TWQ parts' start work-around sets bits in words that hold other
// settings (the transmit arbitration word here). A read of a word that
// failed gave 0 and the bits were written over 0, the word's other bits
// cleared with success answered. A read that fails is made again; a word
// that cannot be read is not written.
TEST_F(ChipsetNvmTest, TheTwqWorkAroundKeepsTheOtherBitsOfAWordItCannotRead)
{
    constexpr INIT_FLAGS kOpen = ZEL_INIT_FULL | ZEL_INIT_FLASH | ZEL_INIT_TXRX;
    ASSERT_EQ(OpenWithModule(kWkhTwq, kOpen), ZEL_SUCCESS);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
    const struct {
        u32 reg, other, set, cleared, failed_reads;
        bool written;
    } cases[] = {
        {0x3840, 0x00000400, 1u << 29, 1u << 28, 1, true},
        {0x3840, 0x00000400, 1u << 29, 1u << 28, 3, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << c.reg << ", reads failed " << c.failed_reads);
        const u32 before = c.other | c.cleared;
        regs().Poke(c.reg, before);
        model().injected_faults().FailRegisters(0, c.reg, c.reg + 3, zkt::sim::Faults::Access::Read, c.failed_reads);
        _ZelKzq6xPerformTwqSwWorkaround(adapter);
        model().injected_faults().Clear();
        EXPECT_EQ(regs().Peek(c.reg), c.written ? c.other | c.set : before);
    }
}

TEST_F(ChipsetNvmTest, MacResetWithThePhyResetBlockedSkipsThePhySteps)
{
    BootWithPhy(kWkhTwq, "  setting phy-reset blocked\n");
    const u32 phy_resets = model().phy_resets();
    ASSERT_EQ(tavo_reset_hw(&hw_), TAVO_OK);
    EXPECT_EQ(model().phy_resets(), phy_resets);
    EXPECT_EQ(tavo_read_reg(&hw_, TAVO_STATUS) & (kStatusLanInitDone | kStatusPhyResetAsserted),
              kStatusLanInitDone | kStatusPhyResetAsserted)
        << "no configuration-done wait";
}

TEST_F(ChipsetNvmTest, MacResetOnTheFpgaPlatformLeavesTheTransmitBias)
{
    BootWithPhy(kWkhTwq);
    hw_.mac.emulation_device = true;
    regs().Poke(TAVO_YKH_TX_BIAS_CONTROL, 0);
    ASSERT_EQ(tavo_reset_hw(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_YKH_TX_BIAS_CONTROL), 0u);
    // The initialisation skips the LED ID set-up.
    hw_.mac.led_config_mode1 = 0x1234;
    tavo_init_hw(&hw_);
    EXPECT_EQ(hw_.mac.led_config_mode1, 0x1234u);
}

TEST_F(ChipsetNvmTest, MacResetWithoutAValidBankReportsAMissingNvm)
{
    BootWithPhy(kWkhTwq);
    flash().PokeWord(0, 0x13, 0xFFFF); // a bad signature: no bank is valid now
    ASSERT_EQ(flash().ValidBank(), -1);
    EXPECT_EQ(tavo_reset_hw(&hw_), TAVO_E_CONFIG);
    TearDown();
    // The first generations look at the NVM-present bit instead.
    BootWithPhy(kWkhLan);
    std::vector<u16> image = Image(0);
    image[0x1B] &= (u16)~1u;
    flash().SetNvmImage(image, 0);
    hw_.family_data.ykh8lan.k1_allowed_by_nvm = true;
    ASSERT_EQ(tavo_reset_hw(&hw_), TAVO_OK);
    EXPECT_FALSE(hw_.family_data.ykh8lan.k1_allowed_by_nvm) << "K1 from NVM word 0x1B on generation 22";
    EXPECT_EQ(regs().Peek(TAVO_YKH_CRC_OFFSET), 0x65656565u);
}

// The first generations with a ZGQ3 PHY and no NVM fitted: the configuration-
// done wait runs the PHY's init script, which a part with an NVM leaves out.
TEST_F(ChipsetNvmTest, ConfigurationDoneRunsThePhyScriptWithoutAnNvm)
{
    for (const char *present : {"yes", "no"}) {
        SCOPED_TRACE(present);
        BootWithPhy(kYkh8Lan, "  setting phy-id 0x0e5a0d30\n");
        ASSERT_EQ(hw_.phy.type, tavo_phy_zgq_3);
        std::string error;
        ASSERT_TRUE(model().Configure("nvm-present", present, &error)) << error;
        ASSERT_EQ(hw_.phy.ops.write_reg(&hw_, 0x19, 0), TAVO_OK);
        const u32 before = model().phy().transactions();
        EXPECT_EQ(tavo_get_cfg_done_ykh8lan(&hw_), TAVO_OK);
        const bool script = std::string(present) == "no";
        EXPECT_EQ(model().phy().transactions() - before, script ? 62u : 0u) << "32 writes, 30 of them paged";
        u16 value = 0xFFFF;
        ASSERT_EQ(hw_.phy.ops.read_reg(&hw_, 0x19, &value), TAVO_OK);
        EXPECT_EQ(value, script ? 0x008D : 0);
        TearDown();
    }
}

TEST_F(ChipsetNvmTest, HardwareInitSetsTheQueueAndFilterBits)
{
    BootWithPhy(kWkhTwq);
    ASSERT_EQ(tavo_reset_hw(&hw_), TAVO_OK);
    for (u32 i = 0; i < 32; i++)
        regs().Poke(TAVO_MTA + 4 * i, 0xFFFFFFFFu);
    regs().Poke(TAVO_YKH_TX_DESC_CONTROL0, 0xFFFFFFFFu);
    tavo_init_hw(&hw_);
    for (u32 i = 0; i < 32; i++)
        ASSERT_EQ(regs().Peek(TAVO_MTA + 4 * i), 0u) << i;
    EXPECT_EQ(regs().Peek(TAVO_YKH_TX_DESC_CONTROL0), (0xFFFFFFFFu & ~0x013F003Fu) | 0x0101001Fu);
    EXPECT_EQ(regs().Peek(TAVO_YKH_TX_DESC_CONTROL1), 0x0141001Fu) << "bit 22 from the hardware bits";
    EXPECT_EQ(regs().Peek(TAVO_CTRL_EXT) & 0x00520000u, 0x00520000u) << "bits 17, 20 and 22";
    EXPECT_EQ(regs().Peek(TAVO_YKH_RX_FILTER_CONTROL) & 0xC0u, 0xC0u);
    EXPECT_EQ(regs().Peek(TAVO_YKH_PKTBUF_ECC_STATUS) & 0x10000u, 0x10000u) << "generation 24 on";
    EXPECT_EQ(regs().Peek(TAVO_CTRL) & 0x80000u, 0x80000u);
    EXPECT_EQ(regs().Peek(TAVO_YKH_TX_ARBITRATION1) & 0x45000000u, 0x45000000u);
}

TEST_F(ChipsetNvmTest, LedDefaultReplacesReservedValues)
{
    Boot(kWkhTwq);
    struct Case {
        u16 word;
        u16 expected;
    } cases[] = {{0xFFFF, 0x1981}, {0x0000, 0x1981}, {0x8911, 0x8911}};
    for (const Case &c : cases) {
        u16 word = c.word;
        ASSERT_EQ(hw_.nvm.ops.write(&hw_, 4, 1, &word), TAVO_OK);
        u16 data = 0;
        EXPECT_EQ(hw_.nvm.ops.valid_led_default(&hw_, &data), TAVO_OK);
        EXPECT_EQ(data, c.expected) << c.word;
    }
    // A read that fails gives the default too.
    hw_.family_data.ykh8lan.shadow_ram[4].modified = false;
    flash().FailNextCycles(1000);
    u16 data = 0;
    EXPECT_EQ(hw_.nvm.ops.valid_led_default(&hw_, &data), TAVO_OK);
    EXPECT_EQ(data, 0x1981);
}

TEST_F(ChipsetNvmTest, WkhLedPatterns)
{
    BootWithPhy(kWkhTwq);
    // LED 0: 5 (on/on), LED 1: 9 (off/off), LED 2: 2 (default/on), LED 3: 7 (off/default).
    u16 settings = 0x7295;
    ASSERT_EQ(hw_.nvm.ops.write(&hw_, 4, 1, &settings), TAVO_OK);
    regs().Poke(TAVO_LEDCTL, 0);
    ASSERT_EQ(hw_.mac.ops.id_led_init(&hw_), TAVO_OK);
    const u32 on = 0x2, off = 0xA;
    EXPECT_EQ(hw_.mac.led_config_default, 0u);
    EXPECT_EQ(hw_.mac.led_config_mode1, on | off << 5 | off << 15);
    EXPECT_EQ(hw_.mac.led_config_mode2, on | off << 5 | on << 10);

    auto phy_leds = [&] {
        u16 value = 0;
        EXPECT_EQ(hw_.phy.ops.read_reg(&hw_, TAVO_YKH_LED_CONFIG, &value), TAVO_OK);
        return value;
    };
    ASSERT_EQ(hw_.mac.ops.setup_led(&hw_), TAVO_OK);
    EXPECT_EQ(phy_leds(), (u16)hw_.mac.led_config_mode1);
    // Without link, the fields showing link-up get their invert bit toggled:
    // LED 0 and 2 (on) turn to the off pattern, LED 1 (off) to the on pattern.
    model().phy().SetLink(false);
    regs().Poke(TAVO_STATUS, regs().Peek(TAVO_STATUS) & ~TAVO_STATUS_LU);
    ASSERT_FALSE(tavo_read_reg(&hw_, TAVO_STATUS) & TAVO_STATUS_LU);
    ASSERT_EQ(hw_.mac.ops.led_on(&hw_), TAVO_OK);
    EXPECT_EQ(phy_leds(), (u16)(off | on << 5 | off << 10));
    ASSERT_EQ(hw_.mac.ops.cleanup_led(&hw_), TAVO_OK);
    EXPECT_EQ(phy_leds(), 0);
}

TEST_F(ChipsetNvmTest, YkhLedsUseTheMacRegister)
{
    Boot(kYkh10Lan);
    hw_.mac.led_config_default = 0x11;
    hw_.mac.led_config_mode1 = 0x22;
    hw_.mac.led_config_mode2 = 0x33;
    ASSERT_EQ(tavo_led_on(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_LEDCTL), 0x33u);
    ASSERT_EQ(tavo_led_off(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_LEDCTL), 0x22u);
    ASSERT_EQ(tavo_cleanup_led(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_LEDCTL), 0x11u);
}

TEST_F(ChipsetNvmTest, ManageabilityMode)
{
    Boot(kWkhTwq);
    struct Case {
        u32 fwsm;
        bool ykh, wkh;
    } cases[] = {
        {0x8004, true, true},   // valid, mode 2
        {0x800C, false, true},  // valid, mode 6: bit 2 set
        {0x8006, false, true},  // valid, mode 3: bits 1 and 2
        {0x0004, false, false}, // not valid
        {0x8002, false, false}, // valid, mode 1
    };
    for (const Case &c : cases) {
        regs().Poke(TAVO_FWSM, c.fwsm);
        EXPECT_EQ(tavo_check_mng_mode_ykh8lan(&hw_), c.ykh) << std::hex << c.fwsm;
        EXPECT_EQ(tavo_check_mng_mode_wkhlan(&hw_), c.wkh) << std::hex << c.fwsm;
    }
}

TEST_F(ChipsetNvmTest, CountersClearIncludingThePhyStatistics)
{
    BootWithPhy(kWkhTwq);
    model().Count(0x4004, 5);
    model().Count(0x40F8, 7);
    tavo_clear_hw_cntrs(&hw_);
    EXPECT_EQ(tavo_read_reg(&hw_, 0x4004), 0u);
    EXPECT_EQ(tavo_read_reg(&hw_, 0x40F8), 0u);
    EXPECT_EQ(model().chipset_phy().selected_page(), 778u) << "the statistics page was selected";
    EXPECT_EQ(tavo_read_reg(&hw_, TAVO_EXTCNF_CTRL) & TAVO_EXTCNF_CTRL_SWFLAG, 0u) << "the PHY was given back";
}

} // namespace
} // namespace zkt::test
