// The gigabit virtual-function adapter on the simulated host: opened from a
// scanned location with its parent PF opened beside it, reset and given its
// station address through the mailbox, its statistics extended across the
// 32-bit counters' wrap, register access limited to its window, and the
// mail calls to the PF.
#include "vf_test_support.h"

#include "../frame_echo_support.h"
#include "../zel_test_support.h"

#include <algorithm>
#include <array>
#include <functional>

#include "sim/core/heap_shortage.h"
#include "zel/adapters/module0/shared/tavo_regs.h"
#include "zel_link_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::test {
namespace {

class VfAdapterTest : public SriovTest {
protected:
    // Options whose top byte runs the hardware set-up at start, without
    // transmit and receive resources.
    static constexpr INIT_FLAGS kSetUp = 0x7F000000u;
    static constexpr u32 kStatisticsBytes = 672;

    std::array<u8, 6> Rar(u32 entry)
    {
        const u32 low = pf_regs().Peek(TAVO_RA + 8 * entry), high = pf_regs().Peek(TAVO_RA + 8 * entry + 4);
        return {(u8)low, (u8)(low >> 8), (u8)(low >> 16), (u8)(low >> 24), (u8)high, (u8)(high >> 8)};
    }
};

TEST_F(VfAdapterTest, EndToEndEnableScanOpenResetSetAddressAndCountAcrossAWrap)
{
    ADAPTER_HANDLE vf = OpenVf(1, kSetUp);
    ASSERT_NE(vf, nullptr);
    ADAPTER_STRUCTURE &structure = adapter(vf);
    EXPECT_EQ(structure.MacType, ZEL_MAC_TYPE_CODE(0, 63u));
    EXPECT_EQ(structure.VirtualFunction.IsVirtualFunction, 1);
    ASSERT_NE(structure.VirtualFunction.ParentHandle, nullptr);
    EXPECT_EQ(structure.VirtualFunction.ParentLocation.Bus, 1);
    EXPECT_EQ(hw(vf).mac.type, tavo_vfadapt);
    EXPECT_EQ(hw(vf).mbx.timeout, 0u); // posted operations are off until the reset

    // Start runs the hardware set-up: the reset handshake with the PF, then
    // the station address registered with it.
    ASSERT_EQ(ZelStartAdapter(vf), ZEL_SUCCESS);
    const std::vector<zkt::sim::GbeSriov::Received> seen = sriov().received();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].vf, 1u);
    EXPECT_EQ(seen[0].words[0], (u32)TAVO_VF_MSG_RESET);
    EXPECT_EQ(seen[1].words[0] & 0xFFFF, (u32)TAVO_VF_MSG_SET_MAC_ADDR);
    const std::array<u8, 6> assigned = Rar(1); // what the enable gave VF 1
    EXPECT_EQ(memcmp(hw(vf).mac.permanent_addr, assigned.data(), 6), 0);
    EXPECT_EQ(memcmp(hw(vf).mac.addr, assigned.data(), 6), 0); // the empty address was refused
    EXPECT_EQ(hw(vf).mbx.timeout, 2000u);
    EXPECT_EQ(hw(vf).family_data.vf.vf_number, 1u);
    EXPECT_EQ(sriov().Vf(1)->resets(), 1u);

    // A new station address goes to the PF's receive-address entry of VF 1.
    u8 address[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_EQ(tavo_rar_set(&hw(vf), address, 0), TAVO_OK);
    EXPECT_EQ(Rar(1), (std::array<u8, 6>{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_TRUE(pf_regs().Peek(TAVO_RA + 12) & (1u << 19));
    u8 read_back[6] = {};
    ASSERT_EQ(ZelReadAdapterMacAddress(vf, read_back), ZEL_SUCCESS);
    EXPECT_EQ(memcmp(read_back, address, 6), 0);
    // With the clear-to-send reply in the buffer the link check finds the link.
    hw(vf).mac.get_link_status = true;
    EXPECT_EQ(tavo_check_for_link(&hw(vf)), TAVO_OK);
    EXPECT_FALSE(hw(vf).mac.get_link_status);

    // Statistics: 32-bit counters extended to 64 bits across their wrap.
    zkt::sim::GbeVfModel &model = *sriov().Vf(1);
    model.SetCounter(zkt::sim::GbeVfModel::kReceivedPackets, 0xFFFFFFF0u);
    model.SetCounter(zkt::sim::GbeVfModel::kReceivedOctets, 0xFFFFFF00u);
    model.CountTransmitted(5, 300);
    u64 block[kStatisticsBytes / 8] = {};
    ASSERT_EQ(ZelGetAdapterStatistics(vf, block, sizeof(block)), ZEL_SUCCESS);
    EXPECT_EQ(block[KZQ6X_STAT_GOOD_PACKETS_RECEIVED], 0xFFFFFFF0ull);
    EXPECT_EQ(block[KZQ6X_STAT_GOOD_PACKETS_TRANSMITTED], 5u);
    model.CountReceived(0x20, 0x200, 7);
    ASSERT_EQ(ZelGetAdapterStatistics(vf, block, sizeof(block)), ZEL_SUCCESS);
    EXPECT_EQ(block[KZQ6X_STAT_GOOD_PACKETS_RECEIVED], 0x100000010ull);
    EXPECT_EQ(block[KZQ6X_STAT_GOOD_OCTETS_RECEIVED], 0x100000100ull);
    EXPECT_EQ(block[KZQ6X_STAT_GOOD_OCTETS_TRANSMITTED], 300u);
    EXPECT_EQ(block[KZQ6X_STAT_MULTICAST_RECEIVED], 7u);
    EXPECT_EQ(structure.VirtualFunction.ReceivedPacketsWraps, 1u);
    // A short buffer answers "not enough space" after the counters moved on.
    model.CountReceived(1, 64);
    u8 small[100] = {};
    EXPECT_EQ(ZelGetAdapterStatistics(vf, small, sizeof(small)), ZEL_NOT_ENOUGH_SPACE);
    ASSERT_EQ(ZelGetAdapterStatistics(vf, block, sizeof(block)), ZEL_SUCCESS);
    EXPECT_EQ(block[KZQ6X_STAT_GOOD_PACKETS_RECEIVED], 0x100000011ull);

    // A second start is a no-op; the release closes the parent too.
    EXPECT_EQ(ZelStartAdapter(vf), ZEL_SUCCESS);
    EXPECT_EQ(sriov().Vf(1)->resets(), 1u);
}

TEST_F(VfAdapterTest, RegistersOnlyInsideTheVfWindow)
{
    ADAPTER_HANDLE vf = OpenVf(0);
    ASSERT_NE(vf, nullptr);
    u32 value = 0;
    EXPECT_EQ(ZelWriteMacRegister32(vf, 0x5AD0, 1), KZQ6X_INVALID_REGISTER);
    EXPECT_EQ(ZelReadMacRegister32(vf, 0x4000, &value), KZQ6X_INVALID_REGISTER);
    // An offset the VF does not know is still accessed.
    EXPECT_EQ(ZelWriteMacRegister32(vf, 0x1000, 0xA5A5), ZEL_SUCCESS);
    EXPECT_EQ(sriov().Vf(0)->registers().Peek(0x1000), 0xA5A5u);
    EXPECT_EQ(ZelReadMacRegister32(vf, TAVO_STATUS, &value), ZEL_SUCCESS);
    EXPECT_TRUE(value & TAVO_STATUS_LU); // the PF's link
}

TEST_F(VfAdapterTest, UnitsLinkAndFixedAnswers)
{
    ADAPTER_HANDLE vf = OpenVf(2);
    ASSERT_NE(vf, nullptr);
    EXPECT_EQ(ZelSetTransmitUnit(vf, 1), ZEL_SUCCESS);
    EXPECT_EQ(ZelSetReceiveUnit(vf, 1), ZEL_SUCCESS);
    EXPECT_EQ(pf_regs().Peek(TAVO_PF_VF_TX_ENABLE), 1u << 2);
    EXPECT_EQ(pf_regs().Peek(TAVO_PF_VF_RX_ENABLE), 1u << 2);
    EXPECT_EQ(pf_regs().Peek(0x0100) & 0x801Au, 0x801Au);
    EXPECT_TRUE(ZelIsQueueEnabled(vf, 0, 1));
    EXPECT_TRUE(ZelIsQueueEnabled(vf, 0, 0));
    EXPECT_FALSE(ZelIsQueueEnabled(vf, 2, 1)); // past the VF's two queues
    EXPECT_EQ(ZelSetTransmitUnit(vf, 0), ZEL_SUCCESS);
    EXPECT_FALSE(ZelIsQueueEnabled(vf, 0, 1));

    LINK_STATE vf_state = {}, pf_state = {};
    EXPECT_EQ(ZelGetLinkState(vf, &vf_state), ZelGetLinkState(pf_, &pf_state));
    EXPECT_EQ(memcmp(&vf_state, &pf_state, sizeof(vf_state)), 0);
    EXPECT_EQ(ZelGetMediaType(vf), ZelGetMediaType(pf_));
    u32 max_packet = 0;
    EXPECT_EQ(ZelGetMaxPacketSize(vf, &max_packet), ZEL_SUCCESS);
    EXPECT_EQ(max_packet, std::min(ZelGetMaximumContiguousAllocationSize(), 9216u));
    EXPECT_EQ(ZelGetMsixMemorySize(vf), 0x4000u);
    EXPECT_EQ(ZelGetAdapterMsiXInterruptMask(vf), 7u);
    u32 mask = 0, offset = 0, capability = 0;
    u64 table = 0;
    u8 present = 0;
    EXPECT_EQ(ZelGetMsiXCapabilities(vf, &mask, &table, &offset, &capability, &present), ZEL_NOT_IMPLEMENTED);

    // The link-change memory is one for all VF adapters.
    ADAPTER_HANDLE other = OpenVf(3);
    ASSERT_NE(other, nullptr);
    ZelHasLinkChanged(vf); // settle on "up"
    pf_model().phy().SetLink(false);
    EXPECT_TRUE(ZelHasLinkChanged(other));
    EXPECT_FALSE(ZelHasLinkChanged(vf));
}

// A VF opened with transmit and receive (bit 31) gets its rings laid at the
// start and sends a frame that the PF's MAC loopback brings back to it.
TEST_F(VfAdapterTest, TransmitAndReceiveThroughAVfStartedWithRings)
{
    ADAPTER_HANDLE vf = OpenVf(1, 0xFF000000u);
    ASSERT_NE(vf, nullptr);
    ASSERT_EQ(ZelStartAdapter(vf), ZEL_SUCCESS);
    zkt::sim::RegisterFile &regs = sriov().Vf(1)->registers();
    EXPECT_NE(regs.Peek(0x2800), 0u) << "receive ring base";
    EXPECT_NE(regs.Peek(0x2808), 0u) << "receive ring length";
    EXPECT_NE(regs.Peek(0x3800), 0u) << "transmit ring base";
    EXPECT_NE(regs.Peek(0x3808), 0u) << "transmit ring length";
    // The receive defaults are the VF's: advanced descriptors, the buffer
    // size in KiB, drop without a descriptor; queue 1 gets them when chosen.
    const u32 kib = std::min(ZelGetMaximumContiguousAllocationSize(), 16384u) / 1024;
    EXPECT_EQ(regs.Peek(0x280C), 0x82000000u | kib);
    ASSERT_EQ(ZelSetCurrentRxQueue(vf, 1), ZEL_SUCCESS);
    EXPECT_NE(regs.Peek(0x2900), 0u) << "queue 1's ring";
    EXPECT_EQ(regs.Peek(0x290C), 0x82000000u | kib);
    ASSERT_EQ(ZelSetCurrentRxQueue(vf, 0), ZEL_SUCCESS);

    ASSERT_EQ(ZelSetReceiveUnit(vf, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetTransmitUnit(vf, 1), ZEL_SUCCESS);
    pf_regs().Poke(0x0100, pf_regs().Peek(0x0100) | 0x40u); // the PF's MAC loopback
    const u32 control = regs.Peek(0);
    EXPECT_TRUE(FrameComesBack(vf, PatternFrame(100, 3)));
    EXPECT_EQ(regs.Peek(0), control) << "the device control register is not a tail";
    EXPECT_EQ(sriov().Vf(1)->registers().Peek(zkt::sim::GbeVfModel::kTransmittedPackets), 1u);
}

TEST_F(VfAdapterTest, OpenFailsWithTheParentsStatusWhenThePfCannotBeFound)
{
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 2, 1), ZEL_SUCCESS);
    std::vector<DEVICE_LOCATION> locations = Scan();
    ASSERT_EQ(locations.size(), 2u);
    ZEL_DEVICE device = {};
    ASSERT_EQ(ZelGetDeviceInformation(locations[0], &device), ZEL_SUCCESS);
    // The record is good, the parent bytes name a function that is not there.
    DEVICE_LOCATION orphan = locations[0];
    orphan.ParentLocation[1] = ZEL_LOCATION_DEVICE_FUNCTION(5, 0);
    device.Location = orphan;
    ADAPTER_HANDLE vf = nullptr;
    EXPECT_EQ(ZelInitializeAdapter(orphan, &device, &vf, 0), ZEL_PCI_NOT_VALID_SLOT);
    EXPECT_EQ(vf, nullptr);
}

TEST_F(VfAdapterTest, MailGoesToThePfAndItsReplyComesBack)
{
    ADAPTER_HANDLE vf = OpenVf(0, kSetUp);
    ASSERT_NE(vf, nullptr);
    ASSERT_EQ(ZelStartAdapter(vf), ZEL_SUCCESS);
    struct {
        u16 unused;
        u16 size;
        u32 words[16];
    } mail = {0, 2, {TAVO_VF_MSG_SET_LPE, 9000}};
    EXPECT_EQ(ZelSendVirtualMail(vf, &mail), ZEL_SUCCESS);
    EXPECT_EQ(sriov().received().back().words[1], 9000u);
    mail.size = 1;
    mail.words[0] = 0;
    EXPECT_EQ(ZelReceiveVirtualMail(vf, &mail), ZEL_SUCCESS);
    EXPECT_EQ(mail.words[0], TAVO_VF_MSG_ACK | TAVO_VF_MSG_CTS | TAVO_VF_MSG_SET_LPE);
    // Nobody answering: both directions time out.
    sriov().SetPeer(false);
    EXPECT_EQ(ZelSendVirtualMail(vf, &mail), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(ZelReceiveVirtualMail(vf, &mail), ZEL_TIMEOUT_ERROR);
}

// A VF open whose register window cannot be mapped or whose private block or
// queue records get no memory fails with that status and hands out no
// handle; a start whose rings get no memory fails and leaves the VF stopped.
// After each failure the next open or start works.
TEST_F(VfAdapterTest, OpenAndStartFailWhenMappingOrMemoryIsRefused)
{
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 2, 1), ZEL_SUCCESS);
    const std::vector<DEVICE_LOCATION> locations = Scan();
    ASSERT_EQ(locations.size(), 2u);
    zkt::sim::Faults &faults = sriov().Vf(0)->injected_faults();
    const size_t blocks = sim().memory.BlockCount();
    const struct {
        const char *name;
        u32 heap_size; // 0: the register window's mapping is refused instead
        STATUS_CODE status;
    } opens[] = {
        {"register window", 0, ZEL_ADAPTER_INIT_FAILED},
        {"private block", (u32)sizeof(KZQ6X_PRIVATE), ZEL_RESOURCE_ALLOCATION_FAILED},
        {"queue records", KZQ6X_VF_QUEUES * (u32)sizeof(TX_QUEUE_CONTROL), ZEL_RESOURCE_ALLOCATION_FAILED},
    };
    for (const auto &c : opens) {
        SCOPED_TRACE(c.name);
        ADAPTER_HANDLE vf = nullptr;
        if (c.heap_size == 0) {
            faults.RefuseMappings(1, 0);
            EXPECT_EQ(ZelInitializeAdapter(locations[0], nullptr, &vf, 0), c.status);
            faults.Clear();
        } else {
            zkt::sim::HeapShortage shortage(c.heap_size);
            EXPECT_EQ(ZelInitializeAdapter(locations[0], nullptr, &vf, 0), c.status);
            EXPECT_GE(shortage.refused(), 1u);
        }
        EXPECT_EQ(vf, nullptr) << "no handle for a failed open";
        ASSERT_EQ(ZelInitializeAdapter(locations[0], nullptr, &vf, 0), ZEL_SUCCESS);
        EXPECT_EQ(ZelReleaseAdapter(vf), ZEL_SUCCESS);
    }

    ADAPTER_HANDLE vf = nullptr;
    ASSERT_EQ(ZelInitializeAdapter(locations[0], nullptr, &vf, 0xFF000000u), ZEL_SUCCESS);
    vfs_.push_back(vf);
    const size_t opened = sim().memory.BlockCount();
    ASSERT_EQ(ZelStartAdapter(vf), ZEL_SUCCESS);
    const u32 started = (u32)(sim().memory.BlockCount() - opened);
    ASSERT_EQ(ZelStopAdapter(vf), ZEL_SUCCESS);
    ASSERT_GE(started, 2u);
    ASSERT_EQ(ZelReleaseAdapter(vf), ZEL_SUCCESS);
    vfs_.clear();
    for (u32 spared : {0u, started - 1}) {
        SCOPED_TRACE(testing::Message() << "ring blocks let through: " << spared);
        ASSERT_EQ(ZelInitializeAdapter(locations[0], nullptr, &vf, 0xFF000000u), ZEL_SUCCESS);
        faults.RefuseAllocations(1, spared);
        EXPECT_NE(ZelStartAdapter(vf), ZEL_SUCCESS);
        EXPECT_EQ(zel::module0::Stopped(&adapter(vf)), 1) << "not started";
        faults.Clear();
        EXPECT_EQ(ZelStartAdapter(vf), ZEL_SUCCESS);
        EXPECT_EQ(ZelReleaseAdapter(vf), ZEL_SUCCESS);
        EXPECT_EQ(sim().memory.BlockCount(), blocks) << "every block given back";
    }
}

// Switching a VF's units on sets its bit in the PF's VF enables and the PF's
// transmit or receive control bits over the values read. A PF register that
// cannot be read keeps its bits (the PF's own transmit and receive settings)
// and the unit answers the failed read.
TEST_F(VfAdapterTest, AUnitLeavesAPfRegisterItCannotRead)
{
    ADAPTER_HANDLE vf = OpenVf(2);
    ASSERT_NE(vf, nullptr);
    struct Case {
        u32 reg;
        u8 transmit;
    };
    const Case cases[] = {{TAVO_PF_VF_TX_ENABLE, 1}, {0x0400, 1}, {TAVO_PF_VF_RX_ENABLE, 0}, {0x0100, 0}};
    constexpr u32 kBefore = 0x00400008u;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "register 0x" << std::hex << c.reg);
        pf_regs().Poke(c.reg, kBefore);
        const STATUS_CODE failed = ArmFailedRegisterRead(pf_model().injected_faults(), pf_, c.reg);
        ASSERT_NE(failed, ZEL_SUCCESS);
        EXPECT_EQ(c.transmit ? ZelSetTransmitUnit(vf, 1) : ZelSetReceiveUnit(vf, 1), failed);
        pf_model().injected_faults().Clear();
        EXPECT_EQ(pf_regs().Peek(c.reg), kBefore);
    }
}

// A VF's units switch the enable bit of its own queue controls over the
// values read, and its receive defaults set a queue's buffer and descriptor
// bits over the value read. A control that cannot be read keeps its bits
// (ring settings and thresholds) and the unit answers the failed read.
TEST_F(VfAdapterTest, AUnitLeavesAQueueControlItCannotRead)
{
    ADAPTER_HANDLE vf = OpenVf(2);
    ASSERT_NE(vf, nullptr);
    zkt::sim::GbeVfModel &model = *sriov().Vf(2);
    // Thresholds set and the buffer size clear; the enable bit as a switch
    // would change it.
    constexpr u32 kOff = 0x00010A20u, kOn = kOff | (1u << 25);
    struct Case {
        const char *what;
        u32 reg;
        u32 before;
        std::function<STATUS_CODE(ADAPTER_HANDLE)> call;
        bool answers; // the routine answers the failed read
    };
    const Case cases[] = {
        {"transmit on", 0x3828, kOff, [](ADAPTER_HANDLE h) { return ZelSetTransmitUnit(h, 1); }, true},
        {"transmit off", 0x3828, kOn, [](ADAPTER_HANDLE h) { return ZelSetTransmitUnit(h, 0); }, true},
        {"transmit off, second queue", 0x3928, kOn, [](ADAPTER_HANDLE h) { return ZelSetTransmitUnit(h, 0); },
         true},
        {"receive on", 0x2828, kOff, [](ADAPTER_HANDLE h) { return ZelSetReceiveUnit(h, 1); }, true},
        {"receive off", 0x2828, kOn, [](ADAPTER_HANDLE h) { return ZelSetReceiveUnit(h, 0); }, true},
        {"receive defaults", 0x280C, kOff,
         [](ADAPTER_HANDLE h) {
             _ZelKzq6xVirtSetupRxDefaultsOnQueue(_ZelHandleToStructurePtr(h), 0);
             return STATUS_CODE{ZEL_SUCCESS};
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        model.registers().Poke(c.reg, c.before);
        const STATUS_CODE failed = ArmFailedRegisterRead(model.injected_faults(), vf, c.reg);
        ASSERT_NE(failed, ZEL_SUCCESS);
        const STATUS_CODE status = c.call(vf);
        model.injected_faults().Clear();
        if (c.answers) {
            EXPECT_EQ(status, failed);
        }
        EXPECT_EQ(model.registers().Peek(c.reg), c.before);
    }
}

} // namespace
} // namespace zkt::test
