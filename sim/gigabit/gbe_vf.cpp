// The simulated gigabit virtual function's registers.
#include "sim/gigabit/gbe_vf.h"

#include "sim/gigabit/gbe_sriov.h"

namespace zkt::sim {

namespace {

constexpr u32 kControl = 0x0000;
constexpr u32 kStatus = 0x0008;
constexpr u32 kResetBit = 0x04000000u;
constexpr u32 kMailboxBuffer = 0x0800;
constexpr u32 kMailbox = 0x0C40;
// The PF's registers the VF's DMA engine sees.
constexpr u32 kPfReceiveControl = 0x0100;
constexpr u32 kPfTransmitControl = 0x0400;
constexpr u32 kPfVfReceiveEnable = 0x0C8C;
constexpr u32 kPfVfTransmitEnable = 0x0C90;
constexpr u32 kUnitEnable = 0x2;
constexpr u32 kStripCrc = 1u << 26;

} // namespace

GbeVfModel::GbeVfModel(GbeSriov &sriov, u32 index) : sriov_(sriov), index_(index), bar0_(GbeSriov::kVfWindowSize) {}

void GbeVfModel::Attach(const DeviceHost &host)
{
    DeviceModel::Attach(host);
    bar0_.SetClock(host.clock);
    InstallHooks();
    dma_.Attach(&bar0_, host.memory, nullptr, host.clock);
    dma_.SetRegisterView([this](u32 offset, u32 *value) { return PfView(offset, value); });
    dma_.SetTap(this);
    // The PF's loopbacks, MAC or PHY, bring the VF's frames back too.
    dma_.SetLoopbackProbe([this] { return sriov_.PfLooped(); });
    dma_.SetSwitch([this](const Frame &frame, u8 errors) { return sriov_.SwitchFrame(index_, frame, errors); });
}

bool GbeVfModel::PfView(u32 offset, u32 *value)
{
    if (offset == kPfReceiveControl || offset == kPfTransmitControl) {
        const u32 control = sriov_.PfRegister(offset);
        const u32 enables = sriov_.PfRegister(offset == kPfReceiveControl ? kPfVfReceiveEnable : kPfVfTransmitEnable);
        const bool on = (control & kUnitEnable) && (enables >> index_ & 1u);
        *value = (control & ~kUnitEnable) | (on ? kUnitEnable : 0);
        if (offset == kPfReceiveControl)
            *value |= kStripCrc; // the PF's driver strips the FCS of the VFs' frames
        return true;
    }
    if (offset < GbeSriov::kVfWindowSize)
        return false;
    *value = sriov_.PfRegister(offset); // filters, checksum and VLAN settings
    return true;
}

void GbeVfModel::Sent(const Frame &frame, bool)
{
    CountTransmitted(1, (u32)frame.size() + 4);
}

u32 GbeVfModel::Received(const Frame &frame, u32 queue)
{
    CountReceived(1, (u32)frame.size() + 4, !frame.empty() && (frame[0] & 1) ? 1 : 0);
    return queue;
}

void GbeVfModel::InstallHooks()
{
    bar0_.Define({.offset = kStatus, .write_mask = 0}, nullptr);
    for (u32 offset : {kReceivedPackets, kTransmittedPackets, kReceivedOctets, kTransmittedOctets, kMulticastReceived})
        bar0_.Define({.offset = offset, .write_mask = 0}, nullptr);
    bar0_.OnWrite(kControl, [this](u64, u32, u32 after) {
        if (!(after & kResetBit))
            return;
        // A function-level reset: the queues and control go back to their
        // reset values (the counters keep counting), and the PF hears of it.
        const u32 counters[] = {bar0_.Peek(kReceivedPackets), bar0_.Peek(kTransmittedPackets),
                                bar0_.Peek(kReceivedOctets), bar0_.Peek(kTransmittedOctets),
                                bar0_.Peek(kMulticastReceived)};
        bar0_.Reset();
        dma_.Reset();
        const u32 offsets[] = {kReceivedPackets, kTransmittedPackets, kReceivedOctets, kTransmittedOctets,
                               kMulticastReceived};
        for (int i = 0; i < 5; i++)
            bar0_.Poke(offsets[i], counters[i]);
        resets_++;
        sriov_.VfFunctionReset(index_);
    });
    bar0_.OnRead(kStatus, [this](u64, u32) { return sriov_.VfStatus(); });
    bar0_.OnRead(kMailbox, [this](u64, u32) { return sriov_.VfMailboxRead(index_); });
    bar0_.OnWrite(kMailbox, [this](u64, u32, u32 after) { sriov_.VfMailboxWrite(index_, after); });
    for (u32 i = 0; i < GbeSriov::kMailboxDwords; i++) {
        bar0_.OnRead(kMailboxBuffer + 4 * i, [this, i](u64, u32) { return sriov_.BufferRead(index_, i); });
        bar0_.OnWrite(kMailboxBuffer + 4 * i,
                      [this, i](u64, u32, u32 after) { sriov_.BufferWrite(index_, i, after); });
    }
}

u64 GbeVfModel::Read(int bar, u64 offset, unsigned width)
{
    if (bar != 0)
        return ~0ull;
    return bar0_.Read(offset, width);
}

void GbeVfModel::Write(int bar, u64 offset, unsigned width, u64 value)
{
    if (bar == 0)
        bar0_.Write(offset, width, value);
}

void GbeVfModel::Add(u32 offset, u32 amount)
{
    bar0_.Poke(offset, bar0_.Peek(offset) + amount); // 32 bits: wraps
}

void GbeVfModel::CountReceived(u32 packets, u32 octets, u32 multicast)
{
    Add(kReceivedPackets, packets);
    Add(kReceivedOctets, octets);
    Add(kMulticastReceived, multicast);
}

void GbeVfModel::CountTransmitted(u32 packets, u32 octets)
{
    Add(kTransmittedPackets, packets);
    Add(kTransmittedOctets, octets);
}

} // namespace zkt::sim
