// The simulated gigabit virtual function: its 16 KiB register window with
// device control (the reset bit is a function-level reset the PF hears of),
// the link bits of the PF in its status register, the mailbox buffer and
// control register (served by the PF's SR-IOV part), the transmit and
// receive rings of its queues run by a DMA engine of its own, and 32-bit
// statistics counters that wrap and count the VF's frames.
//
// The engine sees the PF's registers for what a VF has not: the transmit
// and receive enables (the PF's, and this VF's bit in the PF's VF transmit
// 0x0C90 and receive 0x0C8C enables), the PF's loopback bits, and the
// receive filters; the FCS is stripped. A frame sent to another VF's
// station address goes to that VF through the PF's switch; other frames go
// back to the VF in the PF's MAC or PHY loopback and nowhere otherwise.
#ifndef ZKT_SIM_GBE_VF_H
#define ZKT_SIM_GBE_VF_H

#include "sim/core/device_model.h"
#include "sim/gigabit/gbe_dma_rings.h"

namespace zkt::sim {

class GbeSriov;

class GbeVfModel : public DeviceModel, private FrameTap {
public:
    static constexpr u32 kReceivedPackets = 0x0F10;
    static constexpr u32 kTransmittedPackets = 0x0F14;
    static constexpr u32 kReceivedOctets = 0x0F18;
    static constexpr u32 kTransmittedOctets = 0x0F34;
    static constexpr u32 kMulticastReceived = 0x0F3C;

    GbeVfModel(GbeSriov &sriov, u32 index);

    std::string Kind() const override { return "gigabit-vf"; }
    void Attach(const DeviceHost &host) override;
    u64 Read(int bar, u64 offset, unsigned width) override;
    void Write(int bar, u64 offset, unsigned width, u64 value) override;

    u32 index() const { return index_; }
    RegisterFile &registers() { return bar0_; }
    // Traffic as the counters see it; they wrap at 2^32.
    void CountReceived(u32 packets, u32 octets, u32 multicast = 0);
    void CountTransmitted(u32 packets, u32 octets);
    void SetCounter(u32 offset, u32 value) { bar0_.Poke(offset, value); }
    u32 resets() const { return resets_; }
    GbeDmaEngine &dma() { return dma_; }

private:
    void InstallHooks();
    void Add(u32 offset, u32 amount);
    bool PfView(u32 offset, u32 *value);
    void Sent(const Frame &frame, bool stamp) override;
    u32 Received(const Frame &frame, u32 queue) override;

    GbeSriov &sriov_;
    u32 index_;
    RegisterFile bar0_;
    GbeDmaEngine dma_;
    u32 resets_ = 0;
};

} // namespace zkt::sim

#endif
