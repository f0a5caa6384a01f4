// SR-IOV on the simulated gigabit physical function: VF enabling through the
// SR-IOV capability, the VF functions on the bus, the mailbox and the PF peer.
#include "sim/gigabit/gbe_sriov.h"

#include <algorithm>

#include <stdio.h>
#include <string.h>

#include "sim/gigabit/gbe_model.h"
#include "sim/gigabit/gbe_vf.h"
#include "sim/core/virtual_clock.h"
#include "zel/adapters/module0/gbe_device_ids.h"
#include "zel/adapters/module0/shared/tavo_regs.h"

namespace zkt::sim {

namespace {

// Offsets in the SR-IOV capability.
constexpr u32 kControl = 0x08;
constexpr u32 kTotalVfs = 0x0E;
constexpr u32 kNumVfs = 0x10;
constexpr u32 kFirstOffset = 0x14;
constexpr u32 kRoutingStride = 0x16;
constexpr u32 kPageSize = 0x20;
constexpr u32 kVfBar0 = 0x24;
constexpr u32 kVfBarsEnd = 0x3C;
constexpr u32 kVfEnable = 0x01;
constexpr u32 kVfMemoryEnable = 0x08;

// Mailbox bits.
constexpr u32 kVfReq = 0x01, kVfAck = 0x02, kVfOwns = 0x04, kPfOwns = 0x08;
constexpr u32 kPfPosted = 0x10, kPfAcked = 0x20, kPfResetting = 0x40, kPfResetDone = 0x80;
// These flags live in Mailbox::pending and vanish once the VF has read them; the two ownership
// bits and kPfResetting are worked out anew at each VF read instead.
constexpr u32 kReadToClear = kPfPosted | kPfAcked | kPfResetDone;
constexpr u32 kPfMailboxBuffer = 0x0800;
constexpr u32 kPfMailbox = 0x0C00;
constexpr u32 kPfCause = 0x0C80;
constexpr u32 kPfResetEvents = 0x0C88;

// Messages.
constexpr u32 kAck = 0x80000000u, kNack = 0x40000000u, kClearToSend = 0x20000000u;
enum : u32 { kMsgReset = 1, kMsgSetMac, kMsgMulticast, kMsgVlan, kMsgLpe, kMsgPromisc };

// Bits from 18 up in the high word of a receive-address entry name the pools it belongs to: VF 2's
// pool is bit 20.
constexpr u32 kPoolShift = 18;

} // namespace

void GbeSriov::Attach(const DeviceHost &host)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    host_ = host;
    // A cap_ of 0 means no SR-IOV capability, and ConfigWrite then declines all writes.
    cap_ = host.function ? host.function->config().FindExtendedCapability(kExtCapSriov) : 0;
}

// The PF's view of the mailboxes: VF n's buffer starts 64 x n bytes in, so VF 2's sixteen dwords
// begin at 0x0880. The handlers keep their state in this object, so BufferRead and BufferWrite
// serve both ends from the same memory.
void GbeSriov::InstallHooks(RegisterFile &bar)
{
    for (u32 vf = 0; vf < kMaxVfs; vf++) {
        for (u32 i = 0; i < kMailboxDwords; i++) {
            const u32 offset = kPfMailboxBuffer + 64 * vf + 4 * i;
            bar.OnRead(offset, [this, vf, i](u64, u32) { return BufferRead(vf, i); });
            bar.OnWrite(offset, [this, vf, i](u64, u32, u32 after) { BufferWrite(vf, i, after); });
        }
        // The PF end sees ownership only. The flags waiting for the VF are left out, and reading
        // here does not use them up.
        bar.OnRead(kPfMailbox + 4 * vf, [this, vf](u64, u32) {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            const Mailbox &box = mailbox_[vf];
            return (box.vf_owns ? kVfOwns : 0u) | (box.pf_owns ? kPfOwns : 0u);
        });
        bar.OnWrite(kPfMailbox + 4 * vf, [this, vf](u64, u32, u32 after) {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            Mailbox &box = mailbox_[vf];
            // Taking the buffer needs it free; any write without the bit gives it back.
            if (after & kPfOwns)
                box.pf_owns = box.pf_owns || !box.vf_owns;
            else if (!box.pf_held)
                box.pf_owns = false;
            // A PF write with bit 0 or 1 turns into the posted or acknowledged flag at the VF's
            // end, where it waits for the next VfMailboxRead.
            if (after & 0x1)
                box.pending |= kPfPosted;
            if (after & 0x2)
                box.pending |= kPfAcked;
        });
    }
    bar.OnRead(kPfCause, [this](u64, u32) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return cause_;
    });
    // Writing a one clears that cause: with requests from VFs 0 and 2 waiting (0x5), a write of
    // 0x1 leaves 0x4.
    bar.OnWrite(kPfCause, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        cause_ &= ~after;
    });
    bar.OnRead(kPfResetEvents, [this](u64, u32) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return reset_events_;
    });
    bar.OnWrite(kPfResetEvents, [this](u64, u32, u32 after) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        reset_events_ &= ~after;
    });
}

// True means the write was consumed here. False hands it back, so that the caller can pass it to
// the plain gigabit model.
bool GbeSriov::ConfigWrite(u32 offset, unsigned width, u32 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!cap_ || !host_.function || offset < cap_ || offset >= cap_ + 0x40u)
        return false;
    ConfigSpace &config = host_.function->config();
    const u32 field = offset - cap_;
    // Dropping the low 14 bits also answers BAR sizing: a write of 0xFFFFFFFF reads back as
    // 0xFFFFC000, a 16 KiB window.
    if (field >= kVfBar0 && field < kVfBarsEnd) {
        // VF BARs: 32-bit memory, each VF's window 16 KiB aligned.
        if (width == 4)
            config.Set(offset, 4, value & ~(kVfWindowSize - 1));
        else
            config.Set(offset, width, value);
    } else {
        config.Write(offset, width, value);
    }
    Update();
    return true;
}

// Brings the VFs on the bus in line with the capability's registers. It runs after each write
// ConfigWrite takes, with the mutex held, and must therefore be cheap and harmless when nothing
// relevant changed.
void GbeSriov::Update()
{
    ConfigSpace &config = host_.function->config();
    const u32 control = config.Get(cap_ + kControl, 2);
    // Both bits are needed: a VF count with only one of them set yields no VFs.
    const bool on = (control & kVfEnable) && (control & kVfMemoryEnable);
    u32 count = config.Get(cap_ + kNumVfs, 2);
    const u32 total = config.Get(cap_ + kTotalVfs, 2);
    if (count > total)
        count = total;
    if (count > kMaxVfs)
        count = kMaxVfs;
    if (!on)
        count = 0;
    const u64 base = config.Get(cap_ + kVfBar0, 4) & ~0xFull;
    // The page size register counts in 4 KiB units: 0x1 gives 4 KiB, which is raised to the 16 KiB
    // window, while 0x10 gives a 64 KiB stride. Without the minimum, neighbouring VF windows would
    // overlap.
    u64 stride = (u64)config.Get(cap_ + kPageSize, 4) << 12;
    if (stride < kVfWindowSize)
        stride = kVfWindowSize;
    // An unchanged layout must leave the VFs alone, since rebuilding them would wipe their models,
    // mailboxes and peer state.
    if (count == vfs_.size() && base == vf_base_ && stride == vf_stride_)
        return;
    // A change in count, base or stride rebuilds the whole set. The old functions go first because
    // the new ones are numbered from VF 0 again and can land on the same bus addresses.
    RemoveVfs();
    vf_base_ = base;
    vf_stride_ = stride;
    CreateVfs(count);
}

void GbeSriov::CreateVfs(u32 count)
{
    SimFunction *pf = host_.function;
    Machine *machine = pf->machine();
    if (!machine)
        return;
    ConfigSpace &config = pf->config();
    const PciAddress &address = pf->address();
    const u32 first = config.Get(cap_ + kFirstOffset, 2);
    const u32 step = config.Get(cap_ + kRoutingStride, 2);
    for (u32 j = 0; j < count; j++) {
        // The VF sits where the host software's VF locations say: on the
        // PF's bus, with the device/function byte (first offset / 8 + j x
        // stride, 7 bits) and the PF's function bit 0 as bit 7.
        const u32 byte = (((first >> 3) + j * step) & 0x7F) | (u32)(address.function & 1) << 7;
        // The low five bits are the device and the top three the function. With first offset 0x80,
        // stride 2 and j = 3 the byte is 0x16 on PF function 0 (device 0x16, function 0) and 0x96
        // on PF function 1 (device 0x16, function 4).
        PciAddress vf_address{address.segment, address.bus, (u8)(byte & 0x1F), (u8)(byte >> 5)};
        SimFunction *function = machine->AddFunction(vf_address, false, nullptr);
        if (!function)
            continue;
        vfs_.push_back(vf_address);
        // A VF's own identity registers read all ones; software takes its
        // IDs from the PF.
        function->SetIds(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
        function->SetClass(0x020000);
        function->SetBar(0, BarSpec{BarKind::Memory32, kVfWindowSize, false, 0}, nullptr);
        // A base of zero counts as not assigned yet, and the windows stay unplaced. With base
        // 0xF0000000 and stride 0x4000, VF 2 is placed at 0xF0008000.
        if (vf_base_)
            function->PlaceBar(0, vf_base_ + j * vf_stride_);
        function->config().Set(0x04, 2, 0x0006); // memory decoding and bus mastering follow the PF's
        function->SetModel(std::make_unique<GbeVfModel>(*this, j));
        // The VF shares the PF's host services but gets its own function, and no raise_interrupt,
        // so it cannot signal through the PF's callback.
        DeviceHost host = host_;
        host.function = function;
        host.raise_interrupt = nullptr;
        function->model()->Attach(host);
        // A newly enabled VF starts with an empty mailbox and without clear-to-send, so the peer
        // refuses its messages until it sends kMsgReset.
        mailbox_[j] = Mailbox{};
        state_[j] = VfState{};
    }
    // Once for the whole set, after the last BAR is placed. Update also comes here with a count of
    // zero, which covers VFs that were only removed.
    machine->InvalidateDecoding();
}

void GbeSriov::RemoveVfs()
{
    if (vfs_.empty() || !host_.function || !host_.function->machine())
        return;
    for (const PciAddress &address : vfs_)
        host_.function->machine()->RemoveFunction(address);
    vfs_.clear();
}

u32 GbeSriov::PfRegister(u32 offset)
{
    return pf_.registers().Peek(offset);
}

// Ownership held by a test through HoldPfLock survives the reset. The VFs stay on the bus, but
// each must send kMsgReset again before the peer accepts anything else from it. pf_resetting_
// stays set until TakePfResetDone finds the done bit.
void GbeSriov::PfReset()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    pf_resetting_ = true;
    cause_ = 0;
    reset_events_ = 0;
    for (Mailbox &box : mailbox_)
        box.pf_owns = box.pf_held;
    for (VfState &state : state_)
        state.clear_to_send = false;
}

// The PF's "reset done" bit in its extended device control tells every VF
// once; the VFs see it at their next mailbox read, and the bit does not stay.
void GbeSriov::TakePfResetDone()
{
    RegisterFile &bar = pf_.registers();
    const u32 control = bar.Peek(TAVO_CTRL_EXT);
    if (!(control & kExtendedControlResetDone))
        return;
    // Without clearing the bit here, each later mailbox read would flag the same reset again.
    bar.Poke(TAVO_CTRL_EXT, control & ~kExtendedControlResetDone);
    pf_resetting_ = false;
    for (Mailbox &box : mailbox_)
        box.pending |= kPfResetDone;
}

void GbeSriov::SetPfResetting(bool resetting)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    TakePfResetDone(); // an earlier "done" does not undo this
    pf_resetting_ = resetting;
}

// ---- VF side ----

u32 GbeSriov::VfMailboxRead(u32 vf)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    TakePfResetDone();
    Mailbox &box = mailbox_[vf];
    const u32 value = (box.vf_owns ? kVfOwns : 0u) | (box.pf_owns ? kPfOwns : 0u) | box.pending |
                      (pf_resetting_ ? kPfResetting : 0u);
    // Cleared only after the value is put together, so the VF sees an event once: with both PF
    // flags pending and the PF owning the buffer it reads 0x38, then 0x08. Events of one kind that
    // arrive between two reads merge.
    box.pending &= ~kReadToClear;
    return value;
}

void GbeSriov::VfMailboxWrite(u32 vf, u32 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Mailbox &box = mailbox_[vf];
    // The VF gets the buffer only while the PF does not own it, and has to read the mailbox back
    // to learn whether it did. Any write without the bit releases it, so writing just kVfReq both
    // gives the buffer up and posts the message.
    if (value & kVfOwns)
        box.vf_owns = box.vf_owns || !box.pf_owns;
    else
        box.vf_owns = false;
    // Acknowledgements use the upper half of the cause register and requests the lower: VF 3 sets
    // 0x80000 or 0x8.
    if (value & kVfAck)
        cause_ |= 0x10000u << vf;
    if (value & kVfReq) {
        cause_ |= 1u << vf;
        // The answer comes later on the virtual clock, and the cause bit set above is what Serve
        // looks for. Two requests before the first answer are served once, because the second call
        // finds the bit gone.
        if (peer_ && host_.clock)
            host_.clock->ScheduleAfter(kPeerDelayNs, [this, vf] { Serve(vf); });
    }
}

u32 GbeSriov::BufferRead(u32 vf, u32 index)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return mailbox_[vf].buffer[index];
}

void GbeSriov::BufferWrite(u32 vf, u32 index, u32 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    mailbox_[vf].buffer[index] = value;
}

// Leaves the buffer and the flags not yet read as they are; the PF learns of the reset through the
// reset-events register.
void GbeSriov::VfFunctionReset(u32 vf)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    reset_events_ |= 1u << vf;
    mailbox_[vf].vf_owns = false;
    state_[vf].clear_to_send = false; // until the VF asks for its reset
}

// A VF has no link of its own and reports the PF's. Link down gives 0, and a speed other than 1000
// or 100 leaves both speed bits clear.
u32 GbeSriov::VfStatus()
{
    GbePhy &phy = pf_.phy();
    u32 status = 0;
    if (phy.link_up()) {
        status |= TAVO_STATUS_LU;
        if (phy.full_duplex())
            status |= TAVO_STATUS_FD;
        if (phy.speed() == 1000)
            status |= TAVO_STATUS_SPEED_1000;
        else if (phy.speed() == 100)
            status |= TAVO_STATUS_SPEED_100;
    }
    return status;
}

// ---- The PF peer ----

void GbeSriov::SetPeer(bool answering)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    peer_ = answering;
}

// While held, the VF cannot take the buffer, a PF write cannot release it and Serve keeps putting
// its answer off. Ending the hold also frees the buffer.
void GbeSriov::HoldPfLock(u32 vf, bool held)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Mailbox &box = mailbox_[vf];
    box.pf_held = held;
    box.pf_owns = held;
}

void GbeSriov::Serve(u32 vf)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Checked again when the delay is over: by then the peer may be switched off, the VF disabled
    // or the request already cleared.
    if (!peer_ || vf >= vfs_.size() || !(cause_ & (1u << vf)))
        return;
    Mailbox &box = mailbox_[vf];
    // While the VF still owns the buffer its message may be unfinished. The cause bit stays set so
    // that the retry finds the request.
    if (box.vf_owns || box.pf_held) {
        host_.clock->ScheduleAfter(kPeerDelayNs, [this, vf] { Serve(vf); });
        return;
    }
    cause_ &= ~(1u << vf);
    // Worked on as a copy, because the reply goes into the same buffer. Words beyond the reply's
    // length keep the request's contents.
    u32 message[kMailboxDwords];
    memcpy(message, box.buffer, sizeof(message));
    received_.push_back(Received{vf, std::vector<u32>(message, message + kMailboxDwords)});
    box.pending |= kPfAcked; // read and acknowledged
    const std::vector<u32> reply = Answer(vf, message);
    for (size_t i = 0; i < reply.size() && i < kMailboxDwords; i++)
        box.buffer[i] = reply[i];
    box.pending |= kPfPosted;
}

// The low 16 bits of word 0 are the message id and come back in the reply with the result in the
// top bits: an accepted kMsgSetMac gives 0xA0000002, an unknown id 9 gives 0x60000009.
std::vector<u32> GbeSriov::Answer(u32 vf, const u32 *message)
{
    VfState &state = state_[vf];
    const u32 id = message[0] & 0xFFFF;
    if (id == kMsgReset) {
        state = VfState{};
        state.clear_to_send = true;
        const std::array<u8, 6> address = VfAddress(vf);
        // Zeroed first, since the address fills only six of the eight bytes.
        u32 words[2] = {};
        memcpy(words, address.data(), 6);
        return {kAck | kMsgReset, words[0], words[1]};
    }
    // A VF that has not been reset is not heard.
    if (!state.clear_to_send)
        return {kNack | id};
    u32 result = kAck;
    switch (id) {
    case kMsgSetMac: {
        u8 address[6];
        memcpy(address, reinterpret_cast<const u8 *>(message) + 4, 6);
        const bool zero = !(address[0] | address[1] | address[2] | address[3] | address[4] | address[5]);
        // A zero or group address is refused, as is any address while refuse_mac_ is set; the
        // receive-address entry then keeps its old contents.
        if (refuse_mac_ || zero || (address[0] & 1))
            result = kNack;
        else
            SetReceiveAddress(vf, address, vf);
        break;
    }
    case kMsgMulticast: {
        state.multicast_count = (message[0] >> 16) & 0xFF;
        state.hashes.clear();
        // Thirty 16-bit hashes after the 4-byte header fill the 64-byte buffer, so reading more
        // would run past the message. multicast_count keeps the number the VF gave, even above 30.
        for (u32 i = 0; i < state.multicast_count && i < 30; i++) {
            u16 hash;
            memcpy(&hash, reinterpret_cast<const u8 *>(message) + 4 + 2 * i, 2);
            state.hashes.push_back(hash);
        }
        break;
    }
    case kMsgVlan:
        state.vlan = message[1];
        break;
    case kMsgLpe:
        state.max_packet = message[1];
        break;
    case kMsgPromisc:
        state.promiscuous = (message[0] >> 16) & 0x3;
        break;
    default:
        result = kNack;
        break;
    }
    // Clear-to-send goes along even with a refusal here, unlike the refusal of a VF that has not
    // been reset.
    return {result | kClearToSend | id};
}

// The first address byte sits in the lowest bits of the low word. The bytes are returned even for
// an invalid entry, so the caller must look at *valid.
std::array<u8, 6> GbeSriov::ReceiveAddress(u32 entry, bool *valid)
{
    RegisterFile &bar = pf_.registers();
    const u32 low = bar.Peek(TAVO_RA + 8 * entry);
    const u32 high = bar.Peek(TAVO_RA + 8 * entry + 4);
    *valid = (high & TAVO_RAH_AV) != 0;
    return {(u8)low, (u8)(low >> 8), (u8)(low >> 16), (u8)(low >> 24), (u8)high, (u8)(high >> 8)};
}

// Overwrites the entry whole, which leaves the given pool as its only one. For 02:00:00:00:00:05
// and pool 1 the low word is 0x00000002 and the high word 0x0500 plus the valid bit and bit 19.
void GbeSriov::SetReceiveAddress(u32 entry, const u8 address[6], u32 pool)
{
    RegisterFile &bar = pf_.registers();
    bar.Poke(TAVO_RA + 8 * entry, (u32)address[0] | (u32)address[1] << 8 | (u32)address[2] << 16 |
                                      (u32)address[3] << 24);
    bar.Poke(TAVO_RA + 8 * entry + 4,
             (u32)address[4] | (u32)address[5] << 8 | TAVO_RAH_AV | (1u << (kPoolShift + pool)));
}

std::array<u8, 6> GbeSriov::VfAddress(u32 vf)
{
    // Serve already holds the mutex when a reset message leads here through Answer, which works
    // only because the mutex is recursive.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    bool valid = false;
    std::array<u8, 6> address = ReceiveAddress(vf, &valid);
    // An entry given to the VF's pool is its address.
    if (valid && (pf_.registers().Peek(TAVO_RA + 8 * vf + 4) & (1u << (kPoolShift + vf))))
        return address;
    // Otherwise a locally administered address of its own, the PF's with the
    // low three bytes counted up.
    address = ReceiveAddress(0, &valid);
    address[0] |= 0x02;
    // Low bytes 12:34:56 become 12:34:57 for VF 0 and 12:34:5e for VF 7. A carry out of the 24
    // bits is dropped, so the first three bytes never change here.
    const u32 low = ((u32)address[3] << 16 | (u32)address[4] << 8 | address[5]) + vf + 1;
    address[3] = (u8)(low >> 16);
    address[4] = (u8)(low >> 8);
    address[5] = (u8)low;
    return address;
}

// ---- What tests look at ----

u32 GbeSriov::vf_count()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return (u32)vfs_.size();
}

SimFunction *GbeSriov::VfFunction(u32 index)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (index >= vfs_.size() || !host_.function || !host_.function->machine())
        return nullptr;
    // Looked up by bus address on each call, because the machine owns the functions and a rebuild
    // replaces them. The pointer should not be kept across a configuration write.
    return host_.function->machine()->Find(vfs_[index]);
}

// Frames too short for an Ethernet header and those to group addresses are left to the wire. The
// mutex is not held across the loop or during Receive; the helpers lock for themselves.
bool GbeSriov::SwitchFrame(u32 from, const Frame &frame, u8 errors)
{
    if (frame.size() < 14 || (frame[0] & 1))
        return false;
    for (u32 vf = 0; vf < vf_count(); vf++) {
        // The sender is skipped, so a frame to its own address is not switched back to it.
        GbeVfModel *target = vf == from ? nullptr : Vf(vf);
        const std::array<u8, 6> address = target ? VfAddress(vf) : std::array<u8, 6>{};
        if (target && std::equal(address.begin(), address.end(), frame.begin())) {
            target->dma().Receive(frame, errors);
            return true;
        }
    }
    return false;
}

GbeVfModel *GbeSriov::Vf(u32 index)
{
    SimFunction *function = VfFunction(index);
    // The cast relies on CreateVfs, which gives the functions listed in vfs_ a GbeVfModel.
    return function ? static_cast<GbeVfModel *>(function->model()) : nullptr;
}

std::vector<GbeSriov::Received> GbeSriov::received()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return received_;
}

u32 GbeSriov::multicast_count(u32 vf)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return state_[vf].multicast_count;
}

std::vector<u16> GbeSriov::multicast_hashes(u32 vf)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return state_[vf].hashes;
}

u32 GbeSriov::promiscuous(u32 vf)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return state_[vf].promiscuous;
}

void GigabitSriovModel::Attach(const DeviceHost &host)
{
    GigabitModel::Attach(host);
    sriov_.Attach(host);
    sriov_.InstallHooks(registers());
}

void GigabitSriovModel::Reset()
{
    GigabitModel::Reset();
    sriov_.PfReset();
}

bool GigabitSriovModel::ConfigWrite(u32 offset, unsigned width, u32 value)
{
    // The gigabit model sees the write only if the SR-IOV part declined it.
    return sriov_.ConfigWrite(offset, width, value) || GigabitModel::ConfigWrite(offset, width, value);
}

// With enabled_vfs at 4 the capability line reads "extended sriov 8 0x1350 enabled 4"; at 0 the
// "enabled" part is left out.
std::string GigabitSriovFunction(const std::string &location, const std::string &mac_address, u32 enabled_vfs)
{
    char ids[64];
    snprintf(ids, sizeof(ids), "0x%04x 0x12e1 0x%04x 0x0001", zel::gbe::kVendorId, zel::gbe::kVendorId);
    const std::string enabled = enabled_vfs ? " enabled " + std::to_string(enabled_vfs) : "";
    // AER, ARI, ACS and LTR put the SR-IOV capability at 0x160.
    return "\nfunction " + location + "                      # ZV16 physical function with SR-IOV\n  ids " + ids +
           R"(
  class 0x020000
  revision 0x01
  interrupt 1 11
  bar 0 mem32 128K
  bar 1 mem32 256K
  bar 2 io 32
  bar 3 mem32 16K
  capability pm
  capability msi 1 64
  capability msix 10 3 0x0 3 0x2000
  capability pcie endpoint speed 1 width 4
  extended aer
  extended ari 0
  extended acs
  extended ltr
  extended sriov )" + std::to_string(GbeSriov::kMaxVfs) + " 0x1350" + enabled + R"(
  model gigabit-sriov
  setting mac-address )" + mac_address + "\n";
}

std::string GigabitSriovTopology()
{
    return std::string(R"(function 00:00.0                      # host bridge
  ids 0x1e5a 0x0c00 0x1e5a 0x0000
  class 0x060000

function 00:1c.0 bridge               # PCI Express root port
  ids 0x1e5a 0x0c1c
  class 0x060400
  buses 0 1 1
  capability pcie root-port speed 4 width 8 slot 1
  extended aer
)") + GigabitSriovFunction("01:00.0", "00:1e:5a:12:34:56");
}

} // namespace zkt::sim
