// The gigabit receive, VLAN filter and offload switches and the transmit and
// receive defaults over control registers the module cannot read.
#include <functional>

#include "kzq6x_test_support.h"
#include "zel/adapters/module0/kzq6x_queue.h"

namespace zkt::test {
namespace {

using namespace zel::module0;

using GbeRxFilters = GbeAdapterTest;

constexpr u32 kCtrl = 0x0000;
constexpr u32 kRctl = 0x0100;
constexpr u32 kTctl = 0x0400;
constexpr u32 kRxcsum = 0x5000;
constexpr u32 kRxTail = 0x2818;
constexpr u32 kMrqc = 0x5818;
constexpr u32 kFirstAddressHigh = 0x5404;

// The switches change a few bits of device, receive, transmit or checksum
// control over the value read. A register that cannot be read must keep its other bits (the
// link settings of device control, the buffer sizes and filters of receive
// control) instead of being written as the switched bits over 0. The same
// holds for the receive tail the receive unit writes back as read and for
// the queue mode and addresses the address classification sets. The
// switches answer only for their handle, so a failed read still answers 0.
TEST_F(GbeRxFilters, ASwitchLeavesAControlRegisterItCannotRead)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    struct Case {
        const char *what;
        u32 reg;
        std::function<STATUS_CODE(ADAPTER_HANDLE)> call;
    };
    const Case cases[] = {
        {"promiscuous mode", kRctl, [](ADAPTER_HANDLE h) { return _ZelKzq6xSetPromiscuousMode(h, 7); }},
        {"promiscuous mode off", kRctl, [](ADAPTER_HANDLE h) { return _ZelKzq6xSetPromiscuousMode(h, 0); }},
        {"VLAN filtering on, device control", kCtrl,
         [](ADAPTER_HANDLE h) { return _ZelKzq6xSetupVlanFiltering(h, 1); }},
        {"VLAN filtering off, device control", kCtrl,
         [](ADAPTER_HANDLE h) { return _ZelKzq6xSetupVlanFiltering(h, 0); }},
        {"VLAN filtering on, receive control", kRctl,
         [](ADAPTER_HANDLE h) { return _ZelKzq6xSetupVlanFiltering(h, 1); }},
        {"receive unit on", kRctl, [](ADAPTER_HANDLE h) { return _ZelKzq6xSetReceiveUnit(h, 1); }},
        {"receive unit off", kRctl, [](ADAPTER_HANDLE h) { return _ZelKzq6xSetReceiveUnit(h, 0); }},
        {"store bad packets", kRctl, [](ADAPTER_HANDLE h) { return _ZelKzq6xSetStoreBadPacket(h, 1); }},
        {"IPv4 receive checksum on", kRxcsum,
         [](ADAPTER_HANDLE h) { return _ZelKzq6xEnableIpVer4RxChecksumOffloadMode(h); }},
        {"TCP/UDP receive checksum off", kRxcsum,
         [](ADAPTER_HANDLE h) { return _ZelKzq6xDisableTcpUdpRxChecksumOffloadMode(h); }},
        {"segmentation offload", kTctl, [](ADAPTER_HANDLE h) { return _ZelKzq6xEnableTsoOffloadMode(h); }},
        {"receive unit on, receive tail", kRxTail,
         [](ADAPTER_HANDLE h) { return _ZelKzq6xSetReceiveUnit(h, 1); }},
        {"address classification on, queue mode", kMrqc,
         [](ADAPTER_HANDLE h) { return _ZelKzq6xSetHwMacAddressPacketClassification(h, 1); }},
        {"address classification off, queue mode", kMrqc,
         [](ADAPTER_HANDLE h) { return _ZelKzq6xSetHwMacAddressPacketClassification(h, 0); }},
        {"address classification on, first address", kFirstAddressHigh,
         [](ADAPTER_HANDLE h) { return _ZelKzq6xSetHwMacAddressPacketClassification(h, 1); }},
    };
    // Bits no switch touches, with every switched bit the opposite of what
    // a write over 0 would leave.
    constexpr u32 kBefore = 0x00440808u;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        regs().Poke(c.reg, kBefore);
        model().injected_faults().FailRegisters(0, c.reg, c.reg + 3, zkt::sim::Faults::Access::Read, 1);
        EXPECT_EQ(c.call(handle_), ZEL_SUCCESS);
        model().injected_faults().Clear();
        EXPECT_EQ(regs().Peek(c.reg), kBefore);
    }
}

// The transmit and receive defaults set their bits over the control
// registers as read (transmit and receive control, the pool's offload
// register, the queue's split control). One that cannot be read is not
// written with the defaults over 0, which would switch off its unit and drop
// the buffer and filter settings it holds.
TEST_F(GbeRxFilters, DefaultsLeaveAControlRegisterTheyCannotRead)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    struct Case {
        const char *what;
        u32 code;
        u32 reg;
        u32 skip; // reads of the register before the read that fails
        bool transmit;
    };
    const Case cases[] = {
        {"transmit control", 61, kTctl, 0, true},
        {"receive control", 61, kRctl, 0, false},
        {"receive control, second read", 30, kRctl, 1, false},
        {"pool offload", 62, 0x5AD0, 0, false},
        {"split receive control", 61, RxBlock(0) + 0x0C, 0, false},
    };
    constexpr u32 kBefore = 0x00440808u;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AsCode as(adapter(), c.code);
        regs().Poke(c.reg, kBefore);
        model().injected_faults().FailRegisters(0, c.reg, c.reg + 3, zkt::sim::Faults::Access::Read, 1, c.skip);
        if (c.transmit)
            EXPECT_EQ(_ZelKzq6xSetupTxDefaults(handle_), ZEL_SUCCESS);
        else
            _ZelKzq6xSetupRxDefaultsOnQueue(handle_, 0);
        model().injected_faults().Clear();
        // After a first write that went through, only its own bits differ.
        if (c.skip)
            EXPECT_EQ(regs().Peek(c.reg) & kBefore, kBefore);
        else
            EXPECT_EQ(regs().Peek(c.reg), kBefore);
    }
}

} // namespace
} // namespace zkt::test
