// The ZQ63 family: the bit-banged MDIO frames as the bus decoder sees them
// (preamble, read and write frames, refused registers, a PHY at another
// address or one that never answers), the PHY reset pin, the fibre link
// forced only on the second check, TBI statistics adjustment and
// store-bad-packets, the ZQ64 VLAN filter write and the LEDs.
#include "oldmac_test_support.h"
#include "zel_eeprom_calls.h"

namespace zkt::test {
namespace {

// A statistics record with the given counters set, the others 0.
tavo_tbi_stats Make(std::initializer_list<std::pair<u64 tavo_tbi_stats::*, u64>> values)
{
    tavo_tbi_stats stats = {};
    for (const auto &[field, value] : values)
        stats.*field = value;
    return stats;
}

// One register access of a call made to fail: which one, for the trace.
struct LostAccess {
    const char *access;
    u32 reg;
    zkt::sim::Faults::Access kind;
    u32 skip;
};

class Zq63Test : public OldMacTest {
protected:
    void SetUp() override
    {
        OldMacTest::SetUp();
        ASSERT_EQ(Open(Port::Zq63Copper), ZEL_SUCCESS);
    }
    tavo_hw &record() { return hw(Port::Zq63Copper); }
    zkt::sim::GbeMdioBitBang &bus() { return model(Port::Zq63Copper).oldmac().mdio(); }
};

TEST_F(Zq63Test, FramesCarryPreambleStartOpcodeAddressesAndTurnaround)
{
    bus().ClearFrames();
    u16 value = 0;
    ASSERT_EQ(tavo_read_phy_reg_zq63(&record(), 31, &value), TAVO_OK);
    ASSERT_EQ(bus().frames().size(), 1u);
    const auto &frame = bus().frames()[0];
    EXPECT_EQ(frame.preamble, 32u);
    EXPECT_TRUE(frame.read);
    EXPECT_EQ(frame.reg, 31u);
    EXPECT_TRUE(frame.answered);
    EXPECT_EQ(value, model(Port::Zq63Copper).phy().Read(31));

    // 32 preamble bits and 14 frame bits out, the turnaround, 16 data bits
    // and the idle clock in: 64 rising edges a read; a write has 64 out.
    const u64 before = bus().edges();
    ASSERT_EQ(tavo_read_phy_reg_zq63(&record(), 1, &value), TAVO_OK);
    EXPECT_EQ(bus().edges() - before, 64u);
    const u64 start = Now();
    ASSERT_EQ(tavo_write_phy_reg_zq63(&record(), 4, 0x01E1), TAVO_OK);
    EXPECT_EQ(bus().edges() - before, 128u);
    EXPECT_GE(Now() - start, 1920000u) << "three 10 us waits per bit written";
    EXPECT_EQ(model(Port::Zq63Copper).phy().Peek(4), 0x01E1);
}

TEST_F(Zq63Test, RegistersAbove31AreRefusedWithoutBusTraffic)
{
    const u64 before = bus().edges();
    u16 value = 0x5A5A;
    EXPECT_EQ(tavo_read_phy_reg_zq63(&record(), 32, &value), TAVO_E_PARAM);
    EXPECT_EQ(value, 0x5A5A);
    EXPECT_EQ(tavo_write_phy_reg_zq63(&record(), 0x1F73, 0), TAVO_E_PARAM);
    EXPECT_EQ(bus().edges(), before);
}

TEST_F(Zq63Test, AnotherAddressOrASilentPhyReadsAllOnesAndFailsThePhySetUp)
{
    // Nobody at address 5: the pull-up answers.
    record().phy.addr = 5;
    u16 value = 0;
    ASSERT_EQ(tavo_read_phy_reg_zq63(&record(), 2, &value), TAVO_OK);
    EXPECT_EQ(value, 0xFFFF);
    EXPECT_FALSE(bus().frames().back().answered);
    record().phy.addr = 1;

    // A PHY that never answers: its identity is all ones, and the PHY set-up
    // refuses it.
    bus().SetSilent(true);
    ASSERT_EQ(tavo_read_phy_reg_zq63(&record(), 3, &value), TAVO_OK);
    EXPECT_EQ(value, 0xFFFF);
    tavo_disable_init_phy_zq63(&record(), true);
    EXPECT_EQ(tavo_init_phy_params(&record()), TAVO_E_PHY);
    bus().SetSilent(false);
    EXPECT_EQ(tavo_init_phy_params(&record()), TAVO_OK);
}

TEST_F(Zq63Test, PhyResetDrivesTheResetPinLowThenHigh)
{
    const u32 resets = model(Port::Zq63Copper).oldmac().phy_pin_resets();
    ASSERT_EQ(tavo_phy_hw_reset_zq63(&record()), TAVO_OK);
    EXPECT_EQ(model(Port::Zq63Copper).oldmac().phy_pin_resets(), resets + 1);
    EXPECT_EQ(regs(Port::Zq63Copper).Peek(TAVO_CTRL_EXT) & 0x110u, 0x110u) << "released, driven high";
    // The PHY set-up resets it unless told not to.
    tavo_disable_init_phy_zq63(&record(), true);
    EXPECT_TRUE(tavo_init_phy_disabled_zq63(&record()));
    ASSERT_EQ(tavo_init_phy_params(&record()), TAVO_OK);
    EXPECT_EQ(model(Port::Zq63Copper).oldmac().phy_pin_resets(), resets + 1);
}

TEST_F(Zq63Test, TbiAdjustmentMovesOneFrameBetweenCountersAndNeverUnderflows)
{
    tavo_set_tbi_compatibility_zq63(&record(), true);
    tavo_set_tbi_sbp_zq63(&record(), true);
    ASSERT_TRUE(tavo_tbi_sbp_enabled_zq63(&record()));
    const u8 unicast[6] = {0x02, 0, 0, 0, 0, 1};
    const u8 broadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const u8 multicast[6] = {0x01, 0x00, 0x5E, 0, 0, 1};
    using S = tavo_tbi_stats;
    struct Case {
        u32 frame_length;
        const u8 *destination;
        tavo_tbi_stats before, after;
    };
    const Case kCases[] = {
        // 65 bytes with the carrier extension: a 64-byte frame.
        {65, unicast, Make({{&S::crcerrs, 1}, {&S::prc127, 1}}), Make({{&S::gprc, 1}, {&S::gorc, 64}, {&S::prc64, 1}})},
        // 1523: a 1522-byte frame counted where nothing was counted before.
        {1523, unicast, Make({{&S::crcerrs, 1}}), Make({{&S::gprc, 1}, {&S::gorc, 1522}, {&S::prc1522, 1}})},
        {128, broadcast, Make({{&S::crcerrs, 2}, {&S::prc255, 4}}),
         Make({{&S::crcerrs, 1}, {&S::gprc, 1}, {&S::gorc, 127}, {&S::bprc, 1}, {&S::prc127, 1}, {&S::prc255, 3}})},
        {100, multicast, Make({{&S::crcerrs, 1}}), Make({{&S::gprc, 1}, {&S::gorc, 99}, {&S::mprc, 1}})},
        // Counters already at zero stay there.
        {65, unicast, Make({}), Make({{&S::gprc, 1}, {&S::gorc, 64}, {&S::prc64, 1}})},
        {1024, unicast, Make({}), Make({{&S::gprc, 1}, {&S::gorc, 1023}, {&S::prc1023, 1}})},
        // The largest frame: the oversize count goes down by one.
        {1519, unicast, Make({{&S::crcerrs, 1}, {&S::roc, 2}}), Make({{&S::gprc, 1}, {&S::gorc, 1518}, {&S::roc, 1}})},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.frame_length);
        tavo_tbi_stats stats = c.before;
        tavo_tbi_adjust_stats_zq63(&record(), &stats, c.frame_length, c.destination, 1518);
        EXPECT_EQ(memcmp(&stats, &c.after, sizeof(stats)), 0)
            << "crc " << stats.crcerrs << " gprc " << stats.gprc << " gorc " << stats.gorc << " roc " << stats.roc;
    }
    // An empty frame, and store-bad-packets off: nothing changes.
    tavo_tbi_stats stats = Make({{&S::crcerrs, 1}});
    tavo_tbi_adjust_stats_zq63(&record(), &stats, 0, unicast, 1518);
    EXPECT_EQ(stats.gprc, 0u);
    tavo_set_tbi_sbp_zq63(&record(), false);
    tavo_tbi_adjust_stats_zq63(&record(), &stats, 65, unicast, 1518);
    EXPECT_EQ(stats.crcerrs, 1u);
}

TEST_F(Zq63Test, StoreBadPacketsFollowsTheLinkSpeedWithTbiCompatibility)
{
    tavo_set_tbi_compatibility_zq63(&record(), true);
    ASSERT_EQ(ZelResetAdapter(handle(Port::Zq63Copper)), ZEL_SUCCESS);
    Wait(3 * kSecond);
    record().mac.get_link_status = true;
    ASSERT_EQ(tavo_check_for_link(&record()), TAVO_OK);
    EXPECT_TRUE(tavo_tbi_sbp_enabled_zq63(&record()));
    EXPECT_EQ(regs(Port::Zq63Copper).Peek(0x0100) & 0x4u, 0x4u) << "receive control: store bad packets";

    // At 100 Mb/s it goes off again.
    model(Port::Zq63Copper).phy().SetLink(true, 100, true);
    record().mac.get_link_status = true;
    ASSERT_EQ(tavo_check_for_link(&record()), TAVO_OK);
    EXPECT_FALSE(tavo_tbi_sbp_enabled_zq63(&record()));
    EXPECT_EQ(regs(Port::Zq63Copper).Peek(0x0100) & 0x4u, 0u);

    // Other types only say that the workaround is the ZQ63's.
    record().mac.type = tavo_zq64;
    tavo_set_tbi_compatibility_zq63(&record(), true);
    EXPECT_FALSE(tavo_tbi_compatibility_enabled_zq63(&record()));
}

TEST_F(Zq63Test, Zq64OddVlanEntryWriteRestoresTheEvenOneBeforeIt)
{
    record().mac.type = tavo_zq64;
    regs(Port::Zq63Copper).Poke(TAVO_VFTA + 8, 0x12345678);
    ASSERT_EQ(tavo_write_vfta_zq63(&record(), 3, 0xCAFE0003), TAVO_OK);
    EXPECT_EQ(regs(Port::Zq63Copper).Peek(TAVO_VFTA + 12), 0xCAFE0003u);
    EXPECT_EQ(regs(Port::Zq63Copper).Peek(TAVO_VFTA + 8), 0x12345678u);
    ASSERT_EQ(tavo_write_vfta_zq63(&record(), 2, 0x00000002), TAVO_OK);
    EXPECT_EQ(regs(Port::Zq63Copper).Peek(TAVO_VFTA + 8), 2u);
    EXPECT_EQ(tavo_write_vfta_zq63(&record(), 128, 1), TAVO_E_PARAM);
}

TEST_F(Zq63Test, LedPinLevelsByTypeAndMedia)
{
    struct Case {
        tavo_mac_type type;
        s32 (*op)(tavo_hw *);
        u32 pins; // bits 18 and 22
    };
    const Case kCases[] = {
        {tavo_zq63, tavo_led_on_zq63, 0x440000u},
        {tavo_zq63, tavo_led_off_zq63, 0x400000u},
        {tavo_zq64, tavo_led_on_zq63, 0x400000u},
        {tavo_zq64, tavo_led_off_zq63, 0x440000u},
    };
    for (const Case &c : kCases) {
        record().mac.type = c.type;
        ASSERT_EQ(c.op(&record()), TAVO_OK);
        EXPECT_EQ(regs(Port::Zq63Copper).Peek(TAVO_CTRL) & 0x440000u, c.pins) << c.type;
    }
}

// The PHY calls on the bit-banged bus: the shared code drops the status of
// each pin write and read, so a frame one of whose clock edges or data bits
// was lost read another value (or wrote nothing) and was answered as done.
// Such an access fails as a hardware failure. And the MDIO pins are set in
// an extended control register read first: one that cannot be read is not
// written back as 0 with the pins over it, and the access is not made.
TEST_F(Zq63Test, APhyCallWhoseBusOrPinsCannotBeDrivenFails)
{
    using Access = zkt::sim::Faults::Access;
    auto &port = model(Port::Zq63Copper);
    const ADAPTER_HANDLE h = handle(Port::Zq63Copper);
    u16 value = 0;
    ASSERT_EQ(ZelReadPhyRegister16(h, 2, &value), ZEL_SUCCESS);
    const u16 id_high = value;
    const u32 ctrl_ext = regs(Port::Zq63Copper).Peek(TAVO_CTRL_EXT);
    const LostAccess cases[] = {
        {"a preamble bit", TAVO_CTRL, Access::Write, 4},
        {"an address bit", TAVO_CTRL, Access::Write, 80},
        {"a clock edge of the data", TAVO_CTRL, Access::Write, 150},
        {"the pins read back", TAVO_CTRL, Access::Read, 1},
        {"the pins' register", TAVO_CTRL_EXT, Access::Read, 0},
    };
    for (const LostAccess &c : cases) {
        SCOPED_TRACE(c.access);
        value = 0x5A5A;
        port.injected_faults().FailRegisters(0, c.reg, c.reg + 3, c.kind, 1, c.skip);
        EXPECT_EQ(ZelReadPhyRegister16(h, 2, &value), (STATUS_CODE)KZQ6X_PHY_ACCESS_FAILED);
        EXPECT_EQ(value, 0x5A5A) << "the caller's value is left as it was";
        port.injected_faults().Clear();
        EXPECT_EQ(regs(Port::Zq63Copper).Peek(TAVO_CTRL_EXT), ctrl_ext);
        port.injected_faults().FailRegisters(0, c.reg, c.reg + 3, c.kind, 1, c.skip);
        EXPECT_EQ(ZelWritePhyRegister16(h, 4, 0x01E1), (STATUS_CODE)KZQ6X_PHY_ACCESS_FAILED);
        port.injected_faults().Clear();
        EXPECT_EQ(regs(Port::Zq63Copper).Peek(TAVO_CTRL_EXT), ctrl_ext);
        ASSERT_EQ(ZelReadPhyRegister16(h, 2, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, id_high);
    }
}

// The Microwire EEPROM's words are clocked in through the EEPROM control
// register and the shared code drops each access's status: a validation one
// of whose control-register reads or writes was lost summed words the part
// never sent (or clobbered the control word with a read's 0) and could still
// answer the checksum good. It is a read failure; once the register works
// the checksum validates again.
TEST_F(Zq63Test, AChecksumValidationWithALostEepromAccessFails)
{
    using Access = zkt::sim::Faults::Access;
    auto &port = model(Port::Zq63Copper);
    const ADAPTER_HANDLE h = handle(Port::Zq63Copper);
    ASSERT_EQ(ZelValidateEepromChecksum(h), ZEL_SUCCESS);
    const LostAccess cases[] = {
        {"an early control read", TAVO_EECD, Access::Read, 3},
        {"a control read of a later word", TAVO_EECD, Access::Read, 400},
        {"an early clock write", TAVO_EECD, Access::Write, 5},
        {"a clock write of a later word", TAVO_EECD, Access::Write, 700},
    };
    // The validation with the one access lost, the fault gone after it.
    const auto validate_losing = [&](const LostAccess &c) {
        port.injected_faults().FailRegisters(0, c.reg, c.reg + 3, c.kind, 1, c.skip);
        const STATUS_CODE status = ZelValidateEepromChecksum(h);
        port.injected_faults().Clear();
        return status;
    };
    for (const LostAccess &c : cases) {
        EXPECT_EQ(validate_losing(c), ZEL_EEPROM_READ_FAILED) << c.access;
        EXPECT_EQ(ZelValidateEepromChecksum(h), ZEL_SUCCESS) << c.access;
    }
}

TEST_F(OldMacTest, Zq63FiberForcesTheLinkOnlyOnTheSecondCheck)
{
    ASSERT_EQ(Open(Port::Zq63Fiber), ZEL_SUCCESS);
    tavo_hw &record = hw(Port::Zq63Fiber);
    EXPECT_EQ(record.phy.media_type, tavo_media_type_fiber);
    EXPECT_EQ(record.mac.ops.check_for_link, tavo_check_for_fiber_link_zq63);
    auto &serdes = model(Port::Zq63Fiber).oldmac().serdes();

    // An autonegotiating partner: the set-up finds the link.
    ASSERT_EQ(tavo_setup_link(&record), TAVO_OK);
    EXPECT_NE(tavo_read_reg(&record, TAVO_STATUS) & TAVO_STATUS_LU, 0u);

    // A partner that forces its link: signal, no /C/, no link.
    serdes.SetPartner(zkt::sim::GbeSerdes::Partner::Forced);
    record.mac.autoneg_failure = false;
    tavo_write_reg(&record, TAVO_CTRL, tavo_read_reg(&record, TAVO_CTRL) & ~TAVO_CTRL_SLU);
    ASSERT_EQ(tavo_check_for_link(&record), TAVO_OK);
    EXPECT_TRUE(record.mac.autoneg_failure);
    EXPECT_EQ(tavo_read_reg(&record, TAVO_STATUS) & TAVO_STATUS_LU, 0u) << "not forced on the first check";
    ASSERT_EQ(tavo_check_for_link(&record), TAVO_OK);
    EXPECT_NE(tavo_read_reg(&record, TAVO_CTRL) & TAVO_CTRL_SLU, 0u);
    EXPECT_EQ(tavo_read_reg(&record, TAVO_TXCW) & TAVO_TXCW_ANE, 0u);
    EXPECT_NE(tavo_read_reg(&record, TAVO_STATUS) & TAVO_STATUS_LU, 0u);

    // The partner autonegotiates again: forcing stops.
    serdes.SetPartner(zkt::sim::GbeSerdes::Partner::Autoneg);
    ASSERT_EQ(tavo_check_for_link(&record), TAVO_OK);
    EXPECT_EQ(tavo_read_reg(&record, TAVO_CTRL) & TAVO_CTRL_SLU, 0u);
    EXPECT_TRUE(record.mac.serdes_link_up);

    // No signal (the optics' pin reads set): the set-up says so and stops.
    serdes.SetPartner(zkt::sim::GbeSerdes::Partner::None);
    EXPECT_NE(tavo_read_reg(&record, TAVO_CTRL) & 0x80000u, 0u);
    EXPECT_EQ(tavo_setup_fiber_link_zq63(&record), TAVO_OK);
    EXPECT_EQ(tavo_read_reg(&record, TAVO_STATUS) & TAVO_STATUS_LU, 0u);
}

} // namespace
} // namespace zkt::test
