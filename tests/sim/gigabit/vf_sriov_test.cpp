// The simulated SR-IOV gigabit function at the register level: VFs that come
// and go with the capability's enable and count, their windows on the memory
// bus, the mailbox flags (ownership, read-to-clear bits, the PF's cause and
// reset-event registers), the PF driver's answers, and the wrapping counters.
#include <gtest/gtest.h>

#include <array>

#include "sim/gigabit/gbe_sriov.h"
#include "sim/gigabit/gbe_vf.h"
#include "sim/core/simulation.h"
#include "zel/adapters/module0/shared/tavo_regs.h"

namespace zkt::sim {
namespace {

constexpr u32 kCap = 0x160;
constexpr u64 kWindow = 0xD0000000ull;

class SimSriovTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        sim_ = InstallTopology(GigabitSriovTopology(), "sriov", &error);
        ASSERT_NE(sim_, nullptr) << error;
    }
    void TearDown() override { Uninstall(); }

    SimFunction &pf() { return *sim_->Function("01:00.0"); }
    GbeSriov &sriov() { return static_cast<GigabitSriovModel *>(pf().model())->sriov(); }
    void Enable(u32 count)
    {
        pf().ConfigWrite(kCap + 0x24, 4, (u32)kWindow);
        pf().ConfigWrite(kCap + 0x10, 2, count);
        pf().ConfigWrite(kCap + 0x08, 2, 0x19);
    }
    u32 VfRead(u32 vf, u32 offset) { return (u32)sim_->machine.ReadMemory(kWindow + 0x4000 * vf + offset, 4); }
    void VfWrite(u32 vf, u32 offset, u32 value) { sim_->machine.WriteMemory(kWindow + 0x4000 * vf + offset, 4, value); }
    u32 PfRead(u32 offset) { return static_cast<GigabitModel *>(pf().model())->registers().Read32(offset); }
    void PfWrite(u32 offset, u32 value) { static_cast<GigabitModel *>(pf().model())->registers().Write32(offset, value); }

    Simulation *sim_ = nullptr;
};

TEST_F(SimSriovTest, VfsComeAndGoWithTheEnableAndTheCount)
{
    EXPECT_EQ(pf().config().FindExtendedCapability(kExtCapSriov), kCap);
    pf().ConfigWrite(kCap + 0x10, 2, 3);
    EXPECT_EQ(sriov().vf_count(), 0u); // no enable yet
    Enable(3);
    ASSERT_EQ(sriov().vf_count(), 3u);
    // VF 2: device/function byte 0x80 / 8 + 2 x 2 = 20, device 20 function 0.
    EXPECT_NE(sim_->machine.Find(PciAddress{0, 1, 20, 0}), nullptr);
    // A VF's own IDs read all ones; its window answers on the bus.
    EXPECT_EQ(sriov().VfFunction(0)->ConfigRead(0, 4), 0xFFFFFFFFu);
    VfWrite(2, 0x2828, 0x02000000);
    EXPECT_EQ(sriov().Vf(2)->registers().Peek(0x2828), 0x02000000u);
    // More VFs than the capability offers are capped.
    pf().ConfigWrite(kCap + 0x08, 2, 0x18);
    pf().ConfigWrite(kCap + 0x10, 2, 12);
    pf().ConfigWrite(kCap + 0x08, 2, 0x19);
    EXPECT_EQ(sriov().vf_count(), 8u);
    pf().ConfigWrite(kCap + 0x08, 2, 0x18);
    EXPECT_EQ(sriov().vf_count(), 0u);
    EXPECT_EQ(sim_->machine.Find(PciAddress{0, 1, 16, 0}), nullptr);
    EXPECT_EQ(VfRead(0, 0x0008), 0xFFFFFFFFu); // nothing decodes the window now
}

TEST_F(SimSriovTest, MailboxFlagsOwnershipAndThePfsRegisters)
{
    Enable(2);
    sriov().SetPeer(false);
    // Ownership: the VF takes the buffer; the PF cannot while it holds it.
    VfWrite(1, 0x0C40, 0x4);
    EXPECT_EQ(VfRead(1, 0x0C40) & 0xC, 0x4u);
    PfWrite(0x0C04, 0x8);
    EXPECT_EQ(PfRead(0x0C04) & 0xC, 0x4u);
    // The buffer is one for both ends.
    VfWrite(1, 0x0804, 0xCAFE);
    EXPECT_EQ(PfRead(0x0800 + 64 + 4), 0xCAFEu);
    // REQ gives up the buffer and raises the PF's request bit; ACK the acknowledge bit.
    VfWrite(1, 0x0C40, 0x1);
    VfWrite(1, 0x0C40, 0x2);
    EXPECT_EQ(VfRead(1, 0x0C40) & 0x4, 0u);
    EXPECT_EQ(PfRead(0x0C80), 0x00020002u);
    PfWrite(0x0C80, 0x2); // write one to clear
    EXPECT_EQ(PfRead(0x0C80), 0x00020000u);
    // The PF's posted and acknowledge flags clear when the VF reads them.
    PfWrite(0x0C04, 0x3);
    EXPECT_EQ(VfRead(1, 0x0C40) & 0x30, 0x30u);
    EXPECT_EQ(VfRead(1, 0x0C40) & 0x30, 0u);
    EXPECT_EQ(VfRead(0, 0x0C40) & 0x30, 0u); // the other VF saw nothing
    // A VF's own reset is an event for the PF.
    VfWrite(0, 0x0000, 0x04000000);
    EXPECT_EQ(PfRead(0x0C88), 0x1u);
    PfWrite(0x0C88, 0x1);
    EXPECT_EQ(PfRead(0x0C88), 0u);
}

TEST_F(SimSriovTest, ThePfDriverAnswersAfterAShortTimeAndNacksAVfNotReset)
{
    Enable(1);
    VfWrite(0, 0x0800, 5); // largest packet, before any reset
    VfWrite(0, 0x0C40, 0x1);
    EXPECT_EQ(VfRead(0, 0x0C40) & 0x30, 0u); // not yet
    sim_->clock.Advance(GbeSriov::kPeerDelayNs);
    EXPECT_EQ(VfRead(0, 0x0C40) & 0x30, 0x30u);
    EXPECT_EQ(VfRead(0, 0x0800), 0x40000005u); // NACK, no clear-to-send
    VfWrite(0, 0x0800, 1);
    VfWrite(0, 0x0C40, 0x1);
    sim_->clock.Advance(GbeSriov::kPeerDelayNs);
    EXPECT_EQ(VfRead(0, 0x0800), 0x80000001u);
    const std::array<u8, 6> address = sriov().VfAddress(0);
    EXPECT_EQ(VfRead(0, 0x0804), (u32)address[0] | (u32)address[1] << 8 | (u32)address[2] << 16 |
                                     (u32)address[3] << 24);
    EXPECT_EQ(address[0] & 0x02, 0x02); // locally administered while the PF gave it none
    VfWrite(0, 0x0800, 5);
    VfWrite(0, 0x0C40, 0x1);
    sim_->clock.Advance(GbeSriov::kPeerDelayNs);
    EXPECT_EQ(VfRead(0, 0x0800), 0xA0000005u); // ACK with clear-to-send
}

TEST_F(SimSriovTest, CountersWrapAt32BitsAndSurviveAVfReset)
{
    Enable(1);
    GbeVfModel &vf = *sriov().Vf(0);
    vf.SetCounter(GbeVfModel::kReceivedPackets, 0xFFFFFFFEu);
    vf.CountReceived(3, 100, 1);
    EXPECT_EQ(VfRead(0, GbeVfModel::kReceivedPackets), 1u);
    EXPECT_EQ(VfRead(0, GbeVfModel::kReceivedPackets), 1u); // not cleared by reading
    VfWrite(0, GbeVfModel::kReceivedPackets, 0); // read-only
    VfWrite(0, 0x0000, 0x04000000);
    EXPECT_EQ(VfRead(0, GbeVfModel::kReceivedPackets), 1u);
    EXPECT_EQ(VfRead(0, GbeVfModel::kReceivedOctets), 100u);
    EXPECT_EQ(VfRead(0, GbeVfModel::kMulticastReceived), 1u);
}

} // namespace
} // namespace zkt::sim
