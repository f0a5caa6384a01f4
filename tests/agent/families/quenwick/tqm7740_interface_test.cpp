// The Halvik PHY interface's register layer and mailbox against the
// simulated copper board: the MDIO frames it composes, time-outs, the
// access-layer path, the current adapter, and the mailbox's three command
// classes with its busy, error and time-out answers.
#include <gtest/gtest.h>

#include "quenwick_family_support.h"
#include "tqm7740_registers.h"

namespace tqm7740_interface_test {

using Sent = zkt::sim::BrenmoorMdio::SentFrame;

class Tqm7740Interface : public zkt::test::QuenwickFamilyTest {
protected:
    zkt::sim::BrenmoorMdio &mdio() { return model().mdio(); }
    // The MDIO writes the PHY took since the last call, as (MMD, register, value).
    std::vector<std::tuple<u8, u16, u16>> Written()
    {
        std::vector<std::tuple<u8, u16, u16>> out;
        for (const auto &w : mdio().written())
            out.emplace_back(w.device, w.reg, w.value);
        return out;
    }
};

TEST_F(Tqm7740Interface, FramesCarryInterfacePhyAddressMmdAndRegister)
{
    struct Case {
        const char *name;
        u32 interface, phy;
        bool write;
        u16 mmd, reg, value;
        std::vector<Sent> frames;
    };
    const Case cases[] = {
        {"read 1.0000 on interface 1 at PHY 5", 1, 5, false, 1, 0x0000, 0,
         {{1, 0xC0000000u | 1u << 16 | 5u << 21, 0}, {1, 0xCC000000u | 1u << 16 | 5u << 21, 0}}},
        {"write 0x1234 to 7.FFE0 on interface 0 at PHY 0", 0, 0, true, 7, 0xFFE0, 0x1234,
         {{0, 0xC0000000u | 7u << 16 | 0xFFE0, 0}, {0, 0xC4000000u | 7u << 16, 0x1234}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The firmware's capability names the MDIO port; the PHY sits on it.
        const std::string port = std::to_string(c.interface);
        Open(true, {"capability func:99:1:2:" + port, "mdio-interface " + port, "phy-address " + std::to_string(c.phy)});
        mdio().ClearFrameLog();
        if (c.write) {
            EXPECT_EQ(adapter_->WritePhy(c.mmd, c.reg, c.value), 0u);
            EXPECT_EQ(phy().Peek(c.mmd, c.reg), c.value);
        } else {
            u16 value = 0;
            EXPECT_EQ(adapter_->ReadPhy(c.mmd, c.reg, &value), 0u);
            EXPECT_EQ(value, zkt::sim::HalvikPhy::kIdle) << "bits 31..16 of the data register";
        }
        std::vector<Sent> frames = mdio().frame_log();
        if (!c.write) // the data register's value at a read frame is not the caller's
            for (Sent &frame : frames)
                frame.data = 0;
        EXPECT_EQ(frames, c.frames);
        TearDown();
        installed_ = false;
    }
}

TEST_F(Tqm7740Interface, AStuckBusyBitTimesOutAfterAThousandReads)
{
    Open();
    mdio().SetNeverReady(true);
    mdio().ClearFrameLog();
    const u64 before = Now();
    EXPECT_EQ(TQM7740::ReadReg16(0, 1, 2), 0u);
    // A thousand reads with 10 us waits between them; nothing after the address frame.
    EXPECT_GE(Now() - before, 1000 * 10000ull);
    EXPECT_EQ(mdio().frame_log().size(), 1u);
    u16 value = 0xBEEF;
    EXPECT_EQ(adapter_->ReadPhy(1, 2, &value), Adapter_Quenwick::kPhyTimedOut) << "not a good 0";
    EXPECT_EQ(value, 0u);
    mdio().ClearFrameLog();
    EXPECT_EQ(adapter_->WritePhy(7, 0x20, 1), Adapter_Quenwick::kPhyTimedOut);
    EXPECT_EQ(mdio().frame_log().size(), 1u) << "the write ends at the address frame";
}

TEST_F(Tqm7740Interface, AdminQueueAccessSendsNoFrameOfItsOwn)
{
    Open();
    phy().Poke(7, 0x0020, 0x1001);
    adapter_->adminqAccess = true;
    mdio().ClearFrameLog();
    u16 value = 0;
    EXPECT_EQ(adapter_->ReadPhy(7, 0x0020, &value), 0u);
    EXPECT_EQ(value, 0x1001);
    EXPECT_EQ(adapter_->WritePhy(7, 0x0020, 0x0081), 0u);
    EXPECT_EQ(phy().Peek(7, 0x0020), 0x0081);
    for (const Sent &frame : mdio().frame_log()) // the access layer's own frames carry no hand-made address
        EXPECT_NE(frame.command & 0xFFFF, 0x0020u) << std::hex << frame.command;
}

TEST_F(Tqm7740Interface, NoCurrentAdapterReadsZeroAndWritesNothing)
{
    Open();
    phy().Poke(7, 0x0020, 0x1001);
    TQM7740::SetCurrentAdapterQNWK(nullptr);
    mdio().ClearFrameLog();
    EXPECT_EQ(TQM7740::ReadReg16(0, 7, 0x0020), 0u);
    TQM7740::WriteReg16(0, 7, 0x0020, 5);
    EXPECT_EQ(TQM7740::cmdHandler(0, 0x8031, nullptr, nullptr, nullptr, nullptr, nullptr), TQM7740::kMailboxTimeout);
    EXPECT_TRUE(mdio().frame_log().empty());
    // A deleted adapter does not stay current.
    TQM7740::SetCurrentAdapterQNWK(adapter_);
    Run("DEL 2");
    EXPECT_EQ(TQM7740::GetCurrentAdapterQNWK(), nullptr);
}

TEST_F(Tqm7740Interface, BitFieldWriteKeepsTheRest)
{
    Open();
    phy().Poke(7, 0xFFE9, 0xF0F0);
    TQM7740::WriteRegBits16(0, 7, 0xFFE9, 0x0300, 8, 3);
    EXPECT_EQ(phy().Peek(7, 0xFFE9), 0xF3F0);
    EXPECT_EQ(TQM7740::ReadRegBits16(0, 7, 0xFFE9, 0x0300, 8), 3u);
    // A register whose data word did not come back (the data registers of
    // all four MDIO interfaces refuse the read) keeps every bit: no field is
    // written over the 0 the failed read gives.
    phy().Poke(7, 0xFFE9, 0xF0F0);
    model().injected_faults().FailRegisters(0, 0x8819C, 0x881AB, zkt::sim::Faults::Access::Read);
    TQM7740::WriteRegBits16(0, 7, 0xFFE9, 0x0300, 8, 3);
    EXPECT_EQ(phy().Peek(7, 0xFFE9), 0xF0F0);
}

TEST_F(Tqm7740Interface, MailboxClassesMoveTheirArguments)
{
    Open();
    auto &box = mailbox();
    box.busy_reads = 3;
    // A set with every argument null writes only the command.
    mdio().ClearFrameLog();
    const auto before = mdio().written().size();
    EXPECT_EQ(TQM7740::cmdHandler(0, 0x8011, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
    ASSERT_EQ(mdio().written().size(), before + 1);
    EXPECT_EQ(mdio().written().back().reg, 0x4005);
    EXPECT_EQ(box.state.sub_lf_rf, 1u);

    // A set writes its arguments first.
    u16 a = 7, b = 9;
    EXPECT_EQ(TQM7740::cmdHandler(0, 0x801C, &a, &b, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(box.state.jumbo, (std::array<u16, 2>{7, 9}));
    // A get reads them back.
    u16 x = 0, y = 0;
    EXPECT_EQ(TQM7740::cmdHandler(0, 0x801D, &x, &y, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(x, 7u);
    EXPECT_EQ(y, 9u);
    // A mixed command writes the first and reads the others.
    box.state.eee_rx_duration = 0x00050006;
    u16 w[5] = {1, 0, 0, 0, 0};
    EXPECT_EQ(TQM7740::cmdHandler(0, 0x801B, &w[0], &w[1], &w[2], &w[3], &w[4]), 0u);
    EXPECT_EQ(box.log().back().args[0], 1u);
    EXPECT_EQ(w[3], 6u);
    EXPECT_EQ(w[4], 5u);
}

TEST_F(Tqm7740Interface, MailboxErrorsAndTimeOuts)
{
    Open();
    auto &box = mailbox();
    // A get the firmware answers 8: 3, and the arguments are still read.
    box.FailCode(0x8031);
    phy().Poke(30, 0x4038, 77);
    u16 value = 0;
    EXPECT_EQ(TQM7740::cmdHandler(0, 0x8031, &value, nullptr, nullptr, nullptr, nullptr), TQM7740::kFirmwareError);
    EXPECT_EQ(value, 77u);
    // A code of no class is not sent; it answers what the status shows.
    const auto logged = box.log().size();
    const auto written = mdio().written().size();
    EXPECT_EQ(TQM7740::cmdHandler(0, 0x9999, &value, nullptr, nullptr, nullptr, nullptr), TQM7740::kFirmwareError);
    EXPECT_EQ(TQM7740::cmdHandler(0, 0x8011, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(TQM7740::cmdHandler(0, 0x9999, &value, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(box.log().size(), logged + 1);
    EXPECT_EQ(mdio().written().size(), written + 1);

    // A mailbox that stays busy: 2 after more than two whole seconds of
    // virtual time, with pauses between the status reads.
    box.SetNeverReady(true);
    const u64 before = Now();
    EXPECT_EQ(TQM7740::cmdHandler(0, 0x8031, &value, nullptr, nullptr, nullptr, nullptr), TQM7740::kMailboxTimeout);
    EXPECT_GT(Now() - before, 2000000000ull);
    EXPECT_LE(Now() - before, 3100000000ull);
}

} // namespace tqm7740_interface_test
