// The simulated gigabit port's DMA engine: transmit rings fetched on a tail
// write, offloads applied, frames sent to loopback, a cable peer or nowhere;
// received frames filtered and written into receive descriptors; statistics
// counted; the packet buffer behind the FIFO registers.
#include "sim/gigabit/gbe_dma_rings.h"

#include "sim/blocks/cable.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "sim/gigabit/gbe_phy.h"
#include "sim/core/physical_memory.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

constexpr u32 kCtrl = 0x0000;
constexpr u32 kTransmitFlowControl = 1u << 28; // CTRL.TFCE
constexpr u32 kRctl = 0x0100;
constexpr u32 kTctl = 0x0400;
constexpr u32 kRxcsum = 0x5000;
constexpr u32 kRfctl = 0x5008;
constexpr u32 kVfta = 0x5600;
constexpr u32 kFifoAccess = 0x3100;
constexpr u32 kFifoData = 0x3110;
constexpr u32 kFifoPage = 0x3400;
constexpr u32 kFifoWindow = 0x10000;
constexpr u32 kFifoWindowBytes = 0x1000;
constexpr u32 kMinFrame = 60;

// Descriptor bits.
constexpr u32 kEop = 1u << 24;
constexpr u32 kIfcs = 1u << 25;
constexpr u32 kRs = 1u << 27;
constexpr u32 kVle = 1u << 30;
constexpr u32 kIpSecRequest = 1u << 10; // advanced data descriptor, word 3
constexpr u32 kCmTagRequest = 1u << 7;   // advanced data descriptor, word 3
constexpr u32 kCmTagEthertype = 0xB200;  // bits 31:16
constexpr u32 kDone = 1u;

// Receive status bits.
constexpr u8 kStatusDone = 0x01;
constexpr u8 kStatusEop = 0x02;
constexpr u8 kStatusVlan = 0x08;
constexpr u8 kStatusTcpChecked = 0x20;
constexpr u8 kStatusIpChecked = 0x40;

// The receive checksum control bit that has the frame's layer 4 checked:
// the SCTP CRC has its own.
u32 L4CheckBit(const Frame &frame)
{
    // SCTP is IP protocol 132; any other protocol falls under the TCP/UDP checksum enable, bit 9.
    return ReadLayout(frame).protocol == 132 ? 1u << 11 : 1u << 9;
}

// The packet type of an advanced receive write-back (first word, bits 4 to
// 16): the network header, then the transport the frame carries.
u32 PacketTypeBits(const FrameLayout &layout)
{
    // IPv4 with TCP gives 0x110 and IPv6 with UDP 0x240. When the layout is not valid only the
    // network header bit is reported.
    u32 bits = layout.ip_version == 4 ? 0x10u : layout.ip_version == 6 ? 0x40u : 0u;
    if (!layout.valid)
        return bits;
    if (layout.protocol == 6)
        bits |= 0x100u;
    else if (layout.protocol == 17)
        bits |= 0x200u;
    else if (layout.protocol == 132)
        bits |= 0x400u;
    return bits;
}

// The gigabit port at the other end of a cable, if it is one.
GbeDmaEngine *PeerOf(GbeDmaEngine *engine, const std::string &cable)
{
    // The far end may be some other kind of cable end, for which the cast gives null. Carry does
    // not need this and works through the CableEnd interface.
    return dynamic_cast<GbeDmaEngine *>(CablePeer(engine, cable));
}

// Descriptors and the packet buffer hold little-endian dwords; assembling them byte by byte keeps
// this independent of the host's byte order and of alignment.
u32 Word(const u8 *bytes, int index)
{
    return (u32)bytes[4 * index] | (u32)bytes[4 * index + 1] << 8 | (u32)bytes[4 * index + 2] << 16 |
           (u32)bytes[4 * index + 3] << 24;
}

} // namespace

GbeDmaEngine::GbeDmaEngine() : packet_buffer_(kPacketBufferBytes, 0) {}

// Takes the engine off its cable while its members still exist, so that a peer does not look up an
// engine that is gone.
GbeDmaEngine::~GbeDmaEngine()
{
    UnplugCable(this);
}

GbePhy *GbeDmaEngine::CablePeerPhy()
{
    // The cable is set by the topology before traffic runs; no lock here, so
    // that a PHY resolving its link adds no lock order to the data path's.
    if (cable_.empty() || cable_ == "loopback")
        return nullptr;
    GbeDmaEngine *peer = PeerOf(this, cable_);
    return peer ? peer->phy_ : nullptr;
}

// The first four queues have blocks 0x100 apart and later ones 0x40 apart in another range: queue
// 3 is at 0x3B00, queue 4 at 0xE100. Within a block the code uses the ring base at +0x00 and
// +0x04, its length in bytes at +0x08, head at +0x10, tail at +0x18 and the head write-back
// address at +0x38 and +0x3C.
u32 GbeDmaEngine::TxBlock(u32 queue)
{
    return queue < 4 ? 0x3800 + 0x100 * queue : 0xE000 + 0x40 * queue;
}

// Laid out like TxBlock, with the buffer size and descriptor type at +0x0C. Queue 4 is at 0xC100.
u32 GbeDmaEngine::RxBlock(u32 queue)
{
    return queue < 4 ? 0x2800 + 0x100 * queue : 0xC000 + 0x40 * queue;
}

// A view, when set, may answer for a register; what it declines comes from the register file. Code
// on the data path reads through here so that it sees the same values as the view's owner.
u32 GbeDmaEngine::Reg(u32 offset)
{
    u32 value = 0;
    if (view_ && view_(offset, &value))
        return value;
    return registers_->Peek(offset);
}

void GbeDmaEngine::SetReg(u32 offset, u32 value)
{
    registers_->Poke(offset, value);
}

void GbeDmaEngine::Attach(RegisterFile *registers, PhysicalMemory *memory, GbePhy *phy, VirtualClock *clock)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    registers_ = registers;
    memory_ = memory;
    phy_ = phy;
    clock_ = clock;
    // The hooks use the pointers stored above, so those are set first.
    InstallHooks();
    // Zero is a valid delay, so a negative number is the mark for nothing pending. Resetting it
    // keeps a second Attach from scheduling the frame again.
    if (bpdu_pending_ms_ >= 0) {
        StartBpduSource((u64)bpdu_pending_ms_);
        bpdu_pending_ms_ = -1;
    }
}

// Drops half-gathered frames, offload contexts and waiting receive frames and zeroes the packet
// buffer. Settings, the cable, the log of sent frames and the sent and dropped counts are kept.
void GbeDmaEngine::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (u32 q = 0; q < kQueues; q++) {
        contexts_[q] = Context();
        pending_[q] = Pending();
        held_[q].clear();
    }
    std::fill(packet_buffer_.begin(), packet_buffer_.end(), 0);
}

// The result means success or failure only when *handled is true; an unknown key returns false
// with *handled false and sets no error text here. The sent-frame faults get the first look at
// every key.
bool GbeDmaEngine::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (const bool ok = sent_faults_.Configure(key, value, error, handled); *handled)
        return ok;
    *handled = std::find_if(std::begin(kSettings), std::end(kSettings), [&](const char *name) { return key == name; }) !=
               std::end(kSettings);
    if (!*handled)
        return false;
    if (key == "checksum-insertion" || key == "transmit-hang") {
        if (value != "on" && value != "off") {
            if (error)
                *error = key + " must be on or off";
            return false;
        }
        (key == "checksum-insertion" ? checksum_insertion_ : transmit_hung_) = value == "on";
        return true;
    }
    if (key == "vlan-filter-leak" || key == "accept-address")
        return ConfigureFilterLeak(key, value, error);
    if (key == "bpdu-after-ms")
        return ScheduleBpdu(value, error);
    if (key == MisrouteFault::kSetting)
        return misroute_.Configure(value, kQueues, error);
    if (key != "cable" && key != "pcap")
        return ConfigureFault(key, value, error);
    if (key == "cable") {
        if (value.empty()) {
            if (error)
                *error = "cable needs a name";
            return false;
        }
        // The name "loopback" is special: Carry gives the frame back to this port and CablePeerPhy
        // reports no peer for it.
        cable_ = value;
        PlugCable(this, value);
        return true;
    }
    if (!pcap_.Open(value)) {
        if (error)
            *error = "cannot write the pcap file \"" + value + "\"";
        return false;
    }
    return true;
}

bool GbeDmaEngine::ScheduleBpdu(const std::string &value, std::string *error)
{
    char *end = nullptr;
    // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal, and the end pointer test
    // refuses trailing characters.
    const unsigned long long ms = strtoull(value.c_str(), &end, 0);
    if (value.empty() || *end != '\0' || ms > 3600000ull) {
        if (error)
            *error = "bpdu-after-ms must be 0 to 3600000 milliseconds";
        return false;
    }
    if (!clock_)
        bpdu_pending_ms_ = (long long)ms; // a topology setting: the clock comes with the attach
    else
        StartBpduSource(ms);
    return true;
}

void GbeDmaEngine::StartBpduSource(u64 ms)
{
    // A configuration BPDU of a root bridge: LLC 42 42 03 behind an 802.3
    // length, to the bridge group address.
    Frame bpdu = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x00, 0x02, 0x5A, 0x1E, 0xB0, 0x00, 0x01, 0x00, 0x26, 0x42, 0x42, 0x03};
    bpdu.resize(60, 0);
    // The delay is turned into nanoseconds: 2 ms is 2000000. The callback takes the lock itself
    // and looks at the link when it fires, so a link that is down at that moment loses the frame,
    // which is sent once only.
    clock_->ScheduleAfter(ms * 1000000ull, [this, bpdu] {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (phy_ && phy_->link_up())
            Deliver(bpdu, 0);
    });
}

// Both settings are parsed completely before anything is stored, so a refused value leaves the
// previous one in force.
bool GbeDmaEngine::ConfigureFilterLeak(const std::string &key, const std::string &value, std::string *error)
{
    char *end = nullptr;
    if (key == "vlan-filter-leak") {
        const unsigned long id = strtoul(value.c_str(), &end, 0);
        if (value.empty() || *end != '\0' || id > 4095) {
            if (error)
                *error = "vlan-filter-leak must be a VLAN ID from 0 to 4095";
            return false;
        }
        vlan_leak_ = (int)id;
        return true;
    }
    std::vector<u8> address;
    const char *at = value.c_str();
    // Each of the first five bytes must end in a colon and the sixth at the end of the text. A bad
    // byte just ends the loop, and the size test below then reports it.
    for (int i = 0; i < 6; i++) {
        const unsigned long byte = strtoul(at, &end, 16);
        if (end == at || byte > 0xFF || (i < 5 ? *end != ':' : *end != '\0'))
            break;
        address.push_back((u8)byte);
        at = end + 1;
    }
    if (address.size() != 6) {
        if (error)
            *error = "accept-address must be six hexadecimal bytes separated by colons";
        return false;
    }
    accept_address_ = address;
    return true;
}

// Splits the value at the first colon. Only foreign-frame may have a second part, and that must be
// "broadcast"; frame numbers start at 1, so 0 is refused.
bool GbeDmaEngine::ConfigureFault(const std::string &key, const std::string &value, std::string *error)
{
    const size_t colon = value.find(':');
    const std::string number = value.substr(0, colon);
    const std::string rest = colon == std::string::npos ? "" : value.substr(colon + 1);
    char *end = nullptr;
    const unsigned long long n = strtoull(number.c_str(), &end, 0);
    bool ok = !number.empty() && *end == '\0' && n >= 1;
    if (key == "foreign-frame") {
        ok = ok && (colon == std::string::npos || rest == "broadcast");
    } else {
        ok = ok && colon == std::string::npos;
    }
    if (!ok) {
        if (error)
            *error = key + (key == "foreign-frame" ? " must be N or N:broadcast (N from 1)"
                                                   : " must be a frame number from 1");
        return false;
    }
    // The number counts from now, not from the start of the run: with 10 frames counted, a setting
    // of 1 aims at frame 11. A new setting replaces the earlier one.
    const u64 at = sent_faults_.counted() + n;
    if (key == "foreign-frame") {
        faults_.foreign = at;
        faults_.foreign_broadcast = !rest.empty();
    } else {
        faults_.crc_error = at;
    }
    return true;
}

// Returns whether the frame itself goes on. Independently of that it may fill *foreign with an
// extra frame and mark *errors, so the caller has to look at all three. It must run once for each
// frame sent, because it steps the count that the faults are aimed at.
bool GbeDmaEngine::ApplyFaults(Frame &frame, u8 *errors, Frame *foreign)
{
    const u64 number = sent_faults_.Count();
    if (faults_.foreign == number && frame.size() >= 14) {
        // Another station's frame: the same length, its own source address
        // and data.
        *foreign = frame;
        if (faults_.foreign_broadcast)
            std::fill_n(foreign->begin(), 6, 0xFF);
        const u8 source[6] = {0x02, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F};
        std::copy_n(source, 6, foreign->begin() + 6);
        for (size_t i = 14; i < foreign->size(); i++)
            (*foreign)[i] = (u8)(0xC3 ^ i);
    }
    if (!sent_faults_.Carries(number, frame))
        return false;
    // Only the error mark is set and the frame's bytes stay intact; Deliver spoils the check
    // sequence if the host asked to keep it.
    if (faults_.crc_error == number)
        *errors |= kCrcError;
    return true;
}

// Connects register writes to the engine: a transmit tail write sends, a receive tail write lets
// waiting frames in, and the FIFO registers reach the packet buffer.
void GbeDmaEngine::InstallHooks()
{
    for (u32 q = 0; q < kQueues; q++) {
        registers_->OnWrite(TxBlock(q) + 0x18, [this, q](u64, u32, u32) { TailWritten(q); });
        registers_->OnWrite(RxBlock(q) + 0x18, [this, q](u64, u32, u32) { ReleaseHeld(q); });
    }
    // Switching the transmit unit on starts on what the rings already hold.
    registers_->OnWrite(kTctl, [this](u64, u32 before, u32 after) {
        // Only the change from off to on rescans the rings, so rewriting TCTL while it is enabled
        // sends nothing by itself.
        if ((after & 0x2u) && !(before & 0x2u)) {
            for (u32 q = 0; q < kQueues; q++)
                TailWritten(q);
        }
    });
    registers_->OnWrite(kFifoAccess, [this](u64, u32, u32 after) { FifoAccess(after); });
    // The paged direct window of the packet buffer.
    for (u32 offset = 0; offset < kFifoWindowBytes; offset += 4) {
        // One hook is installed for each dword of the 4 KB window. If window_owner_ claims the
        // address, the register's stored value is read and the packet buffer is left out.
        registers_->OnRead(kFifoWindow + offset, [this, offset](u64, u32 stored) {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            if (window_owner_ && window_owner_(kFifoWindow + offset))
                return stored;
            // The page register picks a 4 KB piece: page 3 with offset 0x10 is byte 0x3010, and
            // addresses past the end of the buffer wrap round.
            const u32 at = ((Reg(kFifoPage) * kFifoWindowBytes) + offset) % kPacketBufferBytes;
            const u32 value = Word(&packet_buffer_[at], 0);
            return fifo_read_filter_ ? fifo_read_filter_(at / 4, value) : value;
        });
        registers_->OnWrite(kFifoWindow + offset, [this, offset](u64, u32, u32 after) {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            if (window_owner_ && window_owner_(kFifoWindow + offset))
                return;
            const u32 at = ((Reg(kFifoPage) * kFifoWindowBytes) + offset) % kPacketBufferBytes;
            for (int i = 0; i < 4; i++)
                packet_buffer_[at + i] = (u8)(after >> (8 * i));
            // Filter and observer take a dword index, not a byte offset, hence the division by 4.
            if (fifo_write_observer_)
                fifo_write_observer_(at / 4);
        });
    }
}

u32 GbeDmaEngine::DirectWindowRead(u32 byte)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The mask wraps the address and clears its two low bits in one step, which relies on
    // kDirectWindowBytes being a power of two.
    const u32 at = byte & (kDirectWindowBytes - 4);
    const u32 value = Word(&packet_buffer_[at], 0);
    return fifo_read_filter_ ? fifo_read_filter_(at / 4, value) : value;
}

void GbeDmaEngine::DirectWindowWrite(u32 byte, u32 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const u32 at = byte & (kDirectWindowBytes - 4);
    for (int i = 0; i < 4; i++)
        packet_buffer_[at + i] = (u8)(value >> (8 * i));
    if (fifo_write_observer_)
        fifo_write_observer_(at / 4);
}

// Moves one 16-byte group between the buffer and the four data registers. Bit 31 writes and bit 30
// reads, with the write taking precedence if both are set. For a write the data registers must be
// filled before this command, since it takes effect at once.
void GbeDmaEngine::FifoAccess(u32 value)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const u32 at = (value & 0x1FFFF0u) % kPacketBufferBytes;
    if (value & 0x80000000u) {
        for (u32 k = 0; k < 4; k++) {
            const u32 word = Reg(kFifoData + 4 * k);
            for (int i = 0; i < 4; i++)
                packet_buffer_[at + 4 * k + i] = (u8)(word >> (8 * i));
            if (fifo_write_observer_)
                fifo_write_observer_(at / 4 + k);
        }
    } else if (value & 0x40000000u) {
        // The selected group's dwords as the cells give them (a stuck cell
        // reads wrong through this window as through the direct one).
        for (u32 k = 0; k < 4; k++) {
            const u32 word = Word(&packet_buffer_[at], (int)k);
            SetReg(kFifoData + 4 * k, fifo_read_filter_ ? fifo_read_filter_(at / 4 + k, word) : word);
        }
    }
}

bool GbeDmaEngine::MacLoopback()
{
    const u32 mode = (Reg(kRctl) >> 6) & 3u;
    return mode == 1u || mode == 3u; // MAC or transceiver loopback
}

bool GbeDmaEngine::PhyLoopback()
{
    return phy_ && (phy_->Peek(0) & 0x4000u) != 0;
}

void GbeDmaEngine::TailWritten(u32 queue)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!memory_ || !(Reg(kTctl) & 0x2u) || transmit_hung_)
        return; // the transmit unit is off (or hung): the descriptors wait
    if (gate_ && gate_(queue))
        return; // a shaper sends them when their time comes
    // The largest count means no limit on frames: the ring is worked through until it is empty or
    // has gone round once.
    ProcessQueue(queue, ~0u);
}

// Head and tail differ when descriptors are waiting. A ring with no length counts as empty,
// whatever its pointers say.
bool GbeDmaEngine::HasPending(u32 queue)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const u32 block = TxBlock(queue);
    const u32 count = Reg(block + 0x08) / 16;
    return count != 0 && Reg(block + 0x10) != Reg(block + 0x18);
}

// Looks at the descriptor at the head without consuming it, so a caller can learn the launch time
// and still leave the transmission for later. It reports false, with *launch untouched, when the
// ring is empty or the descriptor is of another kind. HasPending takes the same lock again, which
// the recursive mutex allows.
bool GbeDmaEngine::PeekLaunchTime(u32 queue, u32 *launch)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const u32 block = TxBlock(queue);
    const u64 base = (u64)Reg(block + 0x04) << 32 | Reg(block);
    u8 raw[16];
    if (!memory_ || !HasPending(queue) || !memory_->Read(base + (u64)Reg(block + 0x10) * 16, raw, sizeof(raw)))
        return false;
    if (Word(raw, 2) != kLaunchContext || Word(raw, 3) != 0)
        return false;
    *launch = Word(raw, 1);
    return true;
}

// Sends up to the given number of frames without asking gate_, so frames that TailWritten left
// waiting can be sent from here. Returns how many were finished.
u32 GbeDmaEngine::TransmitFrames(u32 queue, u32 frames)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!memory_ || !(Reg(kTctl) & 0x2u) || transmit_hung_)
        return 0;
    return ProcessQueue(queue, frames);
}

// Walks the ring from head to tail. Context descriptors update the queue's offload settings, data
// descriptors gather bytes in pending, and an end-of-packet bit hands the gathered frame to
// FinishFrame.
u32 GbeDmaEngine::ProcessQueue(u32 queue, u32 frames)
{
    u32 finished = 0;
    const u32 block = TxBlock(queue);
    const u64 base = (u64)Reg(block + 0x04) << 32 | Reg(block);
    // The length register is in bytes and a descriptor takes 16, so 4096 means 256 descriptors.
    const u32 count = Reg(block + 0x08) / 16;
    u32 head = Reg(block + 0x10);
    const u32 tail = Reg(block + 0x18);
    // Pointers outside the ring, or a ring of no length, stop here before any memory is touched.
    if (count == 0 || head >= count || tail >= count)
        return 0;
    // Both live in the engine rather than on the stack, so a frame whose descriptors arrive over
    // several tail writes is continued, and a context holds for later frames too.
    Pending &pending = pending_[queue];
    Context &context = contexts_[queue];
    // The guard limits a call to one trip round the ring. The frame limit counts finished frames,
    // so context descriptors and partial frames do not use it up.
    for (u32 guard = 0; head != tail && guard < count && finished < frames; guard++) {
        const u64 at = base + (u64)head * 16;
        u8 raw[16];
        if (!memory_->Read(at, raw, sizeof(raw)))
            break;
        u32 w[4] = {Word(raw, 0), Word(raw, 1), Word(raw, 2), Word(raw, 3)};
        // Bit 29 marks the extended layouts and bits 20-23 tell them apart. Anything that is not
        // one of the four tested types is handled as a plain data descriptor.
        const u32 type = w[2] & 0x20F00000u;
        if (type == 0x20000000u) {
            // Extended context: explicit header offsets.
            context.valid = true;
            TxOffload &o = context.offload;
            o = TxOffload();
            o.mac_length = w[0] & 0xFF;
            const u32 ip_end = w[0] >> 16;
            // The descriptor gives the offset of the last IP byte, so the length needs the extra
            // one: a MAC length of 14 and an end of 33 make 20. An end before the start gives 0
            // instead of wrapping.
            o.ip_length = ip_end >= o.mac_length ? ip_end - o.mac_length + 1 : 0;
            const u32 header = (w[3] >> 8) & 0xFF;
            const u32 l4_start = w[1] & 0xFF;
            // The header length covers all headers, so the start of layer 4 is taken off: 54 less
            // 34 leaves 20.
            o.l4_length = header > l4_start ? header - l4_start : 0;
            o.mss = w[3] >> 16;
        } else if (type == 0x20200000u) {
            // Advanced context: MAC and IP header lengths, L4 length and MSS.
            context.valid = true;
            TxOffload &o = context.offload;
            o = TxOffload();
            // Here the lengths come directly in bit fields: 0x1C14 in the low half means 20 bytes
            // of IP header and 14 of MAC header.
            o.ip_length = w[0] & 0x1FF;
            o.mac_length = (w[0] >> 9) & 0x7F;
            o.l4_length = (w[3] >> 8) & 0xFF;
            o.mss = w[3] >> 16;
            pending.tag = (u16)(w[0] >> 16);
            context.sa_index = w[1] & 0xFFu;
        } else {
            const u64 buffer = (u64)w[1] << 32 | w[0];
            const u32 length = w[2] & 0xFFFF;
            const size_t old = pending.bytes.size();
            pending.bytes.resize(old + length);
            // A buffer that cannot be read adds no bytes, so the gathered data is cut back to its
            // former size.
            if (length && !memory_->Read(buffer, pending.bytes.data() + old, length))
                pending.bytes.resize(old);
            if (type == 0x20100000u || type == 0x20300000u) {
                const bool advanced = type == 0x20300000u;
                // Starts from a copy of the context, so the flags of this descriptor do not change
                // the settings kept for later frames.
                TxOffload o = context.valid ? context.offload : TxOffload();
                o.ip_checksum = (w[3] & (1u << 8)) != 0;
                o.l4_checksum = (w[3] & (1u << 9)) != 0;
                o.segment = advanced ? (w[2] & (1u << 31)) != 0 : (w[2] & (1u << 26)) != 0;
                pending.stamp = advanced ? (w[2] & (1u << 19)) != 0 : (w[3] & (1u << 4)) != 0;
                pending.offload = o;
                if (advanced && (w[3] & kCmTagRequest))
                    pending.cm_tag = true;
                if (advanced && (w[3] & kIpSecRequest)) {
                    pending.ipsec = true;
                    // The index is copied now, so a later context descriptor cannot change the
                    // association of a frame already being gathered.
                    pending.sa_index = context.sa_index;
                }
                if (advanced && (w[2] & kVle))
                    pending.vlan = true;
            } else if (w[2] & kVle) {
                pending.vlan = true;
                pending.tag = (u16)(w[3] >> 16);
            }
            pending.crc = (w[2] & kIfcs) != 0;
            if (w[2] & kEop) {
                // FinishFrame leaves pending empty again, and the observers run after that, with
                // the frame already sent.
                FinishFrame(queue, pending);
                finished++;
                if (sent_observer_)
                    sent_observer_(queue);
                if (dma_observer_)
                    dma_observer_();
            }
            // Only the last dword is written back, at byte 12, so the buffer address in the
            // descriptor stays readable. It happens after the frame was handled, so a host that
            // sees the done bit may reuse the buffer.
            if (w[2] & kRs) {
                w[3] |= kDone;
                const u8 done[4] = {(u8)w[3], (u8)(w[3] >> 8), (u8)(w[3] >> 16), (u8)(w[3] >> 24)};
                memory_->Write(at + 12, done, 4);
            }
        }
        head = head + 1 < count ? head + 1 : 0;
    }
    // The head register is updated once, after the loop, so it moves over the whole batch in one
    // step.
    SetReg(block + 0x10, head);
    const u32 write_back = Reg(block + 0x38);
    // Bit 0 turns on copying the head to host memory. The two low bits are not part of the address
    // and are masked off.
    if (write_back & 1u) {
        const u64 address = (u64)Reg(block + 0x3C) << 32 | (write_back & ~3u);
        const u8 bytes[4] = {(u8)head, (u8)(head >> 8), (u8)(head >> 16), (u8)(head >> 24)};
        memory_->Write(address, bytes, 4);
    }
    return finished;
}

// Turns the gathered bytes into one or more frames, several when segmentation applies, and
// finishes each in a fixed order: VLAN tag, congestion tag, padding, protection, tap, Send.
void GbeDmaEngine::FinishFrame(u32 queue, Pending &pending)
{
    TxOffload offload = pending.offload;
    // With insertion switched off the offload still runs, so segmentation works, but it is told to
    // leave the checksums alone.
    if (!checksum_insertion_) {
        offload.ip_checksum = offload.l4_checksum = false;
        offload.no_insertion = true;
    }
    std::vector<Frame> frames = ApplyTxOffload(std::move(pending.bytes), offload);
    for (Frame &frame : frames) {
        if (pending.vlan)
            InsertVlanTag(frame, pending.tag);
        // A zero Ethertype in the register turns the tag off even when the descriptor asks for it.
        if (const u16 type = (u16)(Reg(kCmTagEthertype) >> 16); pending.cm_tag && type && frame.size() >= 14) {
            // The congestion-management tag: its Ethertype, 0 and the
            // complement of the queue's number, behind any VLAN tag.
            const size_t at = frame[12] == 0x81 && frame[13] == 0x00 ? 16 : 12;
            // The last byte is the inverted queue number: queue 1 gives 0xFE.
            const u8 tag[4] = {(u8)(type >> 8), (u8)type, 0, (u8)~queue};
            frame.insert(frame.begin() + at, tag, tag + 4);
        }
        // Padding follows the tags, so their bytes count towards the 60, which leaves out the 4
        // bytes of check sequence.
        if ((Reg(kTctl) & 0x8u) && frame.size() < kMinFrame)
            frame.resize(kMinFrame, 0);
        if (pending.ipsec && protect_)
            protect_(frame, pending.sa_index);
        if (tap_)
            tap_->Sent(frame, pending.stamp);
        Send(std::move(frame));
    }
    // Clears bytes, flags and tag together, so nothing of this frame carries over into the next
    // one on the queue.
    pending = Pending();
}

// The frame is the engine's own from here: after the copy kept among the
// sent frames it travels on to the receiver without another copy.
void GbeDmaEngine::Send(Frame frame)
{
    // A blocked frame disappears before the log, the capture and the statistics, so it leaves no
    // trace as a sent frame.
    if (block_ && block_(frame))
        return;
    // Logging and counting come before the faults and the link test, so a frame that is lost later
    // still counts as sent.
    sent_.Append(frame);
    sent_count_++;
    pcap_.Write(frame, clock_ ? clock_->Peek() : 0);
    CountTransmit(frame);
    // The last frame sent is kept in the transmit half of the packet buffer.
    std::copy_n(frame.begin(), std::min<size_t>(frame.size(), kPacketBufferBytes / 2),
                packet_buffer_.begin() + kPacketBufferBytes / 2);
    Frame foreign;
    u8 errors = 0;
    // The extra foreign frame, if there is one, travels first. The real one follows only if the
    // faults let it through.
    const bool carried = ApplyFaults(frame, &errors, &foreign);
    if (!foreign.empty())
        Carry(std::move(foreign), 0);
    if (carried)
        Carry(std::move(frame), errors);
}

// Chooses the destination, first match first: a switch that takes the frame, loopback, which needs
// no link, then the cable, which does. Without link or peer the frame is silently gone.
void GbeDmaEngine::Carry(Frame frame, u8 errors)
{
    if (switch_ && switch_(frame, errors))
        return;
    if (MacLoopback() || PhyLoopback() || (loopback_probe_ && loopback_probe_())) {
        Deliver(std::move(frame), errors);
        return;
    }
    if (!phy_ || !phy_->link_up())
        return;
    if (cable_ == "loopback") {
        Deliver(std::move(frame), errors);
        return;
    }
    // The depth limit ends the nesting when delivery to the peer makes it answer straight away and
    // that answer leads back here.
    if (CableEnd *peer = CablePeer(this, cable_); peer && depth_ < 4) {
        depth_++;
        peer->FromCable(frame, errors);
        depth_--;
    }
}

void GbeDmaEngine::Receive(const Frame &frame, u8 errors)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Deliver(frame, errors);
}

// Decides on the destination address alone; VLAN filtering comes later in Deliver. A frame shorter
// than an Ethernet header is refused.
bool GbeDmaEngine::Accepted(const Frame &frame)
{
    if (frame.size() < 14)
        return false;
    const u32 rctl = Reg(kRctl);
    const bool broadcast = std::all_of(frame.begin(), frame.begin() + 6, [](u8 b) { return b == 0xFF; });
    // Broadcast is settled by RCTL bit 15 alone: neither the promiscuous bits nor the exact
    // filters can let it in when that bit is clear.
    if (broadcast)
        return (rctl & (1u << 15)) != 0;
    // The group bit selects the promiscuous bit that applies: bit 4 for multicast, bit 3 for
    // unicast.
    if ((frame[0] & 1) ? (rctl & (1u << 4)) != 0 : (rctl & (1u << 3)) != 0)
        return true;
    if (!accept_address_.empty() && std::equal(accept_address_.begin(), accept_address_.end(), frame.begin()))
        return true;
    // The exact filters: a receive-address entry holds a unicast or a
    // multicast address alike.
    for (u32 i = 0; i < 24; i++) {
        // The table is in two pieces: entry 1 is at 0x5408 and entry 16 begins the second piece at
        // 0x54E0.
        const u32 low_offset = i < 16 ? 0x5400 + 8 * i : 0x54E0 + 8 * (i - 16);
        const u32 high = Reg(low_offset + 4);
        if (!(high & 0x80000000u))
            continue;
        const u32 low = Reg(low_offset);
        // The low register holds the first four address bytes, the first one in its lowest bits,
        // and the high register the last two. Its bit 31 marks the entry as valid.
        const u8 address[6] = {(u8)low, (u8)(low >> 8), (u8)(low >> 16), (u8)(low >> 24), (u8)high, (u8)(high >> 8)};
        if (std::equal(address, address + 6, frame.begin()))
            return true;
    }
    return false;
}

// Takes a frame through the receive stages in order: enable, error and length tests, address and
// VLAN filters, checksums, diversion, queue choice and the ring. Callers hold the lock.
void GbeDmaEngine::Deliver(Frame frame, u8 errors)
{
    const u32 rctl = Reg(kRctl);
    if (!(rctl & 0x2u)) {
        dropped_count_++;
        return;
    }
    const bool bad = (errors & (kCrcError | kSymbolError | kReceiveError)) != 0;
    if (errors & kCrcError)
        Count(0x4000, 1);
    if (errors & kReceiveError)
        Count(0x400C, 1);
    // RCTL bit 2 lets damaged frames through with their error bits; otherwise they end here, after
    // the error counters were stepped.
    if (bad && !(rctl & 0x4u)) {
        dropped_count_++;
        return;
    }
    const bool tagged = frame.size() >= 18 && frame[12] == 0x81 && frame[13] == 0x00;
    // The limits include the 4-byte check sequence, which the frame does not carry yet: 1514 bytes
    // pass untagged and 1515 need RCTL bit 5.
    const size_t limit = tagged ? 1522 : 1518;
    if (frame.size() + 4 > limit && !(rctl & (1u << 5))) {
        Count(0x40AC, 1);
        dropped_count_++;
        return;
    }
    if (!Accepted(frame)) {
        dropped_count_++;
        return;
    }
    bool vlan = false;
    u16 tag = 0;
    if (tagged) {
        const u16 id = (u16)((frame[14] << 8 | frame[15]) & 0xFFF);
        // The table has one bit for each VLAN ID: ID 100 is bit 4 of the register at 0x560C. The
        // leaking ID passes whatever its bit says.
        if ((rctl & (1u << 18)) && (int)id != vlan_leak_ && !((Reg(kVfta + 4 * (id / 32)) >> (id % 32)) & 1u)) {
            dropped_count_++;
            return;
        }
        // The tag is taken out only after the filter has used it; the checksum tests below then
        // see the shortened frame.
        if (Reg(kCtrl) & (1u << 30))
            vlan = StripVlanTag(frame, &tag);
    }
    const u32 rxcsum = Reg(kRxcsum);
    // Checksum faults only mark the frame. bad was worked out earlier, so such a frame still
    // counts as received and reaches the host with its error bits.
    if ((rxcsum & (1u << 8)) && !IpChecksumGood(frame))
        errors |= kIpChecksumError;
    if ((rxcsum & L4CheckBit(frame)) && !L4ChecksumGood(frame))
        errors |= kL4ChecksumError;
    if (!bad)
        CountReceive(frame);
    // The observer also sees frames that are diverted next, and those have been counted as
    // received although they do not reach a ring.
    if (receive_observer_)
        receive_observer_(frame);
    if (divert_ && divert_(frame))
        return;
    // Received frames use the first half of the packet buffer and sent ones the second, so neither
    // overwrites the other.
    std::copy_n(frame.begin(), std::min<size_t>(frame.size(), kPacketBufferBytes / 2), packet_buffer_.begin());
    // The tap, when there is one, may replace the configured queue, and the misrouting fault has
    // the last word.
    u32 queue = tap_ ? tap_->Received(frame, steer_) : steer_;
    queue = misroute_.Steer(queue);
    const SecurityMarks marks = inspect_ ? inspect_(frame) : SecurityMarks();
    // Unless RCTL bit 26 strips it, the host gets the check sequence too. Flipping its last byte
    // makes a frame marked with a CRC error really fail the check.
    if (!(rctl & (1u << 26))) {
        AppendFcs(frame);
        if (errors & kCrcError)
            frame.back() ^= 0xFF;
    }
    WriteReceive(queue, frame, errors, vlan, tag, marks);
}

// Returns how many descriptors a frame needs and reports the buffer size and the free descriptors
// through the pointers. In a ring of 256 with head 250 and tail 4, ten are free; equal pointers
// mean none, and so do pointers outside the ring.
u32 GbeDmaEngine::Room(u32 queue, size_t bytes, u32 *buffer_size, u32 *available)
{
    const u32 block = RxBlock(queue);
    const u32 count = Reg(block + 0x08) / 16;
    const u32 head = Reg(block + 0x10), tail = Reg(block + 0x18);
    const u32 rctl = Reg(kRctl);
    *buffer_size = (Reg(block + 0x0C) & 0x7F) * 1024;
    // A zero size in the queue's own register falls back to the global one, where bits 16-17
    // choose the size and bit 25 selects the table of larger buffers.
    if (*buffer_size == 0) {
        static const u32 kPlain[4] = {2048, 1024, 512, 256};
        static const u32 kExtended[4] = {2048, 16384, 8192, 4096};
        const u32 code = (rctl >> 16) & 3u;
        *buffer_size = (rctl & (1u << 25)) ? kExtended[code] : kPlain[code];
    }
    *available = count && head < count && tail < count ? (tail + count - head) % count : 0;
    // Rounded up: 1518 bytes take one 2048-byte buffer or six of 256. An empty frame still uses
    // one descriptor.
    return std::max<u32>(1, (u32)((bytes + *buffer_size - 1) / *buffer_size));
}

void GbeDmaEngine::WriteReceive(u32 queue, const Frame &frame, u8 errors, bool vlan, u16 tag,
                                const SecurityMarks &marks)
{
    const u32 block = RxBlock(queue);
    const u64 base = (u64)Reg(block + 0x04) << 32 | Reg(block);
    const u32 count = Reg(block + 0x08) / 16;
    u32 head = Reg(block + 0x10);
    const u32 srrctl = Reg(block + 0x0C);
    // Either the queue's descriptor type field or the global bit 15 of RFCTL selects the advanced
    // write-back format.
    const bool advanced = ((srrctl >> 25) & 7u) != 0 || (Reg(kRfctl) & 0x8000u) != 0;
    u32 buffer_size = 0, available = 0;
    const u32 needed = Room(queue, frame.size(), &buffer_size, &available);
    // A ring with no length has not been set up yet, so a limited number of frames is kept for
    // ReleaseHeld. Beyond that limit they count as missed.
    if (available < needed && count == 0 && held_[queue].size() < kHeldFrames) {
        held_[queue].push_back({frame, errors, vlan, tag, marks});
        return;
    }
    // With transmit flow control on (CTRL.TFCE) a full ring pauses the link
    // partner: the frame waits on the wire, behind those already waiting,
    // until the host gives descriptors back.
    const bool pausing = count != 0 && (Reg(kCtrl) & kTransmitFlowControl) != 0;
    // A frame also waits when there is room but others are already queued, or it would overtake
    // them. releasing_ switches this off while ReleaseHeld hands frames in, since they would
    // otherwise go straight back into the queue.
    if (pausing && !releasing_ && (available < needed || !held_[queue].empty())) {
        if (held_[queue].size() < kPausedFrames) {
            held_[queue].push_back({frame, errors, vlan, tag, marks});
            return;
        }
    }
    // A frame that needs more descriptors than are free is dropped whole; none of it is written
    // into the ring.
    if (available < needed) {
        Count(0x4010, 1); // missed
        Count(0x40A0, 1); // no receive buffers
        dropped_count_++;
        return;
    }
    const u32 rxcsum = Reg(kRxcsum);
    const FrameLayout layout = ReadLayout(frame);
    u8 status = 0;
    // These status bits say only that a check was made; its result is in the error bits from
    // Deliver.
    if ((rxcsum & (1u << 8)) && layout.ip_version == 4)
        status |= kStatusIpChecked;
    if ((rxcsum & L4CheckBit(frame)) && layout.valid)
        status |= kStatusTcpChecked;
    if (vlan)
        status |= kStatusVlan;
    size_t done = 0;
    for (u32 k = 0; k < needed; k++) {
        const u64 at = base + (u64)head * 16;
        u8 raw[16];
        if (!memory_->Read(at, raw, sizeof(raw)))
            break;
        const u64 buffer = (u64)Word(raw, 1) << 32 | Word(raw, 0);
        const u32 chunk = (u32)std::min<size_t>(buffer_size, frame.size() - done);
        if (chunk)
            memory_->Write(buffer, frame.data() + done, chunk);
        done += chunk;
        // Earlier descriptors of a long frame show only the done bit and their byte count. End of
        // packet, checks, errors and the VLAN tag belong to the last one.
        const bool last = k + 1 == needed;
        const u8 state = (u8)(kStatusDone | (last ? kStatusEop | status : 0));
        const u8 error_byte = last ? errors : 0;
        u32 w[4];
        // The advanced format overwrites the buffer address, so the host has to fill it in again
        // before reuse; the plain format puts the address back unchanged.
        if (advanced) {
            w[0] = last ? marks.word0 | PacketTypeBits(layout) : 0;
            w[1] = last ? marks.word1 : 0;
            w[2] = state | (u32)error_byte << 24 | (last ? marks.word2 : 0);
            w[3] = chunk | (u32)(vlan && last ? tag : 0) << 16;
        } else {
            w[0] = Word(raw, 0);
            w[1] = Word(raw, 1);
            w[2] = chunk;
            w[3] = state | (u32)error_byte << 8 | (u32)(vlan && last ? tag : 0) << 16;
        }
        u8 out[16];
        for (int i = 0; i < 4; i++)
            for (int b = 0; b < 4; b++)
                out[4 * i + b] = (u8)(w[i] >> (8 * b));
        // The descriptor follows its data, so a set done bit means the buffer is already filled.
        memory_->Write(at, out, sizeof(out));
        head = head + 1 < count ? head + 1 : 0;
    }
    SetReg(block + 0x10, head);
    if (dma_observer_)
        dma_observer_();
}

// A VF's counters step from what its view reads; the others' in place.
void GbeDmaEngine::Count(u32 offset, u64 amount)
{
    if (!view_)
        registers_->Add(offset, (u32)amount);
    else
        SetReg(offset, Reg(offset) + (u32)amount);
}

void GbeDmaEngine::Count64(u32 low_offset, u64 amount)
{
    if (!view_) {
        registers_->Add64(low_offset, amount);
        return;
    }
    // With a view both halves are joined before adding, so a low half of 0xFFFFFFFF carries into
    // the high one.
    const u64 value = ((u64)Reg(low_offset + 4) << 32 | Reg(low_offset)) + amount;
    SetReg(low_offset, (u32)value);
    SetReg(low_offset + 4, (u32)(value >> 32));
}


void GbeDmaEngine::CountTransmit(const Frame &frame)
{
    // Octet counts and size classes include the 4-byte check sequence, so a padded 60-byte frame
    // counts as 64.
    const u64 wire = frame.size() + 4;
    Count(0x4080, 1); // good packets transmitted
    Count(0x40D4, 1); // total packets transmitted
    Count64(0x4090, wire);
    Count64(0x40C8, wire);
    Count(0x40D8 + 4 * SizeBucket(wire), 1);
    // A broadcast address has the group bit set as well, so it is tested first to keep such frames
    // out of the multicast count.
    const bool broadcast = frame.size() >= 6 && std::all_of(frame.begin(), frame.begin() + 6, [](u8 b) { return b == 0xFF; });
    if (broadcast)
        Count(0x40F4, 1);
    else if (!frame.empty() && (frame[0] & 1))
        Count(0x40F0, 1);
}

void GbeDmaEngine::CountReceive(const Frame &frame)
{
    const u64 wire = frame.size() + 4;
    Count(0x4074, 1); // good packets received
    Count(0x40D0, 1); // total packets received
    Count64(0x4088, wire);
    Count64(0x40C0, wire);
    Count(0x405C + 4 * SizeBucket(wire), 1);
    const bool broadcast = frame.size() >= 6 && std::all_of(frame.begin(), frame.begin() + 6, [](u8 b) { return b == 0xFF; });
    if (broadcast)
        Count(0x4078, 1);
    else if (!frame.empty() && (frame[0] & 1))
        Count(0x407C, 1);
}

// Runs on each write of a receive tail and does nothing while no frame waits or the ring still has
// no length.
void GbeDmaEngine::ReleaseHeld(u32 queue)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (held_[queue].empty() || Reg(RxBlock(queue) + 0x08) == 0)
        return;
    if (Reg(kCtrl) & kTransmitFlowControl) {
        // Paused frames go in as far as the ring has room, in order.
        releasing_ = true;
        while (!held_[queue].empty()) {
            // Copied, not referenced, because the entry is popped before the frame is written.
            const Held h = held_[queue].front();
            u32 buffer_size = 0, available = 0;
            if (Room(queue, h.frame.size(), &buffer_size, &available) > available)
                break; // no room yet: it keeps waiting
            held_[queue].pop_front();
            WriteReceive(queue, h.frame, h.errors, h.vlan, h.tag, h.marks);
        }
        releasing_ = false;
        return;
    }
    // Without flow control each waiting frame gets a single try, in order, and one that does not
    // fit is counted as missed by WriteReceive.
    std::deque<Held> waiting;
    waiting.swap(held_[queue]);
    for (const Held &h : waiting)
        WriteReceive(queue, h.frame, h.errors, h.vlan, h.tag, h.marks);
}

void GbeDmaEngine::SteerTo(u32 queue)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A queue number out of range falls back to queue 0, which keeps steer_ usable as an index.
    steer_ = queue < kQueues ? queue : 0;
}

std::vector<Frame> GbeDmaEngine::SentFrames()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Returned by value, so the caller holds a snapshot that later traffic does not change.
    return sent_.frames();
}

void GbeDmaEngine::SetSentLogLimits(size_t entries, size_t bytes)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    sent_.SetLimits(entries, bytes);
}

// Empties only the log; sent_count_ goes on counting.
void GbeDmaEngine::ClearSentFrames()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    sent_.Clear();
}

u64 GbeDmaEngine::sent_count()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return sent_count_;
}

// Covers receive drops of every kind counted in Deliver and WriteReceive: receiver off, damaged,
// too long, filtered out or no descriptors.
u64 GbeDmaEngine::dropped_count()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return dropped_count_;
}

} // namespace zkt::sim
