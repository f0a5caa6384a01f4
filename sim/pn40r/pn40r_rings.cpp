// The switch host interface PEP's descriptor rings and switch loopback.
#include "sim/pn40r/pn40r_rings.h"

#include "sim/blocks/packets.h"
#include "sim/blocks/toeplitz.h"
#include "sim/core/model_settings.h"
#include "sim/core/physical_memory.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Carries frames from the transmit rings through the switch loopback into the receive rings,
// working on the model's register file and physical memory. A stored register write enters at
// Written, which collects the slots handed over; Hand runs them at once or schedules them on the
// virtual clock, and Process takes each through Send, Put, Loop and Land. Attach has to come
// first, since Written ignores writes until there is a register file. Heads and counters are set
// directly in the registers, so the engine's own updates do not come back through Written.
constexpr u32 kTxBase = 0x8000, kRxBase = 0x4000, kStride = 64;
constexpr u32 kLength = 2, kHead = 4, kTail = 5, kControl = 6, kSrrctl = 9, kHeadWriteBack = 0x10;
constexpr u32 kTxPackets = 9, kTxBytes = 0xA, kRxPackets = 0xA, kRxDrops = 0xB, kRxBytes = 0xC;
constexpr u32 kTxEnable = 1u << 14, kPushMode = 1u << 28, kRxEnable = 1;
constexpr u32 kLoopbackControl = 1, kSwitchLoopback = 1u << 2;
constexpr u32 kRssKey = 0x800, kRssKeyWords = 10, kRedirection = 0x1000, kRssControl = 0x2100, kDecoder = 0x38;
constexpr u32 kQueueMap = 0x3000, kVlanTable = 0x14000;
constexpr u8 kDone = 0x80, kInsertChecksums = 0x04, kSegment = 0x08, kHostVlan = 0x20;
constexpr u16 kStatusDone = 0x1, kStatusEnd = 0x2;
// The receive checksum checks: IPv4 header checked (bit 3) and wrong (bit
// 15), TCP or UDP checksum checked (bit 4) and wrong (bit 14).
constexpr u16 kStatusIpChecked = 0x8, kStatusL4Checked = 0x10, kStatusL4Error = 0x4000, kStatusIpError = 0x8000;

// The checked bits depend on the frame's kind and the error bits join them on a mismatch: a TCP
// frame over IPv4 with a good header and a wrong TCP checksum gives 0x8 | 0x10 | 0x4000 = 0x4018.
// IPv6 has no header checksum, so it sets neither IP bit.
u16 ChecksumStatus(const Frame &frame)
{
    const FrameLayout layout = ReadLayout(frame);
    u16 status = 0;
    if (layout.ip_version == 4)
        status |= kStatusIpChecked | (IpChecksumGood(frame) ? 0 : kStatusIpError);
    if (layout.valid && (layout.protocol == 6 || layout.protocol == 17))
        status |= kStatusL4Checked | (L4ChecksumGood(frame) ? 0 : kStatusL4Error);
    return status;
}

// Tx(3, kTail) is 0x8000 + 64 * 3 + 5 = 0x80C5. The queue is not checked here; callers keep it
// below 128.
u32 Tx(u32 queue, u32 field) { return kTxBase + kStride * queue + field; }
u32 Rx(u32 queue, u32 field) { return kRxBase + kStride * queue + field; }

u64 Base(const std::vector<u32> &regs, u32 low) { return (u64)regs[low] | (u64)regs[low + 1] << 32; }

void Put16(u8 *at, u16 value)
{
    at[0] = (u8)value;
    at[1] = (u8)(value >> 8);
}
void Put32(u8 *at, u32 value)
{
    for (int i = 0; i < 4; i++)
        at[i] = (u8)(value >> (8 * i));
}

// The RSS type of a frame's layout, 0 for a frame that is not hashed: 1
// TCP over IPv4, 2 IPv4, 3 TCP over IPv6, 5 IPv6, 7 UDP over IPv4, 8 UDP
// over IPv6.
u8 RssType(const FrameLayout &layout)
{
    // A frame without a valid layout counts as neither TCP nor UDP, so an IP frame of that kind
    // still gets the plain type, 2 or 5.
    const bool tcp = layout.valid && layout.protocol == 6, udp = layout.valid && layout.protocol == 17;
    if (layout.ip_version == 4)
        return tcp ? 1 : udp ? 7 : 2;
    if (layout.ip_version == 6)
        return tcp ? 3 : udp ? 8 : 5;
    return 0;
}

} // namespace

// Keeps pointers without owning them, so their targets have to outlive this object and any send
// still scheduled. A null clock is allowed: frames then leave without delay and the pcap time is
// 0.
void Pn40rRings::Attach(std::vector<u32> *regs, std::function<u32(u32)> read, PhysicalMemory *memory,
                        VirtualClock *clock, std::recursive_mutex *lock)
{
    regs_ = regs;
    read_ = std::move(read);
    memory_ = memory;
    clock_ = clock;
    lock_ = lock;
}

// Asks the faults first and tries the data path's own keys when they do not take the key. A false
// result with `handled` true means a refused value, with `handled` false an unknown key.
bool Pn40rRings::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    const bool taken = faults_.Configure(key, value, error, handled);
    if (*handled)
        return taken;
    *handled = true;
    if (key == "tx-delay-us") {
        unsigned long number = 0;
        if (value == "never") {
            delay_ns_ = kNever;
            return true;
        }
        if (!ParseSettingNumber(value, 1000000000, &number))
            return RefuseSetting(error, "tx-delay-us takes microseconds or never");
        // Widened before the multiplication, so 1000000000 microseconds become 10^12 ns without
        // overflow where unsigned long has 32 bits.
        delay_ns_ = (u64)number * 1000;
        return true;
    }
    if (key == "loopback-lose" || key == "loopback-corrupt") {
        unsigned long number = 0;
        // Zero is refused because Put counts a looped frame before looking it up, so the first one
        // has number 1.
        if (!ParseSettingNumber(value, 0xFFFFFFFFul, &number) || number == 0)
            return RefuseSetting(error, key + " takes a frame number from 1");
        (key == "loopback-lose" ? lose_ : corrupt_).insert(number);
        return true;
    }
    if (key == "pcap") {
        if (!pcap_.Open(value))
            return RefuseSetting(error, "pcap is a file that can be written");
        return true;
    }
    *handled = false;
    return false;
}

// Joins the low word and the 16 bits above it, so a carry crosses the words: 0xFFFFFF00 + 0x200
// leaves 0x100 in the low word and 1 in the high one. The sum wraps at 2^48.
void Pn40rRings::Add48(u32 low_word, u64 amount)
{
    const u64 value = ((u64)Reg(low_word) | (u64)(Reg(low_word + 1) & 0xFFFF) << 32) + amount;
    Set(low_word, (u32)value);
    Set(low_word + 1, (u32)(value >> 32) & 0xFFFF);
}

bool Pn40rRings::TxEnabled(u32 queue) { return read_(Tx(queue, kControl)) & kTxEnable; }

void Pn40rRings::Written(u32 word, u32 value)
{
    if (!regs_)
        return;
    if (IsPushWindow(word)) {
        const u32 offset = word - kPushWindow;
        // Offset 2071 is queue 2, slot 5, word 3: 2071 / 1024 = 2, and the remaining 23 / 4 = 5.
        const u32 queue = offset / 1024, slot = offset % 1024 / 4;
        // Word 3 is the trigger, so the other three words of the slot have to be stored before it.
        if (offset % 4 != 3 || !TxEnabled(queue) || !(Reg(Tx(queue, kControl)) & kPushMode))
            return;
        // The descriptor is copied now, so a later write to the same window slot does not change a
        // send that is still delayed.
        Handed handed{slot, true, {}};
        for (u32 k = 0; k < 4; k++)
            Put32(&handed.descriptor[4 * k], Reg(word - 3 + k));
        Hand(queue, {handed});
        return;
    }
    if (word < kTxBase || word >= kTxBase + kStride * kQueues)
        return;
    const u32 queue = (word - kTxBase) / kStride, field = (word - kTxBase) % kStride;
    // A head written by the driver also moves the handover point. The head Process sets does not,
    // as it can trail handed_ while work is waiting.
    if (field == kHead)
        handed_[queue] = value;
    // The control word counts as well as the tail, so descriptors queued before the ring was
    // enabled are picked up by the write that enables it.
    if (field != kTail && field != kControl)
        return;
    const u32 control = Reg(Tx(queue, kControl));
    const u32 count = Reg(Tx(queue, kLength)) / 16;
    // A length below 16 bytes gives a count of 0, which has to stop here before the modulo
    // operations below.
    if (!(control & kTxEnable) || (control & kPushMode) || count == 0)
        return;
    // Pull mode: the slots from the last one handed over up to the tail.
    const u32 tail = Reg(Tx(queue, kTail)) % count;
    std::vector<Handed> work;
    // Walks around the ring's end: with 8 slots, a handover point of 6 and a tail of 2, it takes
    // slots 6, 7, 0 and 1. Equal indexes mean nothing new.
    for (u32 slot = handed_[queue] % count; slot != tail; slot = (slot + 1) % count)
        work.push_back({slot, false, {}});
    // Moved before the work runs, so a second tail write during the delay does not hand the same
    // slots over again.
    handed_[queue] = tail;
    if (!work.empty())
        Hand(queue, std::move(work));
}

void Pn40rRings::Hand(u32 queue, std::vector<Handed> work)
{
    // The slots already count as handed over, so work dropped here does not return when the delay
    // is changed later.
    if (delay_ns_ == kNever)
        return;
    if (delay_ns_ == 0 || !clock_) {
        Process(queue, work);
        return;
    }
    // The work is captured by value because the caller's vector is gone when the callback runs.
    // The callback takes the lock itself, whereas the immediate path runs under whatever the
    // caller holds; lock_ has to be set for it.
    clock_->ScheduleAfter(delay_ns_, [this, queue, work] {
        std::lock_guard<std::recursive_mutex> guard(*lock_);
        Process(queue, work);
    });
}

void Pn40rRings::Process(u32 queue, const std::vector<Handed> &work)
{
    // Ring length and base are read when the work runs, so a delayed batch uses the registers as
    // they stand then, not as they stood at the handover.
    const u32 count = Reg(Tx(queue, kLength)) / 16;
    const u64 ring = Base(*regs_, Tx(queue, 0));
    for (const Handed &handed : work) {
        if (count == 0 || handed.slot >= count)
            continue; // a push slot beyond the ring has no place to mark done
        Handed taken = handed;
        const u64 at = ring + 16ull * handed.slot;
        if (!handed.pushed && !memory_->Read(at, taken.descriptor.data(), 16))
            continue;
        // Comes before the done bit, which tells the driver that the slot is finished: by then the
        // buffer has been copied. A descriptor that sends nothing, such as one of length 0, is
        // marked done too.
        Send(queue, taken);
        u8 flags = 0;
        // Changes the one flag byte in ring memory and keeps its other bits. For a pushed slot as
        // well the byte comes from the ring, not from the window.
        if (memory_->Read(at + 15, &flags, 1)) {
            flags |= kDone;
            memory_->Write(at + 15, &flags, 1);
        }
        const u32 head = (handed.slot + 1) % count;
        Set(Tx(queue, kHead), head);
        if (const u64 write_back = Base(*regs_, Tx(queue, kHeadWriteBack)))
            memory_->Write(write_back, &head, sizeof(head));
    }
}

void Pn40rRings::Send(u32 queue, const Handed &handed)
{
    const u8 *d = handed.descriptor.data();
    u64 address = 0;
    for (int i = 7; i >= 0; i--)
        address = address << 8 | d[i];
    const u32 length = (u32)(d[8] | d[9] << 8);
    if (length == 0)
        return;
    Frame frame(length);
    if (!memory_->Read(address, frame.data(), length))
        return;
    // TagSent counts tagged descriptors, so it is called once here and its result is shared by
    // every segment. Descriptors with no length or an unreadable buffer return earlier and are not
    // counted.
    const Sending sending{(d[15] & kHostVlan) != 0, faults_.TagSent((u16)(d[10] | d[11] << 8))};
    const TxOffload offload = Offload(d, frame);
    std::vector<Frame> frames = ApplyTxOffload(std::move(frame), offload);
    // A frame that asks for segmentation but fits in one piece is not lost.
    const bool lost = offload.segment && frames.size() > 1 && faults_.segments_lost();
    for (Frame &out : frames) {
        faults_.AfterInsertion(out);
        Put(queue, std::move(out), sending, lost);
    }
}

// Flag bit 2 asks for the IPv4 header and TCP or UDP checksums, bit 3 with
// it for TCP segmentation into segments of the size in bytes 12-13 behind
// the headers whose length byte 14 holds.
TxOffload Pn40rRings::Offload(const u8 *d, const Frame &frame) const
{
    TxOffload offload;
    const u8 flags = d[15];
    // The default offload also leaves segmentation off, so with checksum insertion off a large
    // frame goes out in one piece even when flag bit 3 is set.
    if (!(flags & kInsertChecksums) || faults_.checksums_off())
        return offload;
    offload.ip_checksum = offload.l4_checksum = true;
    if (!(flags & kSegment))
        return offload;
    offload.segment = true;
    offload.mss = (u32)(d[12] | d[13] << 8);
    const FrameLayout layout = ReadLayout(frame);
    // Byte 14 counts from the start of the frame: 54 with the TCP header at offset 34 leaves a
    // header of 20 bytes. A smaller value keeps the default length.
    if (d[14] > layout.l4_offset)
        offload.l4_length = d[14] - layout.l4_offset;
    return offload;
}

void Pn40rRings::Put(u32 queue, Frame frame, const Sending &sending, bool lost)
{
    // The tag goes in first, so the byte counter, the pcap file and the sent log see the frame as
    // it leaves, tag included. Each segment passes here and counts as a packet of its own.
    if (sending.tag)
        InsertVlanTag(frame, sending.tag);
    Set(Tx(queue, kTxPackets), Reg(Tx(queue, kTxPackets)) + 1);
    Add48(Tx(queue, kTxBytes), frame.size());
    if (pcap_.is_open())
        pcap_.Write(frame, clock_ ? clock_->Peek() : 0);
    sent_.Append(frame);
    if (!(Reg(kLoopbackControl) & kSwitchLoopback))
        return;
    // The increment stands on the left of the test so that frames lost as segments are numbered
    // too. Frames sent with the loopback off get no number.
    if (lose_.count(++looped_) || lost) {
        dropped_++;
        return;
    }
    // Applied after logging, so the pcap file and the sent log keep the intact bytes.
    if (corrupt_.count(looped_) && !frame.empty())
        frame.back() ^= 0xFF; // the last data byte comes back inverted
    Loop(queue, std::move(frame), sending);
}

// A frame whose descriptor names its VLAN (flag bit 5, in every descriptor
// the module builds) is on the VLAN of the descriptor's tag field, sent as
// its outer tag; a field of 0 puts it on no VLAN, and any tag the frame
// carries itself stays in its data. Without that bit the frame's own outer
// tag names its VLAN.
void Pn40rRings::Loop(u32 queue, Frame frame, const Sending &sending)
{
    u16 tag = 0;
    // Stripping comes before the hash and the landing, so both work on the frame without its tag.
    // A tag lost through vlan-insert-lose arrives here as 0 and, with flag bit 5 set, puts the
    // frame on no VLAN.
    const bool tagged = sending.host_vlan && !sending.tag ? false : StripVlanTag(frame, &tag);
    u32 target = Reg(kQueueMap + queue) & 0xFF;
    u32 hash = 0;
    u8 type = 0;
    if (Reg(kRssControl)) {
        const FrameLayout layout = ReadLayout(frame);
        type = RssType(layout);
        const std::vector<u8> input = RssInput(frame, layout, true);
        if (type && !input.empty()) {
            u8 key[4 * kRssKeyWords];
            for (u32 i = 0; i < kRssKeyWords; i++)
                Put32(&key[4 * i], Reg(kRssKey + i));
            hash = ToeplitzHash(key, sizeof(key), input.data(), input.size());
            const u32 decoder = Reg(kDecoder);
            // With a width of 4 the mask is 15, so a hash ending in 0xD picks entry 13: word 3 of
            // the table, byte 1. A width of 0 leaves entry 0.
            const u32 entry = hash & ((1u << ((decoder >> 24) & 7)) - 1);
            // The mask after the sum removes the neighbouring table bytes and the decoder's width
            // bits: entry value 5 with a first queue of 16 gives queue 21.
            target = ((Reg(kRedirection + entry / 4) >> (8 * (entry % 4))) + (decoder >> 16)) & 0xFF;
        } else {
            type = 0;
        }
    }
    // Steered before the VLAN and ring checks, so filtered frames count towards misroute-frame and
    // a drop is charged to the queue finally chosen. The modulo is needed because a target can
    // reach 255.
    target = faults_.Steer(target % kQueues);
    const u32 vid = tag & 0xFFF;
    // VLAN 100 is bit 4 of table word 3. An untagged frame skips the table.
    const bool filtered = tagged && !(Reg(kVlanTable + vid / 32) & (1u << (vid % 32)));
    if (filtered || !Land(target, frame, tag, hash, type)) {
        Set(Rx(target, kRxDrops), Reg(Rx(target, kRxDrops)) + 1);
        dropped_++;
    }
}

// On false, no descriptor, head or counter of the ring has changed; Loop then counts the drop.
bool Pn40rRings::Land(u32 queue, const Frame &frame, u16 tag, u32 hash, u8 rss_type)
{
    const u32 count = Reg(Rx(queue, kLength)) / 32;
    if (!(read_(Rx(queue, kControl)) & kRxEnable) || count == 0)
        return false;
    const u32 head = Reg(Rx(queue, kHead)) % count, tail = Reg(Rx(queue, kTail)) % count;
    // Equal indexes mean no free descriptor, so a ring of 8 can offer at most 7.
    if (head == tail)
        return false;
    const u64 at = Base(*regs_, Rx(queue, 0)) + 32ull * head;
    // The address has to be fetched first, because the write-back overwrites these same bytes.
    u64 buffer = 0;
    if (!memory_->Read(at, &buffer, sizeof(buffer)))
        return false;
    // A size field of 8 allows 2048 bytes. A frame is not spread over several descriptors, which
    // is why the end bit below is set unconditionally.
    const u64 buffer_size = 256ull * (Reg(Rx(queue, kSrrctl)) & 0xFF);
    if (frame.size() > buffer_size || !memory_->Write(buffer, frame.data(), frame.size()))
        return false;
    u8 write_back[32] = {};
    Put32(&write_back[0], rss_type & 0xF);
    Put32(&write_back[4], hash);
    // Computed on the frame as it arrives, so a spoiled checksum or an inverted last byte can show
    // up in the status.
    Put16(&write_back[8], kStatusDone | kStatusEnd | ChecksumStatus(frame));
    Put16(&write_back[12], (u16)frame.size());
    Put16(&write_back[14], tag);
    // Written after the data and before the head moves, so a done descriptor already has its frame
    // in the buffer.
    memory_->Write(at, write_back, sizeof(write_back));
    Set(Rx(queue, kHead), (head + 1) % count);
    Set(Rx(queue, kRxPackets), Reg(Rx(queue, kRxPackets)) + 1);
    Add48(Rx(queue, kRxBytes), frame.size());
    return true;
}

} // namespace zkt::sim
