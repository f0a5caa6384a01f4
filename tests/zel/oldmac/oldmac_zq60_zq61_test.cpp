// The ZQ60 and ZQ61 families: the ZQ65 rev 3 PHY mode and SerDes amplitude
// from the NVM, the reset road by type (port I/O or the control alias), the
// second port's address, the PHY kept powered for manageability, a wrong PHY
// identity; the ZQ67 fused trim, the cable length from the AGC registers at
// its index boundaries, the transmit-FIFO wrap workaround and the TTL steps.
#include "oldmac_test_support.h"

namespace zkt::test {
namespace {

constexpr u32 kMarker = TAVO_VFTA + 0x40; // plain storage a device reset clears

class Zq60Test : public OldMacTest {
protected:
    void SetUp() override
    {
        OldMacTest::SetUp();
        ASSERT_EQ(Open(Port::Zq66), ZEL_SUCCESS);
    }
    tavo_hw &record() { return hw(Port::Zq66); }
};

TEST_F(Zq60Test, PhyModeWordOfTheRev3PartIsAppliedOnlyWithBit15)
{
    record().mac.type = tavo_zq65_b;
    struct Case {
        u16 word;
        bool writes;
    };
    for (const Case c : {Case{0x7FFF, false}, Case{0xFFFF, false}, Case{0x8000, true}}) {
        model(Port::Zq66).eeprom().SetWord(0x07, c.word);
        PhyScript::Install(record());
        record().phy.reset_disable = true;
        ASSERT_EQ(tavo_set_phy_mode_zq60(&record()), TAVO_OK) << c.word;
        const PhyScript &phy = PhyScript::Current();
        if (c.writes) {
            EXPECT_EQ(phy.Writes(29), std::vector<u16>{0x000B});
            EXPECT_EQ(phy.Writes(30), std::vector<u16>{0x8104});
            EXPECT_FALSE(record().phy.reset_disable);
        } else {
            EXPECT_TRUE(phy.log.empty()) << c.word;
            EXPECT_TRUE(record().phy.reset_disable);
        }
    }
    // Other types leave the PHY alone.
    record().mac.type = tavo_zq66;
    PhyScript::Install(record());
    ASSERT_EQ(tavo_set_phy_mode_zq60(&record()), TAVO_OK);
    EXPECT_TRUE(PhyScript::Current().log.empty());
}

TEST_F(Zq60Test, SerdesAmplitudeTakesTheLowNibbleUnlessTheWordIsBlank)
{
    for (const u16 word : {0xFFFF, 0x1234}) {
        model(Port::Zq66).eeprom().SetWord(0x06, word);
        PhyScript::Install(record());
        ASSERT_EQ(tavo_adjust_serdes_amplitude_zq60(&record()), TAVO_OK);
        if (word == 0xFFFF)
            EXPECT_TRUE(PhyScript::Current().Writes(26).empty());
        else
            EXPECT_EQ(PhyScript::Current().Writes(26), std::vector<u16>{0x0004});
    }
}

// An EEPROM whose grant never comes fails each routine that needs one of its
// words with the NVM error, and nothing is taken from the word that was not
// read: no PHY mode or amplitude write, the station address unchanged.
TEST_F(Zq60Test, EepromGrantNeverGivenFailsTheWordReaders)
{
    record().mac.type = tavo_zq65_b;
    model(Port::Zq66).eeprom().SetWord(0x07, 0x8000);
    model(Port::Zq66).eeprom().SetWord(0x06, 0x1234);
    for (u8 &byte : record().mac.permanent_addr)
        byte = 0xEE;
    const std::vector<u8> address(record().mac.permanent_addr, record().mac.permanent_addr + 6);
    PhyScript::Install(record());
    model(Port::Zq66).SetNvmGrantWithheld(true);
    EXPECT_EQ(tavo_set_phy_mode_zq60(&record()), TAVO_E_NVM);
    EXPECT_EQ(tavo_adjust_serdes_amplitude_zq60(&record()), TAVO_E_NVM);
    EXPECT_EQ(tavo_read_mac_addr_zq60(&record()), TAVO_E_NVM);
    model(Port::Zq66).SetNvmGrantWithheld(false);
    EXPECT_TRUE(PhyScript::Current().log.empty()) << "no PHY access without the word";
    EXPECT_EQ(std::vector<u8>(record().mac.permanent_addr, record().mac.permanent_addr + 6), address);
    // The grant back: the same calls go through.
    EXPECT_EQ(tavo_set_phy_mode_zq60(&record()), TAVO_OK);
    EXPECT_EQ(tavo_adjust_serdes_amplitude_zq60(&record()), TAVO_OK);
    EXPECT_EQ(PhyScript::Current().Writes(26), std::vector<u16>{0x0004});
}

TEST_F(Zq60Test, VcoSpeedRestoresThePageRegister)
{
    PhyScript::Install(record());
    PhyScript::Current().regs[29] = 0x0007;
    PhyScript::Current().regs[30] = 0x0FFF;
    ASSERT_EQ(tavo_set_vco_speed_zq60(&record()), TAVO_OK);
    EXPECT_EQ(PhyScript::Current().Writes(29), (std::vector<u16>{5, 4, 7}));
    EXPECT_EQ(PhyScript::Current().Writes(30), (std::vector<u16>{0x0EFF, 0x0EFF | 0x0800}));
    PhyScript::Current().fail_reg = 30;
    EXPECT_EQ(tavo_set_vco_speed_zq60(&record()), TAVO_E_PHY);
}

TEST_F(Zq60Test, ResetGoesThroughPortIoOrTheControlAliasByType)
{
    struct Case {
        tavo_mac_type type;
        bool port_io;
        bool reset;
    };
    const Case kCases[] = {
        {tavo_zq66, true, true},
        {tavo_zq66, false, false}, // the reset travels only by port I/O
        {tavo_zq66_b, false, true}, // through 0x0004
        {tavo_zq60, true, true},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.type);
        record().mac.type = c.type;
        model(Port::Zq66).SetPortIo(c.port_io);
        regs(Port::Zq66).Poke(kMarker, 0xDEADBEEF);
        ASSERT_EQ(tavo_reset_hw_zq60(&record()), TAVO_OK);
        EXPECT_EQ(regs(Port::Zq66).Peek(kMarker) == 0, c.reset);
    }
    model(Port::Zq66).SetPortIo(true);
}

TEST_F(Zq60Test, SecondPortAddressAndPhyPowerAndIdentity)
{
    record().bus.func = 1;
    ASSERT_EQ(tavo_read_mac_addr(&record()), TAVO_OK);
    const u8 expected[6] = {0x02, 0x5A, 0x1E, 0x00, 0x66, 0x01};
    EXPECT_EQ(memcmp(record().mac.addr, expected, 6), 0);
    EXPECT_EQ(memcmp(record().mac.permanent_addr, expected, 6), 0);

    // Manageability keeps the PHY powered.
    zkt::sim::GbePhy &phy = model(Port::Zq66).phy();
    regs(Port::Zq66).Poke(TAVO_MANC, 0x1);
    tavo_power_down_phy(&record());
    EXPECT_EQ(phy.Peek(0) & 0x0800, 0);
    regs(Port::Zq66).Poke(TAVO_MANC, 0x0);
    tavo_power_down_phy(&record());
    EXPECT_EQ(phy.Peek(0) & 0x0800, 0x0800);

    // A PHY of another kind fails the PHY set-up.
    phy.SetId(0x01410C30);
    EXPECT_EQ(tavo_init_phy_params(&record()), TAVO_E_PHY);
    phy.SetId(0x01410C20);
    EXPECT_EQ(tavo_init_phy_params(&record()), TAVO_OK);
}

class Zq61Test : public OldMacTest {
protected:
    void SetUp() override
    {
        OldMacTest::SetUp();
        ASSERT_EQ(Open(Port::Zq61), ZEL_SUCCESS);
    }
    tavo_hw &record() { return hw(Port::Zq61); }
};

// The ZQ61's PHY set-up knows one identifier: the maker's ZGQ of the second
// table row; the first ZGQ identifier is no PHY of this family.
TEST_F(Zq61Test, OnlyTheZgqIdentifierOfTheTablePasses)
{
    zkt::sim::GbePhy &phy = model(Port::Zq61).phy();
    phy.SetId(0x0E5A0D00);
    EXPECT_EQ(tavo_init_phy_params(&record()), TAVO_E_PHY);
    phy.SetId(TAVO_PHY_ID_ZGQ_2);
    EXPECT_EQ(tavo_init_phy_params(&record()), TAVO_OK);
    EXPECT_EQ(record().phy.type, tavo_phy_zgq) << "the family's own type, 3";
}

TEST_F(Zq61Test, FusedTrimOfTheZq67)
{
    record().mac.type = tavo_zq67;
    tavo_init_script_state_zq61(&record(), true);
    struct Case {
        u16 fused;
        u16 written;
    };
    const Case kCases[] = {
        {0x3000 | 0x0300 | 0x0050, 0x3000 | 0x0280 | 0x0040}, // fine above 0x40: one step down each
        {0x3000 | 0x0800 | 0x0040, 0x3000 | 0x0300 | 0x0040}, // fine at 0x40: coarse down by 0x500
        {0x3000 | 0x0200 | 0x0040, 0x3000 | 0x0D00 | 0x0040}, // kept within its bits
        {0x3000 | 0x0300 | 0x0030, 0x3000 | 0x0300 | 0x0030}, // below: unchanged
    };
    for (const Case &c : kCases) {
        PhyScript::Install(record());
        PhyScript::Current().regs[0x20D0] = c.fused;
        ASSERT_EQ(tavo_phy_init_script_zq61(&record()), TAVO_OK);
        EXPECT_EQ(PhyScript::Current().Writes(0x20DC), std::vector<u16>{c.written}) << std::hex << c.fused;
        EXPECT_EQ(PhyScript::Current().Writes(0x20DE), std::vector<u16>{0x0002});
    }
    // A trim already applied (bit 8 of 0x20D1) is left alone.
    PhyScript::Install(record());
    PhyScript::Current().regs[0x20D1] = 0x0100;
    ASSERT_EQ(tavo_phy_init_script_zq61(&record()), TAVO_OK);
    EXPECT_TRUE(PhyScript::Current().Writes(0x20DC).empty());
    // Without the script switch nothing is written at all.
    tavo_init_script_state_zq61(&record(), false);
    PhyScript::Install(record());
    ASSERT_EQ(tavo_phy_init_script_zq61(&record()), TAVO_OK);
    EXPECT_TRUE(PhyScript::Current().log.empty());
}

TEST_F(Zq61Test, CableLengthFromTheAgcRegistersAtTheIndexBoundaries)
{
    struct Case {
        u16 agc[4];
        s32 status;
        u16 min, max;
    };
    const Case kCases[] = {
        {{50, 50, 50, 49}, TAVO_OK, 40, 60},   // sum 199: (199 - 49) / 3 = 50 -> 50 m
        {{50, 50, 50, 50}, TAVO_OK, 40, 60},   // sum 200: 200 / 4 = 50 -> 50 m
        {{5, 5, 5, 5}, TAVO_OK, 0, 15},        // (20 - 5) / 3 = 5 -> 5 m
        {{18, 18, 18, 3}, TAVO_OK, 0, 20},     // (57 - 3) / 3 = 18 -> 10 m
        {{126, 126, 126, 126}, TAVO_OK, 110, 130}, // 504 / 4 = 126 -> 120 m
        {{0, 50, 50, 50}, TAVO_E_PHY, 0, 0},
        {{50, 127, 50, 50}, TAVO_E_PHY, 0, 0},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.agc[3]);
        PhyScript::Install(record());
        const u32 regs[4] = {0x1172, 0x1272, 0x1472, 0x1872};
        for (int i = 0; i < 4; i++)
            PhyScript::Current().regs[regs[i]] = (u16)(c.agc[i] << 7 | 0x7F);
        ASSERT_EQ(tavo_get_cable_length_zgq_zq61(&record()), c.status);
        if (c.status != TAVO_OK)
            continue;
        EXPECT_EQ(record().phy.cable_length_min, c.min);
        EXPECT_EQ(record().phy.cable_length_max, c.max);
        EXPECT_EQ(record().phy.cable_length, (c.min + c.max) / 2);
    }
    const struct {
        u32 index;
        u16 length;
    } kTable[] = {{0, 5}, {16, 5}, {17, 10}, {23, 10}, {24, 20}, {99, 100}, {100, 110}, {117, 110}, {118, 120}, {127, 120}};
    for (const auto &entry : kTable)
        EXPECT_EQ(tavo_zgq_cable_length_zq61(entry.index), entry.length) << entry.index;
}

TEST_F(Zq61Test, TransmitFifoWrapWorkaroundOfTheZq67)
{
    record().mac.type = tavo_zq67;
    tavo_dev_spec_zq61 &state = record().family_data.zq61;
    state.tx_fifo_size = 0x4000;
    state.tx_fifo_start = 0x0180;
    struct Case {
        u32 head;
        u32 length;
        s32 status;
        bool applied;
    };
    const Case kCases[] = {
        {0x4000 - 16, 992, TAVO_OK, false},   // rounded to 1008: never
        {0x4000 - 529, 1500, TAVO_OK, false}, // 1520 + head just short of size + 992
        {0x4000 - 528, 1500, TAVO_OK, true},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.head);
        state.tx_fifo_head = c.head;
        regs(Port::Zq61).Poke(0x3418, 0);
        EXPECT_EQ(tavo_fifo_workaround_zq67(&record(), c.length), c.status);
        EXPECT_EQ(state.tx_fifo_head == 0, c.applied);
        EXPECT_EQ(regs(Port::Zq61).Peek(0x3418) == state.tx_fifo_start, c.applied);
    }
    // A FIFO with frames in flight is left alone.
    state.tx_fifo_head = 0x4000 - 100;
    regs(Port::Zq61).Poke(0x3818, 5);
    regs(Port::Zq61).Poke(0x3810, 3);
    EXPECT_EQ(tavo_fifo_workaround_zq67(&record(), 1500), TAVO_E_FIFO_BUSY);
    // The head follows the frames and wraps at the size.
    state.tx_fifo_head = 0x4000 - 0x20;
    tavo_update_tx_fifo_head_zq67(&record(), 64);
    EXPECT_EQ(state.tx_fifo_head, 0x30u);
}

TEST_F(Zq61Test, TtlWorkaroundAlternatesAndEndsAfterTenSteps)
{
    record().mac.type = tavo_zq67;
    tavo_set_ttl_workaround_state_zq61(&record(), true);
    ASSERT_TRUE(tavo_ttl_workaround_enabled_zq61(&record()));
    PhyScript::Install(record());
    PhyScript::Current().regs[1] = 0x0000; // no link
    PhyScript::Current().regs[6] = 0x0010; // parallel-detection fault
    for (int i = 0; i < 11; i++)
        ASSERT_EQ(tavo_zgq_ttl_workaround_zq67(&record()), TAVO_OK);
    EXPECT_EQ(PhyScript::Current().Writes(0x1F33), (std::vector<u16>{2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 0}));
    // Link back: the setting is cleared once.
    PhyScript::Current().regs[1] = 0x0004;
    record().family_data.zq61.ttl_workaround_count = 3;
    ASSERT_EQ(tavo_zgq_ttl_workaround_zq67(&record()), TAVO_OK);
    EXPECT_EQ(record().family_data.zq61.ttl_workaround_count, 0u);
    // Types 10 and 12 have no TTL workaround.
    record().mac.type = tavo_zq61_b;
    EXPECT_FALSE(tavo_ttl_workaround_enabled_zq61(&record()));
}

} // namespace
} // namespace zkt::test
