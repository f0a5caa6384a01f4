// Generic bus information, semaphores and MAC housekeeping on the simulated
// gigabit port; waits run on the virtual clock.
#include "gbe_test_support.h"

namespace zkt::test {
namespace {

// The framework builds a new fixture for each test, so the tests below replace operations and
// fields of hw_ without putting them back.
class BusTest : public GbeTest {
protected:
    void SetUp() override
    {
        GbeTest::SetUp();
        SetUpSharedCode();
    }
};

TEST_F(BusTest, SoftwareFirmwareSemaphoreAcquireAndRelease)
{
    EXPECT_EQ(tavo_get_hw_semaphore_generic(&hw_), TAVO_OK);
    // The two low bits are the software bit and the firmware bit. Holding the semaphore means
    // having both, and giving it back clears both.
    EXPECT_EQ(regs().Peek(TAVO_SWSM) & 3u, 3u);
    tavo_put_hw_semaphore_generic(&hw_);
    EXPECT_EQ(regs().Peek(TAVO_SWSM) & 3u, 0u);
    // It does not nest: a second get by the holder runs out of tries.
    ASSERT_EQ(tavo_get_hw_semaphore_generic(&hw_), TAVO_OK);
    EXPECT_EQ(tavo_get_hw_semaphore_generic(&hw_), TAVO_E_NVM);
    // One release is enough after the failed second get, as the next get shows.
    tavo_put_hw_semaphore_generic(&hw_);
    EXPECT_EQ(tavo_get_hw_semaphore_generic(&hw_), TAVO_OK);
    tavo_put_hw_semaphore_generic(&hw_);
}

TEST_F(BusTest, SemaphoreHeldElsewhereTimesOutWithoutTouchingTheFirmwareBit)
{
    // The number of tries follows the NVM size: 64 words give 65 tries.
    hw_.nvm.word_size = 64;
    model().SetSmbiHeldElsewhere(true);
    const u64 start = Now();
    EXPECT_EQ(tavo_get_hw_semaphore_generic(&hw_), TAVO_E_NVM);
    const u64 waited = Now() - start;
    // The clock counts nanoseconds, so 65 tries of 50,000 make 3.25 ms. The upper bound of 5 ms
    // leaves no room for a second wait of that length, which would bring the total to 6.5 ms.
    EXPECT_GE(waited, 65u * 50000u) << "65 tries 50 us apart";
    EXPECT_LT(waited, 5000000u);
    EXPECT_EQ(regs().Peek(TAVO_SWSM) & TAVO_SWSM_SWESMBI, 0u);
}

TEST_F(BusTest, SemaphoreTheFirmwareKeepsIsGivenBackEntirely)
{
    hw_.nvm.word_size = 64;
    // Here the software bit can be had and the firmware bit cannot, so the get fails halfway. If
    // it kept the first bit, later callers would be locked out; the get at the end shows that they
    // are not.
    model().SetFirmwareHoldsSwesmbi(true);
    EXPECT_EQ(tavo_get_hw_semaphore_generic(&hw_), TAVO_E_NVM);
    EXPECT_EQ(regs().Peek(TAVO_SWSM) & 3u, 0u) << "the software bit was released again";
    model().SetFirmwareHoldsSwesmbi(false);
    EXPECT_EQ(tavo_get_hw_semaphore_generic(&hw_), TAVO_OK);
}

TEST_F(BusTest, ChipsetSoftwareFlagSaysWhenItWasNotTaken)
{
    // Taking the flag has two stages: wait until it is free, then set it and wait until it reads
    // back as set. The two failures below each end in a different stage and are told apart by the
    // time they take, as both return the same status.
    EXPECT_EQ(tavo_acquire_swflag_ykh8lan_zkt(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_EXTCNF_CTRL) & TAVO_EXTCNF_CTRL_SWFLAG, TAVO_EXTCNF_CTRL_SWFLAG);
    tavo_release_swflag_ykh8lan_zkt(&hw_);
    EXPECT_EQ(regs().Peek(TAVO_EXTCNF_CTRL) & TAVO_EXTCNF_CTRL_SWFLAG, 0u);

    // The flag does not stick: after its tries the caller is told.
    model().SetSoftwareFlag(zkt::sim::GigabitModel::SoftwareFlag::Refused);
    u64 start = Now();
    EXPECT_EQ(tavo_acquire_swflag_ykh8lan_zkt(&hw_), TAVO_E_CONFIG);
    // The flag is free, so the time goes into the second stage: 200 tries 1 ms apart, or 200 ms.
    EXPECT_GE(Now() - start, 200u * 1000000u);

    // Someone else holds it for too long: the caller is told, the flag is left.
    model().SetSoftwareFlag(zkt::sim::GigabitModel::SoftwareFlag::HeldByFirmware);
    start = Now();
    EXPECT_EQ(tavo_acquire_swflag_ykh8lan_zkt(&hw_), TAVO_E_CONFIG);
    // The first stage gives up after 100 tries 1 ms apart. Staying under 200 ms shows that the
    // second stage did not run its full wait.
    EXPECT_GE(Now() - start, 100u * 1000000u);
    EXPECT_LT(Now() - start, 200u * 1000000u) << "no attempt to set it";

    // As the PHY's acquire operation the failure reaches the PHY access.
    hw_.phy.ops.acquire = tavo_acquire_swflag_ykh8lan_zkt;
    // The status comes through tavo_acquire_phy unchanged, so a PHY access can stop before it
    // touches a bus it does not own.
    EXPECT_EQ(tavo_acquire_phy(&hw_), TAVO_E_CONFIG);
}

TEST_F(BusTest, BusInformationOfParallelBuses)
{
    struct Case {
        u32 status;
        tavo_bus_type type;
        tavo_bus_speed speed;
        u32 width;
    };
    // Bit 0x2000 tells PCI-X from PCI and 0x1000 means 64 bits wide. PCI takes its speed from
    // 0x0800, PCI-X from the two bits 0xC000. So 0xB000 is 0x8000 + 0x2000 + 0x1000: PCI-X at 133
    // and 64 bits wide.
    const Case cases[] = {
        {0x0000, tavo_bus_type_pci, tavo_bus_speed_33, tavo_bus_width_32},
        {0x1800, tavo_bus_type_pci, tavo_bus_speed_66, tavo_bus_width_64},
        {0x2000, tavo_bus_type_pcix, tavo_bus_speed_66, tavo_bus_width_32},
        {0x6000, tavo_bus_type_pcix, tavo_bus_speed_100, tavo_bus_width_32},
        {0xB000, tavo_bus_type_pcix, tavo_bus_speed_133, tavo_bus_width_64},
        {0xE000, tavo_bus_type_pcix, tavo_bus_speed_reserved, tavo_bus_width_32},
    };
    for (const Case &c : cases) {
        // The function number sits in the status from bit 2 upwards, so 2 << 2 makes this port
        // function 2 in all cases.
        regs().OnRead(TAVO_STATUS, [status = c.status](u64, u32) { return status | (2u << 2); });
        EXPECT_EQ(tavo_get_bus_info_pci_generic(&hw_), TAVO_OK);
        EXPECT_EQ(hw_.bus.type, c.type) << std::hex << c.status;
        EXPECT_EQ(hw_.bus.speed, c.speed) << std::hex << c.status;
        EXPECT_EQ(hw_.bus.width, c.width) << std::hex << c.status;
        EXPECT_EQ(hw_.bus.func, 2);
    }
    // The status still carries function 2, so the 0 below comes from the single-port routine,
    // which does not take the number from there.
    hw_.mac.ops.set_lan_id = tavo_set_lan_id_single_port;
    tavo_get_bus_info_pci_generic(&hw_);
    EXPECT_EQ(hw_.bus.func, 0);
    hw_.mac.ops.set_lan_id = tavo_set_lan_id_multi_port_pci;
    tavo_get_bus_info_pci_generic(&hw_);
    EXPECT_EQ(hw_.bus.func, 2) << "the header type says multi-function";
}

TEST_F(BusTest, BusMasterQuiescing)
{
    hw_.bus.type = tavo_bus_type_pcix;
    EXPECT_EQ(tavo_disable_pcie_master(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_CTRL) & TAVO_CTRL_GIO_MASTER_DISABLE, 0u) << "not on a parallel bus";

    hw_.bus.type = tavo_bus_type_pci_express;
    // Quiescing sets the disable bit and then waits for outstanding requests to finish; with none
    // pending it succeeds at once.
    EXPECT_EQ(tavo_disable_pcie_master(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_CTRL) & TAVO_CTRL_GIO_MASTER_DISABLE, TAVO_CTRL_GIO_MASTER_DISABLE);
    EXPECT_EQ(tavo_enable_pcie_master_generic(&hw_), TAVO_OK);
    EXPECT_EQ(regs().Peek(TAVO_CTRL) & TAVO_CTRL_GIO_MASTER_DISABLE, 0u);

    model().SetMasterRequestsStuck(true);
    const u64 start = Now();
    EXPECT_EQ(tavo_disable_pcie_master(&hw_), TAVO_E_MASTER_PENDING);
    // 800 tries 100 us apart, or 80 ms, pass before pending requests are reported. The caller has
    // to expect this wait ahead of a reset.
    EXPECT_GE(Now() - start, 800u * 100000u);

    tavo_set_pcie_no_snoop_generic(&hw_, 0x15);
    EXPECT_EQ(regs().Peek(TAVO_GCR) & 0x3Fu, 0x15u);
    tavo_set_pcie_no_snoop_generic(&hw_, 0);
    // Because 0 means no change, this routine cannot be used to switch the enables off.
    EXPECT_EQ(regs().Peek(TAVO_GCR) & 0x3Fu, 0x15u) << "0 leaves the enables";
}

// Bits set or cleared over a control word that could not be read would be
// written over 0, wiping the register's other bits (link, reset, pins): a
// failed read writes nothing, and a routine with a failure to give says so.
TEST_F(BusTest, AFailedReadOfTheModifiedRegisterWritesNothing)
{
    // Each row gives the register whose read fails, the routine, and the status it must then
    // return. Some rows expect success although nothing was written, so a caller of those routines
    // does not learn of the failure.
    const std::vector<FailedReadCase> cases = {
        {"master disable", TAVO_CTRL, [](tavo_hw *hw) { return tavo_disable_pcie_master_generic(hw); },
         TAVO_E_MASTER_PENDING},
        {"master enable", TAVO_CTRL, [](tavo_hw *hw) { return tavo_enable_pcie_master_generic(hw); }, TAVO_OK},
        {"no snoop", TAVO_GCR,
         [](tavo_hw *hw) {
             tavo_set_pcie_no_snoop_generic(hw, 0x15);
             return TAVO_OK;
         },
         TAVO_OK},
        {"fiber LED on", TAVO_CTRL, [](tavo_hw *hw) { return tavo_led_on_generic(hw); }, TAVO_OK},
        {"fiber LED off", TAVO_CTRL, [](tavo_hw *hw) { return tavo_led_off_generic(hw); }, TAVO_OK},
        {"fiber LED set-up", TAVO_LEDCTL, [](tavo_hw *hw) { return tavo_setup_led_generic(hw); }, TAVO_E_CONFIG},
    };
    // Both settings are needed for the check to mean anything: master disable leaves a parallel
    // bus alone, and the LED rows are about fibre ports. Otherwise a routine could write nothing
    // simply because it had nothing to do.
    hw_.bus.type = tavo_bus_type_pci_express;
    hw_.phy.media_type = tavo_media_type_fiber;
    // The pattern has bits set across the register, so a value rebuilt from 0 would show up as a
    // change. The reset bits are masked out because a control register holding them asks for a
    // reset.
    const u32 before = 0x00A5A5A5u & ~(TAVO_CTRL_GIO_MASTER_DISABLE | TAVO_CTRL_RST | TAVO_CTRL_PHY_RST);
    ExpectFailedReadsWriteNothing(model(), &hw_, cases, before);
}

// The master is quiesced when the status says its requests are over; a
// status that could not be read (taken as 0) says no such thing, and a reset
// after it would cut requests in flight.
TEST_F(BusTest, AnUnreadStatusDoesNotEndTheMasterQuiescing)
{
    hw_.bus.type = tavo_bus_type_pci_express;
    // With the requests stuck, a status that can be read keeps reporting them, so the failed read
    // is what could end the wait too early.
    model().SetMasterRequestsStuck(true);
    model().injected_faults().FailRegisters(0, TAVO_STATUS, TAVO_STATUS + 3, zkt::sim::Faults::Access::Read, 1, 0);
    EXPECT_EQ(tavo_disable_pcie_master_generic(&hw_), TAVO_E_MASTER_PENDING);
    model().injected_faults().Clear();
    model().SetMasterRequestsStuck(false);
}

TEST_F(BusTest, AutoReadAfterReloadAndItsTimeout)
{
    tavo_reload_nvm(&hw_);
    EXPECT_EQ(regs().Peek(TAVO_CTRL_EXT) & TAVO_CTRL_EXT_EE_RST, 0u);
    // The auto-read bit is clear while the reload runs and set when it is done; the next call
    // waits for that. NVM contents should not be relied on before it returns.
    EXPECT_EQ(tavo_read_reg(&hw_, TAVO_EECD) & TAVO_EECD_AUTO_RD, 0u) << "the reload runs";
    EXPECT_EQ(tavo_get_auto_rd_done_generic(&hw_), TAVO_OK);
    // A reset reloads too and brings the station address back.
    regs().Poke(TAVO_RA, 0);
    tavo_write_reg(&hw_, TAVO_CTRL, TAVO_CTRL_RST);
    EXPECT_EQ(tavo_get_auto_rd_done_generic(&hw_), TAVO_OK);
    // The register holds the first address byte in its lowest bits, so the bytes in order are 02,
    // 5A, 1E and 00.
    EXPECT_EQ(regs().Peek(TAVO_RA), 0x001E5A02u);
    EXPECT_EQ(regs().Peek(TAVO_CTRL) & TAVO_CTRL_RST, 0u);
}

TEST_F(BusTest, StatisticsAreClearedByReading)
{
    model().Count(0x4000, 5);  // CRC errors
    model().Count(0x4074, 9);  // good packets received
    model().Count(0x40F4, 1);  // the last register of the list
    model().Count(0x4104, 3);  // a family counter outside the base list
    // The counters clear themselves when read, so the routine reads through its list and drops the
    // values. Statistics that are still wanted must be collected before this call.
    tavo_clear_hw_cntrs(&hw_);
    EXPECT_EQ(regs().Peek(0x4000), 0u);
    EXPECT_EQ(regs().Peek(0x4074), 0u);
    EXPECT_EQ(regs().Peek(0x40F4), 0u);
    model().Count(0x4004, 2); // not in the base list
    tavo_clear_hw_cntrs(&hw_);
    // A counter outside the base list keeps its value until something else reads it.
    EXPECT_EQ(regs().Peek(0x4004), 2u);
}

TEST_F(BusTest, AdaptiveInterFrameSpacing)
{
    hw_.mac.adaptive_ipg = false;
    // The marker value would be overwritten if the routine wrote its usual 0.
    regs().Poke(TAVO_AIT, 0x77);
    tavo_reset_adaptive(&hw_);
    EXPECT_EQ(regs().Peek(TAVO_AIT), 0x77u) << "nothing written outside adaptive mode";

    hw_.mac.adaptive_ipg = true;
    tavo_reset_adaptive(&hw_);
    EXPECT_EQ(regs().Peek(TAVO_AIT), 0u);
    EXPECT_EQ(hw_.mac.ipg_min, 40);
    struct Step {
        u32 collisions;
        u32 packets;
        u16 ipg;
        bool adapting;
    };
    // The steps build on each other and must stay in this order. The gap starts at the minimum of
    // 40, grows by 10 for each busy update and stops at 80: 0, 40, 50, 60, 70, 80, 80, then back
    // to 0.
    const Step steps[] = {
        {300, 1000, 0, false}, // exactly 1000 packets: not yet
        {300, 1001, 40, true}, {300, 1001, 50, true}, {300, 1001, 60, true},
        {300, 1001, 70, true}, {300, 1001, 80, true}, {300, 1001, 80, true}, // at the maximum
        {10, 500, 0, false},                                                   // few collisions, few packets: back to 0
    };
    for (const Step &step : steps) {
        // No traffic runs here, so the counts since the last update are set by hand.
        hw_.mac.collisions_since_update = step.collisions;
        hw_.mac.tx_packets_since_update = step.packets;
        tavo_update_adaptive(&hw_);
        EXPECT_EQ(hw_.mac.ipg_current, step.ipg);
        EXPECT_EQ(hw_.mac.ipg_adapting, step.adapting);
        EXPECT_EQ(regs().Peek(TAVO_AIT), step.ipg);
    }
}

TEST_F(BusTest, EightBitControlRegisterReadyOrTimeout)
{
    // Bit 31 is the ready bit. It is set from reset and lies outside the write mask, so writing a
    // command cannot clear it and the routine finds the register ready.
    model().registers().Define({.offset = 0x0024, .reset = 0x80000000u, .write_mask = 0x7FFFFFFFu}, nullptr);
    EXPECT_EQ(tavo_write_8bit_ctrl_reg(&hw_, 0x0024, 0x12, 0x34), TAVO_OK);
    // The offset 0x12 goes into bits 8 to 15 and the data 0x34 into the low byte, giving 0x1234
    // beside the ready bit.
    EXPECT_EQ(regs().Peek(0x0024), 0x80001234u);
    const u64 start = Now();
    EXPECT_EQ(tavo_write_8bit_ctrl_reg(&hw_, 0x0E08, 0x01, 0x02), TAVO_E_PHY);
    // This register does not report ready, so the routine uses up 640 tries 5 us apart, 3.2 ms in
    // all.
    EXPECT_GE(Now() - start, 640u * 5000u);
}

TEST_F(BusTest, MdiSettingAndStoppingTheAdapter)
{
    struct Case {
        bool autoneg;
        u8 mdix;
        s32 status;
        u8 after;
    };
    // Without autonegotiation the crossover has to be fixed, so 0 (automatic) and 3 are refused
    // and the setting is put to 1. A caller that ignores the error goes on with that value and not
    // its own.
    const Case cases[] = {{true, 0, TAVO_OK, 0}, {false, 1, TAVO_OK, 1}, {false, 2, TAVO_OK, 2},
                          {false, 0, TAVO_E_CONFIG, 1}, {false, 3, TAVO_E_CONFIG, 1}};
    for (const Case &c : cases) {
        hw_.mac.autoneg = c.autoneg;
        hw_.phy.mdix = c.mdix;
        EXPECT_EQ(tavo_validate_mdi_setting(&hw_), c.status);
        EXPECT_EQ(hw_.phy.mdix, c.after);
        EXPECT_EQ(tavo_validate_mdi_setting_crossover_generic(&hw_), TAVO_OK);
    }

    bool stopped = false;
    u32 resets = 0;
    // The reset operation is a plain function pointer, so the lambda cannot capture anything; the
    // static pointer is its way to the local count.
    static u32 *counter;
    counter = &resets;
    hw_.mac.ops.reset_hw = [](tavo_hw *) {
        (*counter)++;
        return (s32)TAVO_OK;
    };
    EXPECT_EQ(tavo_stop_adapter(&hw_, &stopped), TAVO_OK);
    // The flag is both input and output. The first stop masks all interrupts, resets and sets it;
    // the second finds it set and returns success without a reset. A caller that starts the
    // adapter again has to clear it, or the next stop does nothing.
    EXPECT_TRUE(stopped);
    EXPECT_EQ(regs().Peek(TAVO_IMC), 0xFFFFFFFFu);
    EXPECT_EQ(tavo_stop_adapter(&hw_, &stopped), TAVO_OK);
    EXPECT_EQ(resets, 1u) << "a stopped adapter is not reset again";
}

} // namespace
} // namespace zkt::test
