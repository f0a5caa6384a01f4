// Side-band access of the embedded WQ72 variants against the models: the
// register window on WQ72EM_x (targets, busy time, response errors, time-out,
// the PHY semaphores given back), the firmware's internal-PHY command on
// WQ72EM_a, which of the two each device gets, and the port's Ravesk TESK
// space with its link state machine behind both.
#include <string.h>

#include "dulme_test_support.h"

namespace zkt::test {
namespace {


class DulmeSideBandTest : public DulmeHostTest {
protected:
    zkt::sim::DulmeSideBand &SideBand(u8 device) { return Model(device).side_band(); }
    u32 PhyBitsHeld(u8 device) { return Model(device).firmware().sync_value() & 0x6; }
};

TEST_F(DulmeSideBandTest, WindowReachesEachTargetThroughTheAccessLayer)
{
    ASSERT_EQ(Open(kWq72EmXDevice), ZEL_SUCCESS);
    struct Case {
        u32 reg, target, value;
    } cases[] = {{0x4010, 0, 0x12345678}, {0x8010, 0, 0x0BADF00D}, {0x4C, 2, 0x20000B00}, {0x4000, 1, 0x20}};
    for (const Case &c : cases)
        ASSERT_EQ(ZelWriteSideBandOxbrRegister32(handle_, c.reg, c.target, c.value), ZEL_SUCCESS) << c.reg;
    for (const Case &c : cases) {
        EXPECT_EQ(SideBand(kWq72EmXDevice).Get(c.target, c.reg), c.value) << c.reg;
        u32 value = 0;
        ASSERT_EQ(ZelReadSideBandOxbrRegister32(handle_, c.reg, c.target, &value), ZEL_SUCCESS) << c.reg;
        EXPECT_EQ(value, c.value) << c.reg;
    }
    // The same register of another target is another register.
    u32 value = 0xFFFFFFFF;
    ASSERT_EQ(ZelReadSideBandOxbrRegister32(handle_, 0x4C, 0, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(PhyBitsHeld(kWq72EmXDevice), 0u);
}

TEST_F(DulmeSideBandTest, WindowWaitsOutBusyAndReportsErrorsAndTimeOuts)
{
    ASSERT_EQ(Open(kWq72EmXDevice), ZEL_SUCCESS);
    zkt::sim::DulmeSideBand &window = SideBand(kWq72EmXDevice);
    window.Set(0, 0x5054, 0xA5A5A5A5);

    // Busy for 500 us of the allowed 1 ms: the access waits and succeeds.
    window.SetBusyTimeNs(500000);
    u32 value = 0;
    EXPECT_EQ(dulme_read_oxbr_sb_reg(&hw(), 0x5054, 0, &value), DULME_OK);
    EXPECT_EQ(value, 0xA5A5A5A5u);

    // A response error: -3 and the caller's value untouched, for reads and
    // writes (the store keeps its value).
    window.SetBusyTimeNs(2000);
    window.FailNext(2, 0x5A);
    value = 0x11111111;
    EXPECT_EQ(dulme_read_oxbr_sb_reg(&hw(), 0x5054, 0, &value), DULME_ERR_PHY);
    EXPECT_EQ(value, 0x11111111u);
    EXPECT_EQ(dulme_write_oxbr_sb_reg(&hw(), 0x5054, 0, 0x1), DULME_ERR_PHY);
    EXPECT_EQ(window.Get(0, 0x5054), 0xA5A5A5A5u);

    // Never idle: -3 after the polls, value untouched, semaphores given back.
    window.SetBusyTimeNs(~0ull);
    EXPECT_EQ(dulme_read_oxbr_sb_reg(&hw(), 0x5054, 0, &value), DULME_ERR_PHY);
    EXPECT_EQ(value, 0x11111111u);
    EXPECT_EQ(PhyBitsHeld(kWq72EmXDevice), 0u);

}

// A control or data register access of the window that the OS layer could
// not make ends the side-band access with its status, the PHY semaphores
// given back: a failed poll is no finished access, a failed data read no
// register value, a failed control or data write no access (or a read in
// place of the write). The caller's value is left as it was and the space
// is not written, unless the write had started before its poll failed; the
// public call answers its side-band failure. Before, each passed as done.
TEST_F(DulmeSideBandTest, WindowAnswersAFailedRegisterAccess)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kControl = 0x11044, kData = 0x11048;
    constexpr s32 kFailed = (s32)ZEL_OS_IO_FAILURE;
    ASSERT_EQ(Open(kWq72EmXDevice), ZEL_SUCCESS);
    zkt::sim::DulmeSideBand &window = SideBand(kWq72EmXDevice);
    const struct {
        const char *name;
        bool write;
        u32 failing;
        Access access;
        u32 skip; // accesses of that register let through first
        u32 space_after;
    } cases[] = {
        {"read: the wait for an idle window", false, kControl, Access::Read, 0, 0xA5A5A5A5},
        {"read: the wait for the access", false, kControl, Access::Read, 1, 0xA5A5A5A5},
        {"read: the start", false, kControl, Access::Write, 0, 0xA5A5A5A5},
        {"read: the data register", false, kData, Access::Read, 0, 0xA5A5A5A5},
        {"write: the wait for an idle window", true, kControl, Access::Read, 0, 0xA5A5A5A5},
        {"write: the start", true, kControl, Access::Write, 0, 0xA5A5A5A5},
        {"write: the data register", true, kData, Access::Write, 0, 0xA5A5A5A5},
        {"write: the wait for the access", true, kControl, Access::Read, 1, 0x1},
    };
    for (const auto &c : cases) {
        window.Set(0, 0x5054, 0xA5A5A5A5);
        Model(kWq72EmXDevice).injected_faults().FailRegisters(0, c.failing, c.failing, c.access, 1, c.skip);
        u32 value = 0x11111111;
        if (c.write) {
            EXPECT_EQ(dulme_write_oxbr_sb_reg(&hw(), 0x5054, 0, 0x1), kFailed) << c.name;
        } else {
            EXPECT_EQ(dulme_read_oxbr_sb_reg(&hw(), 0x5054, 0, &value), kFailed) << c.name;
        }
        EXPECT_EQ(value, 0x11111111u) << c.name;
        EXPECT_EQ(PhyBitsHeld(kWq72EmXDevice), 0u) << c.name;
        ASSERT_EQ(dulme_read_oxbr_sb_reg(&hw(), 0x5054, 0, &value), DULME_OK) << c.name;
        EXPECT_EQ(value, c.space_after) << c.name;
    }
    Model(kWq72EmXDevice).injected_faults().FailRegisters(0, kData, kData, Access::Read);
    u32 value = 0x11111111;
    EXPECT_EQ(ZelReadSideBandOxbrRegister32(handle_, 0x5054, 0, &value), 0xC86A4012u);
    EXPECT_EQ(value, 0x11111111u);
}

TEST_F(DulmeSideBandTest, FirmwareCommandOnWq72EmA)
{
    ASSERT_EQ(Open(kWq72EmADevice), ZEL_SUCCESS);
    zkt::sim::DulmeFirmware &firmware = Model(kWq72EmADevice).firmware();
    const size_t logged = firmware.log().size();
    ASSERT_EQ(ZelWriteSideBandOxbrRegister32(handle_, 0x4010, 3, 0x0102A3B4), ZEL_SUCCESS);
    EXPECT_EQ(SideBand(kWq72EmADevice).Get(0, 0x4010), 0x0102A3B4u) << "the target is not part of the command";
    u32 value = 0;
    ASSERT_EQ(ZelReadSideBandOxbrRegister32(handle_, 0x4010, 0, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x0102A3B4u);
    EXPECT_EQ(SideBand(kWq72EmADevice).accesses(), 0u) << "the window is not used";

    const std::vector<zkt::sim::DulmeFirmware::Command> log = firmware.log();
    ASSERT_EQ(log.size(), logged + 2);
    const std::vector<u8> write(log[logged].bytes.begin(), log[logged].bytes.end());
    const std::vector<u8> expected = {0x0B, 10, 0, 0xFF, 0, 1, 0x40, 0x10, 0, 0, 0x01, 0x02, 0xA3, 0xB4};
    EXPECT_EQ(write, expected);
    EXPECT_EQ(log[logged + 1].bytes[5], 0) << "read";

    // The firmware not answering: the read fails and leaves the value as it was.
    firmware.SetHostInterfaceEnabled(false);
    value = 0x77777777;
    EXPECT_NE(dulme_read_oxbr_sb_reg(&hw(), 0x4010, 0, &value), DULME_OK);
    EXPECT_EQ(value, 0x77777777u);
    firmware.SetHostInterfaceEnabled(true);

    // The firmware answering that it did not carry the read out (status 2,
    // no data): a failed read, not a register of 0. Before, the reply's empty
    // data bytes came back as the register's value with success.
    firmware.SetCommandStatus(zkt::sim::DulmeSideBand::kInternalPhyCommand, 2);
    EXPECT_EQ(dulme_read_oxbr_sb_reg(&hw(), 0x4010, 0, &value), DULME_ERR_HOST_COMMAND);
    EXPECT_EQ(value, 0x77777777u);
    EXPECT_EQ(ZelReadSideBandOxbrRegister32(handle_, 0x4010, 0, &value), 0xC86A4012u);
    EXPECT_EQ(value, 0x77777777u);
    firmware.SetCommandStatus(zkt::sim::DulmeSideBand::kInternalPhyCommand, 1);
    ASSERT_EQ(ZelReadSideBandOxbrRegister32(handle_, 0x4010, 0, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x0102A3B4u);
}

TEST_F(DulmeSideBandTest, AccessesLandInThePortsRaveskSpace)
{
    using Write = zkt::sim::TeskSpace::Write;
    constexpr u64 kMs = 1000000;
    ASSERT_EQ(Open(kWq72EmXDevice), ZEL_SUCCESS);
    zkt::sim::RaveskPort &port = Model(kWq72EmXDevice).ravesk();
    port.space().ClearLog();

    // A write is a whole-register write of the space; a read sees the
    // Ravesk registers' reset values.
    ASSERT_EQ(ZelWriteSideBandOxbrRegister32(handle_, 0x5520, 0, 0x00ABCDEF), ZEL_SUCCESS);
    EXPECT_EQ(port.space().writes(), (std::vector<Write>{{0, 0x5520, 31, 0, 0x00ABCDEF, 0x00ABCDEF}}));
    u32 value = 0;
    ASSERT_EQ(ZelReadSideBandOxbrRegister32(handle_, 0x5558, 0, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x2000u);

    // A forced-10G restart through the window: the state machine clears the
    // restart, completes autonegotiation and the MAC's LINKS comes up at 10G.
    Model(kWq72EmXDevice).link().SetPartnerSpeeds(true, true);
    const u32 restarts = port.link().restarts();
    ASSERT_EQ(ZelWriteSideBandOxbrRegister32(handle_, 0x420C, 0, 0x80000400), ZEL_SUCCESS);
    EXPECT_EQ(port.link().restarts(), restarts + 1);
    EXPECT_EQ(port.space().Peek(0, 0x420C), 0x400u);
    ASSERT_EQ(ZelReadSideBandOxbrRegister32(handle_, 0x4200, 0, &value), ZEL_SUCCESS);
    EXPECT_EQ(value & 0x10000000u, 0x10000000u);
    sim_->clock.Advance(30 * kMs);
    const u32 links = Model(kWq72EmXDevice).registers().Peek(0x42A4);
    EXPECT_EQ(links & 0x40000000u, 0x40000000u) << std::hex << links;

    // A fault of the space's register is a response error of the window:
    // -3 and the value untouched.
    port.space().FailReads(0, 0x5054, ZEL_HARDWARE_FAILURE);
    value = 0x5A5A5A5A;
    EXPECT_EQ(dulme_read_oxbr_sb_reg(&hw(), 0x5054, 0, &value), DULME_ERR_PHY);
    EXPECT_EQ(value, 0x5A5A5A5Au);
}

TEST_F(DulmeSideBandTest, FirmwareCommandReachesTheRaveskLink)
{
    ASSERT_EQ(Open(kWq72EmADevice), ZEL_SUCCESS);
    zkt::sim::RaveskPort &port = Model(kWq72EmADevice).ravesk();
    zkt::sim::TeskSpace &space = Model(kWq72EmADevice).serdes_space();
    const u32 restarts = port.link().restarts();
    ASSERT_EQ(ZelWriteSideBandOxbrRegister32(handle_, 0x5054, 0, 0xB0000000), ZEL_SUCCESS);
    EXPECT_EQ(port.link().restarts(), restarts + 1);
    EXPECT_EQ(space.Peek(0, 0x5054), 0x30000000u);
    EXPECT_EQ(space.Peek(0, 0x4200) & 0x10000000u, 0x10000000u);
}

TEST_F(DulmeSideBandTest, EachDeviceGetsItsPath)
{
    ASSERT_EQ(Open(kWq72EmADevice), ZEL_SUCCESS);
    struct Case {
        u16 device_id;
        s32 (*init)(dulme_hw *);
        decltype(dulme_hw{}.mac.ops.read_oxbr_sb_reg) read;
        decltype(dulme_hw{}.mac.ops.write_oxbr_sb_reg) write;
    } cases[] = {
        {0x2A60, dulme_init_ops_WQ72EM_x, dulme_read_oxbr_sb_reg_wq72, dulme_write_oxbr_sb_reg_wq72},
        {0x2A70, dulme_init_ops_WQ72EM_a, dulme_read_oxbr_sb_reg_wq72a, dulme_write_oxbr_sb_reg_wq72a},
        {0x2A72, dulme_init_ops_WQ72EM_a, dulme_read_oxbr_sb_reg_wq72, dulme_write_oxbr_sb_reg_wq72},
        {0x2A73, dulme_init_ops_WQ72EM_a, dulme_read_oxbr_sb_reg_wq72, dulme_write_oxbr_sb_reg_wq72},
    };
    for (const Case &c : cases) {
        dulme_hw copy = hw();
        copy.device_id = c.device_id;
        copy.mac.type = c.init == dulme_init_ops_WQ72EM_a ? zel::dulme::kMacWq72EmA : zel::dulme::kMacWq72EmX;
        ASSERT_EQ(c.init(&copy), DULME_OK);
        EXPECT_EQ(copy.mac.ops.read_oxbr_sb_reg, c.read) << std::hex << c.device_id;
        EXPECT_EQ(copy.mac.ops.write_oxbr_sb_reg, c.write) << std::hex << c.device_id;
    }
}

} // namespace
} // namespace zkt::test
