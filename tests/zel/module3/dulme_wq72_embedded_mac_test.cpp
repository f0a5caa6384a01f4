// WQ72 MAC operations against the model: malicious-driver detection (the
// VFs of blocked queues, restoring a VF's queues by write-1-to-clear), DMA
// coalescing thresholds and control, clause-22 MDIO, the management
// interface selection and the MDIO clock by device role, and the embedded
// MAC reset ending with the I2C multiplexer set up on the WQ72EM_x SFP part.
#include "dulme_test_support.h"
#include "zel/adapters/module3/dulme_wq72_roles.h"
#include "zel/adapters/module3/shared/dulme_wq72_api.h"

namespace zkt::test {
namespace {

constexpr u8 kWq72Mac = 3;

TEST_F(DulmeHostTest, Wq72MaliciousDriverDetection)
{
    ASSERT_EQ(Open(kWq72Mac), ZEL_SUCCESS);
    zkt::sim::RegisterFile &regs = Model(kWq72Mac).registers();
    dulme_enable_mdd(&hw());
    EXPECT_EQ(regs.Peek(0x4A80) & 0x60, 0x60u);
    EXPECT_EQ(regs.Peek(0x2F00) & 0x30000000u, 0x30000000u);
    dulme_disable_mdd(&hw());
    EXPECT_EQ(regs.Peek(0x4A80) & 0x60, 0u);
    EXPECT_EQ(regs.Peek(0x2F00) & 0x30000000u, 0u);
    // A DMA control that could not be read is not written: its enables
    // would be cleared with the rest.
    for (const u32 reg : {0x4A80u, 0x2F00u}) {
        regs.Poke(reg, 0x1);
        Model(kWq72Mac).injected_faults().FailRegisters(0, reg, reg + 3, zkt::sim::Faults::Access::Read,
                                                        zkt::sim::Faults::kEvery);
        dulme_enable_mdd(&hw());
        Model(kWq72Mac).injected_faults().Clear();
        EXPECT_EQ(regs.Peek(reg), 0x1u) << std::hex << reg;
    }

    struct Case {
        u32 mode;
        u32 vf;          // the VF whose queue is blocked
        u32 queue;       // one of its queues
        u32 mask;        // what restoring writes, at the VF's first queue
    } cases[] = {
        {0xA, 9, 37, 0xF}, {0xB, 40, 81, 0x3}, {0xC, 7, 63, 0xFF}, {0xD, 3, 12, 0xF}, {0x0, 63, 127, 0x3},
    };
    for (const Case &c : cases) {
        regs.Poke(0x5818, c.mode);
        const u32 index = c.queue / 32;
        regs.Poke((c.queue % 2 ? 0x8130 : 0x2FB0) + 4 * index, 1u << (c.queue % 32));
        u32 vfs[2] = {0, 0};
        dulme_mdd_event(&hw(), vfs);
        EXPECT_EQ(vfs[c.vf / 32], 1u << (c.vf % 32)) << c.mode;
        EXPECT_EQ(vfs[1 - c.vf / 32], 0u) << c.mode;
        dulme_restore_mdd_vf(&hw(), c.vf);
        EXPECT_EQ(regs.Peek(0x8130 + 4 * index) | regs.Peek(0x2FB0 + 4 * index), 0u) << c.mode;
        // The mask covers exactly the VF's queues: a neighbour's bit stays.
        const u32 first = (c.vf * (c.mask == 0xFF ? 8 : c.mask == 0xF ? 4 : 2));
        const u32 neighbour = (first % 32) + (c.mask == 0xFF ? 8 : c.mask == 0xF ? 4 : 2);
        if (neighbour < 32) {
            regs.Poke(0x2FB0 + 4 * (first / 32), 1u << neighbour);
            dulme_restore_mdd_vf(&hw(), c.vf);
            EXPECT_EQ(regs.Peek(0x2FB0 + 4 * (first / 32)), 1u << neighbour) << c.mode;
            regs.Poke(0x2FB0 + 4 * (first / 32), 0);
        }
    }
}

TEST_F(DulmeHostTest, Wq72DmaCoalescing)
{
    ASSERT_EQ(Open(kWq72Mac), ZEL_SUCCESS);
    zkt::sim::RegisterFile &regs = Model(kWq72Mac).registers();
    regs.Poke(0x4268, 0x2600u << 16); // maximum frame 9728 bytes: 9 KB in bits 31:26
    regs.Poke(0x3C00, 64u << 10);     // class 0: 64 KB
    regs.Poke(0x3C04, 12u << 10);     // class 1: 12 KB
    regs.Poke(0x3C08, 40u << 10);     // class 2: beyond the configured count
    for (u32 tc = 0; tc < 8; tc++)
        regs.Poke(0x3300 + 4 * tc, 0xABC00000u | 0x1FF);
    regs.Poke(0x2400, 0x0F000000u);
    dulme_dmac_settings &config = hw().mac.dmac_config;
    config = {};
    config.watchdog_timer = 1000;
    config.link_speed = DULME_LINK_SPEED_1GB_FULL;
    config.num_tcs = 2;
    config.fcoe_en = true;
    config.fcoe_tc = 3;
    ASSERT_EQ(dulme_dmac_config(&hw()), DULME_OK);
    // Thresholds: size minus 9 KB headroom, at least the frame size.
    EXPECT_EQ(regs.Peek(0x3300), 0xABC00000u | 55);
    EXPECT_EQ(regs.Peek(0x3304), 0xABC00000u | 9);
    EXPECT_EQ(regs.Peek(0x3308), 0xABC00000u) << "classes past the count are cleared";
    EXPECT_EQ(regs.Peek(0x2400), 0x0F000000u | 0x90000000u | (1000 * 100 / 4096) | (0x8u << 16));

    // 10G headroom (0x55 KB) leaves class 0 at the frame size.
    config.link_speed = DULME_LINK_SPEED_10GB_FULL;
    ASSERT_EQ(dulme_dmac_update_tcs(&hw()), DULME_OK);
    EXPECT_EQ(regs.Peek(0x3300), 0xABC00000u | 9);
    EXPECT_NE(regs.Peek(0x2400) & 0x80000000u, 0u);

    // A watchdog of 0 switches coalescing off and stops there.
    config.watchdog_timer = 0;
    regs.Poke(0x3300, 0x77);
    ASSERT_EQ(dulme_dmac_config(&hw()), DULME_OK);
    EXPECT_EQ(regs.Peek(0x2400) & 0x80000000u, 0u);
    EXPECT_EQ(regs.Peek(0x3300), 0x77u);

    // A coalescing control that could not be read is not written over and
    // its failure is the answer.
    config.watchdog_timer = 1000;
    regs.Poke(0x2400, 0x8F000000u);
    Model(kWq72Mac).injected_faults().FailRegisters(0, 0x2400, 0x2403, zkt::sim::Faults::Access::Read,
                                                    zkt::sim::Faults::kEvery);
    EXPECT_EQ(dulme_dmac_config(&hw()), (s32)ZEL_OS_IO_FAILURE);
    EXPECT_EQ(dulme_dmac_update_tcs(&hw()), (s32)ZEL_OS_IO_FAILURE);
    Model(kWq72Mac).injected_faults().Clear();
    EXPECT_EQ(regs.Peek(0x2400), 0x8F000000u);

    // A class whose threshold or packet-buffer size could not be read keeps
    // its threshold rather than one built from nothing.
    for (const u32 unread : {0x3300u, 0x3C04u}) {
        const u32 threshold = unread == 0x3300u ? 0x3300u : 0x3304u;
        regs.Poke(threshold, 0x12300000u);
        Model(kWq72Mac).injected_faults().FailRegisters(0, unread, unread + 3, zkt::sim::Faults::Access::Read,
                                                        zkt::sim::Faults::kEvery);
        EXPECT_EQ(dulme_dmac_update_tcs(&hw()), DULME_OK) << std::hex << unread;
        Model(kWq72Mac).injected_faults().Clear();
        EXPECT_EQ(regs.Peek(threshold), 0x12300000u) << std::hex << unread;
    }
}

TEST_F(DulmeHostTest, Wq72Clause22Mdio)
{
    ASSERT_EQ(Open(kWq72EmXDevice), ZEL_SUCCESS);
    zkt::sim::DulmePhy &phy = Model(kWq72EmXDevice).phy();
    phy.SetAddress(5);
    hw().phy.addr = 5;
    ASSERT_EQ(dulme_write_phy_reg_mdi_22(&hw(), 4, 0, 0x0DE1), DULME_OK);
    EXPECT_EQ(phy.Peek(zkt::sim::DulmePhy::kClause22, 4), 0x0DE1);
    phy.Poke(zkt::sim::DulmePhy::kClause22, 2, 0x0141);
    u16 value = 0;
    ASSERT_EQ(dulme_read_phy_reg_mdi_22(&hw(), 2, 0, &value), DULME_OK);
    EXPECT_EQ(value, 0x0141);
    // Another address: nobody answers.
    hw().phy.addr = 6;
    ASSERT_EQ(dulme_read_phy_reg_mdi_22(&hw(), 2, 0, &value), DULME_OK);
    EXPECT_EQ(value, 0xFFFF);
    // A command that never completes.
    phy.SetMdioStuck(true);
    EXPECT_EQ(dulme_read_phy_reg_mdi_22(&hw(), 2, 0, &value), DULME_ERR_PHY);
    EXPECT_EQ(dulme_write_phy_reg_mdi_22(&hw(), 2, 0, 1), DULME_ERR_PHY);
}

// Clause-22 MDIO ends with the status of a command or data register access
// the OS layer could not make: a failed poll is no completed command, a
// failed data read no register value, and a failed data or command write
// starts no write (or one of stale data). The value is left as it was and
// the PHY register is not written, unless the write had started before its
// poll failed; the fault spent, the next access works. This is an answer of
// its own beside success and the time-out's -3: a register access that
// failed used to pass as a completed command and a register of 0.
TEST_F(DulmeHostTest, Wq72Clause22MdioFailedRegisterAccess)
{
    using Access = zkt::sim::Faults::Access;
    constexpr u32 kCommand = 0x425C, kData = 0x4260;
    constexpr s32 kFailed = (s32)ZEL_OS_IO_FAILURE;
    const struct {
        const char *name;
        bool write;
        u32 failing;
        Access access;
        u16 register_after; // the PHY register once the access ends
    } cases[] = {
        {"read: the command", false, kCommand, Access::Write, 0x0DE1},
        {"read: the poll", false, kCommand, Access::Read, 0x0DE1},
        {"read: the data register", false, kData, Access::Read, 0x0DE1},
        {"write: the data register", true, kData, Access::Write, 0x0DE1},
        {"write: the command", true, kCommand, Access::Write, 0x0DE1},
        {"write: the poll", true, kCommand, Access::Read, 0x1111},
    };
    ASSERT_EQ(Open(kWq72EmXDevice), ZEL_SUCCESS);
    zkt::sim::DulmePhy &phy = Model(kWq72EmXDevice).phy();
    phy.SetAddress(5);
    hw().phy.addr = 5;
    for (const auto &c : cases) {
        phy.Poke(zkt::sim::DulmePhy::kClause22, 4, 0x0DE1);
        Model(kWq72EmXDevice).injected_faults().FailRegisters(0, c.failing, c.failing, c.access);
        u16 value = 0xA5A5;
        if (c.write) {
            EXPECT_EQ(dulme_write_phy_reg_mdi_22(&hw(), 4, 0, 0x1111), kFailed) << c.name;
        } else {
            EXPECT_EQ(dulme_read_phy_reg_mdi_22(&hw(), 4, 0, &value), kFailed) << c.name;
        }
        EXPECT_EQ(value, 0xA5A5) << c.name << ": the value is left as it was";
        EXPECT_EQ(phy.Peek(zkt::sim::DulmePhy::kClause22, 4), c.register_after) << c.name;
        ASSERT_EQ(dulme_read_phy_reg_mdi_22(&hw(), 4, 0, &value), DULME_OK) << c.name;
        EXPECT_EQ(value, c.register_after) << c.name;
    }
}

TEST_F(DulmeHostTest, Wq72EmbeddedMdioClockAndManagementSelection)
{
    struct Case {
        u8 device;
        u16 id;
        u32 before, after; // MAC configuration bit 16
    } cases[] = {
        {kWq72EmXDevice, 0x2A63, 0x10000, 0},       // WQ72EM_x 10GBASE-T: cleared
        {kWq72EmXDevice, 0x2A60, 0x10000, 0x10000}, // WQ72EM_x KR: left
        {kWq72EmADevice, 0x2A72, 0x10000, 0},       // SGMII: cleared
        {kWq72EmADevice, 0x2A75, 0x10000, 0},       // SFP: cleared
        {kWq72EmADevice, 0x2A76, 0, 0x10000},       // 1GBASE-T: set
        {kWq72EmADevice, 0x2A7C, 0x10000, 0x10000}, // KR: left
    };
    for (const Case &c : cases) {
        sim_->Function(Address(c.device))->config().Set(0x02, 2, c.id);
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS) << std::hex << c.id;
        Model(c.device).registers().Poke(0x4240, c.before);
        dulme_set_mdio_speed(&hw());
        EXPECT_EQ(Model(c.device).registers().Peek(0x4240), c.after) << std::hex << c.id;
        Release();
    }
    // A MAC configuration that could not be read is left as it is.
    sim_->Function(Address(kWq72EmXDevice))->config().Set(0x02, 2, 0x2A63);
    ASSERT_EQ(Open(kWq72EmXDevice), ZEL_SUCCESS);
    Model(kWq72EmXDevice).registers().Poke(0x4240, 0x10003);
    Model(kWq72EmXDevice).injected_faults().FailRegisters(0, 0x4240, 0x4243, zkt::sim::Faults::Access::Read,
                                                          zkt::sim::Faults::kEvery);
    dulme_set_mdio_speed(&hw());
    Model(kWq72EmXDevice).injected_faults().Clear();
    EXPECT_EQ(Model(kWq72EmXDevice).registers().Peek(0x4240), 0x10003u);
    Release();

    // WQ72EM_a with MDIO active takes the PHY address from bits 7:3.
    std::string error;
    ASSERT_TRUE(Model(kWq72EmADevice).Configure("nw-mng-if-sel", "0x290020FB", &error)) << error;
    sim_->Function(Address(kWq72EmADevice))->config().Set(0x02, 2, 0x2A75);
    ASSERT_EQ(Open(kWq72EmADevice), ZEL_SUCCESS);
    ASSERT_EQ(dulme_read_mng_if_sel_wq72em(&hw()), DULME_OK);
    EXPECT_EQ(hw().phy.nw_mng_if_sel, 0x290020FBu);
    EXPECT_EQ(hw().phy.addr, 0x1Fu);
    // Without the MDIO bit the address stays; a wrong value is still success.
    ASSERT_TRUE(Model(kWq72EmADevice).Configure("nw-mng-if-sel", "0x500", &error)) << error;
    hw().phy.addr = 3;
    ASSERT_EQ(dulme_read_mng_if_sel_wq72em(&hw()), DULME_OK);
    EXPECT_EQ(hw().phy.addr, 3u);
    EXPECT_EQ(zel::dulme::ExpectedMngIfSel(zel::dulme::kMacWq72EmA, 0x2A75), 0x290020FBu);
    EXPECT_EQ(zel::dulme::ExpectedMngIfSel(zel::dulme::kMacWq72EmX, 0x2A64), 0u);
}

TEST_F(DulmeHostTest, Wq72EmbeddedResetSetsUpTheMultiplexer)
{
    // The WQ72EM_x SFP part on LAN 0: its reset ends with SDP pin 0
    // neither native nor an output; LAN 0 leaves pin 1 (the other port's
    // multiplexer select) alone.
    sim_->Function(Address(kWq72EmXDevice))->config().Set(0x02, 2, 0x2A64);
    ASSERT_EQ(Open(kWq72EmXDevice), ZEL_SUCCESS);
    zkt::sim::RegisterFile &regs = Model(kWq72EmXDevice).registers();
    regs.Poke(0x20, 0x30302);
    const u32 resets = Model(kWq72EmXDevice).mac_resets() + Model(kWq72EmXDevice).device_resets();
    ASSERT_EQ(dulme_reset_hw(&hw()), DULME_OK);
    EXPECT_EQ(regs.Peek(0x20) & 0x30300u, 0x20200u); // pin 1's data is the model's bus grant
    EXPECT_EQ(Model(kWq72EmXDevice).mac_resets() + Model(kWq72EmXDevice).device_resets(), resets + 1);
    EXPECT_EQ(hw().mac.num_rar_entries, 128u);
    EXPECT_EQ(hw().bus.type, 4u);

    // A reset bit that never clears: -15.
    Model(kWq72EmXDevice).SetResetStuck(true);
    EXPECT_EQ(dulme_reset_hw(&hw()), DULME_ERR_RESET_TIMEOUT);
}

} // namespace
} // namespace zkt::test
