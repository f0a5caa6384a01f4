// The simulated gigabit virtual function: its 16 KiB register window with
// device control (the reset bit is a function-level reset the PF hears of),
// the link bits of the PF in its status register, the mailbox buffer and
// control register (served by the PF's SR-IOV part), queue registers as
// plain storage, and 32-bit statistics counters that wrap.
#ifndef ZKT_SIM_GBE_VF_H
#define ZKT_SIM_GBE_VF_H

#include "sim/core/device_model.h"

namespace zkt::sim {

class GbeSriov;

class GbeVfModel : public DeviceModel {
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

private:
    void InstallHooks();
    void Add(u32 offset, u32 amount);

    GbeSriov &sriov_;
    u32 index_;
    RegisterFile bar0_;
    u32 resets_ = 0;
};

} // namespace zkt::sim

#endif
