// SR-IOV on the simulated ZV59 and WQ70: the capability, the VFs on the bus,
// the VF configuration window, VF resets and counters, and the PF peer.
#include "sim/dulme/dulme_sriov.h"

#include <string.h>

#include "sim/core/config_space.h"
#include "sim/core/machine.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Offsets in the capability.
constexpr u32 kControl = 0x08, kTotal = 0x0E, kNumVfs = 0x10, kOffsets = 0x14, kVfDevice = 0x1A, kEnd = 0x40;
constexpr u32 kVfEnable = 0x1, kVfMemoryEnable = 0x8;
constexpr u32 kWindowAddress = 0x11088, kWindowData = 0x1108C, kWindowEnable = 0x80000000u;
constexpr u32 kVfControlBase = 0x0300, kFunctionReset = 1u << 26;
constexpr u32 kPfMessage = 0x10, kPfAck = 0x20, kBuffer = 0x13000, kPfControl = 0x4B00, kPfLock = 8;
constexpr u32 kAck = 0x80000000u, kNack = 0x40000000u, kClearToSend = 0x20000000u;
enum : u32 { kReset = 1, kSetMac = 2, kMulticast = 3, kVlan = 4, kUnicast = 6 };

} // namespace

void DulmeSriov::Install(const DeviceHost &host, RegisterFile *registers, DulmeMailbox *mailbox, u16 vf_device)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    host_ = host;
    registers_ = registers;
    mailbox_ = mailbox;
    if (host.function) {
        ConfigSpace &config = host.function->config();
        // The PCI Express capability at 0xA0, whose words the model answers,
        // ends the list when the topology has none: the extended space
        // belongs to PCI Express functions.
        if (!config.FindCapability(0x10) && !config.Get(0xA0, 4)) {
            u32 at = config.Get(0x34, 1) & 0xFC;
            for (int step = 0; at >= 0x40 && config.Get(at + 1, 1) && step < 48; step++)
                at = config.Get(at + 1, 1) & 0xFC;
            if (at >= 0x40) {
                config.Set(at + 1, 1, 0xA0);
                config.Set(0xA0, 4, 0x00020010u); // version 2, endpoint, last
            }
        }
        // An empty extended capability at 0x100 leads to the SR-IOV one.
        if (!config.Get(0x100, 4))
            config.Set(0x100, 4, (u32)kCapability << 20);
        config.Set(kCapability, 4, 0x00010010u); // SR-IOV, version 1, last
        config.Set(kCapability + 0x04, 4, 0x2);
        config.Set(kCapability + 0x0C, 2, kTotalVfs);
        config.Set(kCapability + kTotal, 2, kTotalVfs);
        config.Set(kCapability + kOffsets, 4, kVfStride << 16 | kFirstVfOffset);
        config.Set(kCapability + kVfDevice, 2, vf_device);
        config.Set(kCapability + 0x1C, 4, 0x553);
        config.Set(kCapability + 0x20, 4, 1);
        // The function is an express one now, and its power-on state holds the capabilities.
        host.function->RecordPowerOnState();
    }
    for (u32 p = 0; p < kTotalVfs; p++) {
        registers->OnWrite(kVfControlBase + 4 * p, [this, p](u64 offset, u32, u32 after) {
            if (!(after & kFunctionReset))
                return;
            registers_->Poke(offset, after & ~kFunctionReset);
            mailbox_->RaiseReset(p);
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            state_[p].clear_to_send = false;
        });
    }
    registers->OnRead(kWindowData, [this](u64, u32 value) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        const u32 address = registers_->Peek(kWindowAddress);
        const u32 pool = (address >> 16) & 0x3F;
        if (!(address & kWindowEnable) || pool >= vfs_.size() || !placed_[pool] || !host_.function->machine())
            return value;
        SimFunction *vf = host_.function->machine()->Find(vfs_[pool]);
        return vf ? vf->config().Get(address & 0xFFC, 4) : value;
    });
    registers->OnWrite(kWindowData, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        const u32 address = registers_->Peek(kWindowAddress);
        const u32 pool = (address >> 16) & 0x3F;
        if (!(address & kWindowEnable) || pool >= vfs_.size() || !placed_[pool] || !host_.function->machine())
            return;
        if (SimFunction *vf = host_.function->machine()->Find(vfs_[pool]))
            vf->config().Set(address & 0xFFC, 4, after);
    });
    mailbox->OnVfRequest([this](u32 vf) {
        if (host_.clock)
            host_.clock->ScheduleAfter(kPeerDelayNs, [this, vf] { Serve(vf); });
    });
}

bool DulmeSriov::ConfigWrite(u32 offset, unsigned width, u32 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!host_.function || offset < kCapability + kControl || offset >= kCapability + kEnd)
        return false;
    const u32 field = offset - kCapability;
    // Only control, NumVFs and the page size and BARs take writes.
    if (field < kNumVfs + 2 || field >= 0x20)
        host_.function->config().Set(offset, width, value);
    Update();
    return true;
}

u32 DulmeSriov::vf_count()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return (u32)vfs_.size();
}

void DulmeSriov::Update()
{
    ConfigSpace &config = host_.function->config();
    const u32 control = config.Get(kCapability + kControl, 2);
    u32 count = config.Get(kCapability + kNumVfs, 2);
    if (count > kTotalVfs)
        count = kTotalVfs;
    if (!(control & kVfEnable) || !(control & kVfMemoryEnable))
        count = 0;
    if (count == vfs_.size())
        return;
    RemoveVfs();
    CreateVfs(count);
}

void DulmeSriov::CreateVfs(u32 count)
{
    Machine *machine = host_.function->machine();
    if (!machine)
        return;
    const PciAddress &pf = host_.function->address();
    for (u32 j = 0; j < count; j++) {
        const u32 byte = (((kFirstVfOffset >> 3) + j * kVfStride) & 0x7F) | (u32)(pf.function & 1) << 7;
        PciAddress address{pf.segment, pf.bus, (u8)(byte & 0x1F), (u8)(byte >> 5)};
        SimFunction *function = machine->AddFunction(address, false, nullptr);
        // A VF whose place another function holds stays off the bus.
        vfs_.push_back(address);
        placed_.push_back(function != nullptr);
        if (!function)
            continue;
        // A VF's own identity registers read all ones; software takes its
        // IDs from the PF (the VF device ID of the capability).
        function->SetIds(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
        function->SetClass(0x020000);
        state_[j] = VfState{};
    }
    machine->InvalidateDecoding();
}

void DulmeSriov::RemoveVfs()
{
    Machine *machine = host_.function->machine();
    for (size_t j = 0; j < vfs_.size(); j++) {
        if (machine && placed_[j])
            machine->RemoveFunction(vfs_[j]);
    }
    vfs_.clear();
    placed_.clear();
    if (machine)
        machine->InvalidateDecoding();
}

void DulmeSriov::CountFrame(bool sent, u32 queue, const Frame &frame)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const u32 pool = queue / 4;
    if (pool >= vfs_.size())
        return;
    auto add = [this](u32 offset, u64 amount) { registers_->Poke(offset, (u32)(registers_->Peek(offset) + amount)); };
    const u64 bytes = frame.size() + 4;
    if (sent) {
        add(0x8300 + 4 * pool, 1);
        add(0x8400 + 8 * pool, bytes);
        return;
    }
    add(0x101C + 64 * pool, 1);
    add(0x1020 + 64 * pool, bytes);
    if (!frame.empty() && (frame[0] & 1))
        add(0xD01C + 64 * pool, 1);
}

// ---- The PF peer ----

void DulmeSriov::SetPeer(Peer peer)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    peer_ = peer;
    for (u32 p = 0; p < kTotalVfs; p++) {
        const u32 control = registers_->Peek(kPfControl + 4 * p);
        registers_->Poke(kPfControl + 4 * p, peer == Peer::HoldingLock ? control | kPfLock : control & ~kPfLock);
    }
}

void DulmeSriov::Serve(u32 vf)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (peer_ == Peer::Silent || peer_ == Peer::HoldingLock || !mailbox_->RequestPending(vf))
        return;
    mailbox_->ClearRequest(vf);
    u32 message[16];
    for (u32 w = 0; w < 16; w++)
        message[w] = registers_->Peek(kBuffer + 64 * vf + 4 * w);
    received_.push_back(Received{vf, std::vector<u32>(message, message + 16)});
    const std::vector<u32> reply = Answer(vf, message);
    for (size_t w = 0; w < reply.size(); w++)
        registers_->Poke(kBuffer + 64 * vf + 4 * (u32)w, reply[w]);
    mailbox_->PostToVf(vf, kPfAck | kPfMessage);
}

std::vector<u32> DulmeSriov::Answer(u32 vf, const u32 *message)
{
    VfState &state = state_[vf];
    const u32 type = message[0] & 0xFFFF;
    const u32 verdict = peer_ == Peer::Refusing ? kNack : kAck;
    if (type == kReset) {
        state = VfState{};
        state.clear_to_send = true;
        const u32 low = registers_->Peek(RarLow(vf + 1)), high = registers_->Peek(RarLow(vf + 1) + 4);
        // Word 3: the multicast filter type of the PF's multicast control.
        return {verdict | kReset, low, high & 0xFFFF, registers_->Peek(0x5090) & 3};
    }
    if (!state.clear_to_send)
        return {kNack | type};
    u32 result = verdict;
    switch (type) {
    case kSetMac:
        if (verdict == kAck) {
            registers_->Poke(RarLow(vf + 1), message[1]);
            registers_->Poke(RarLow(vf + 1) + 4, (message[2] & 0xFFFF) | 0x80000000u);
        }
        break;
    case kMulticast: {
        state.hashes.clear();
        const u32 count = (message[0] >> 16) & 0xFF;
        for (u32 i = 0; i < count && i < 30; i++) {
            u16 hash;
            memcpy(&hash, reinterpret_cast<const u8 *>(message) + 4 + 2 * i, 2);
            state.hashes.push_back(hash);
        }
        break;
    }
    case kVlan:
        state.vlan = {(message[0] >> 16) & 0xFF, message[1]};
        break;
    case kUnicast:
        break;
    default:
        result = kNack;
        break;
    }
    return {result | kClearToSend | (message[0] & 0xFFFFFF)};
}

std::vector<DulmeSriov::Received> DulmeSriov::received()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return received_;
}

std::pair<u32, u32> DulmeSriov::vlan(u32 vf)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return state_[vf % kTotalVfs].vlan;
}

std::vector<u16> DulmeSriov::multicast_hashes(u32 vf)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return state_[vf % kTotalVfs].hashes;
}

} // namespace zkt::sim
