// The simulated 100-gigabit data path: settings, queue allocation, transmit
// rings with their completions, loopback and cable, receive rings and the
// port and VSI counters.
#include "sim/ozuk/ozuk_datapath.h"

#include <algorithm>

#include "sim/blocks/model_log.h"
#include "sim/blocks/register_file.h"
#include "sim/core/model_settings.h"
#include "sim/core/physical_memory.h"
#include "sim/core/virtual_clock.h"
#include "sim/ozuk/ozuk_firmware.h"

namespace zkt::sim {

namespace {

// Moves frames between descriptor rings in simulated memory and a loopback or cable, driven by
// register writes. Install publishes the configured queue range and hooks the tail and receive
// control registers, so `queues` has to be set before it. A tail write runs Transmit, which
// gathers frames, logs and counts them and hands them to Carry; Carry applies the faults and gives
// the frame to Deliver or to the cable's other end. Deliver fills a receive ring whose head lives
// in rx_head_, while the transmit head and the tails live in registers.
constexpr u32 kDescriptor = 16;
constexpr u32 kQueueLimit = 2048;

u64 Load64(PhysicalMemory *memory, u64 at)
{
    u64 value = 0;
    memory->Read(at, &value, sizeof(value));
    return value;
}

bool ParseRange(const std::string &value, u32 *first, u32 *last)
{
    const size_t dash = value.find('-');
    unsigned long a = 0, b = 0;
    // The outputs are written only after all checks pass, so a refused text such as "7-4" leaves
    // the earlier range in place; "5-5" is a range of one queue.
    if (dash == std::string::npos || !ParseSettingNumber(value.substr(0, dash), kQueueLimit - 1, &a) ||
        !ParseSettingNumber(value.substr(dash + 1), kQueueLimit - 1, &b) || b < a)
        return false;
    *first = (u32)a;
    *last = (u32)b;
    return true;
}

// Bits [lsb, lsb + width) of a little-endian bit image.
u64 Bits(const std::vector<u8> &image, u32 lsb, u32 width)
{
    u64 value = 0;
    for (u32 i = 0; i < width; i++) {
        const u32 bit = lsb + i;
        // Bit 89, for example, is bit 1 of byte 11. Bits past the end of the image read as 0.
        if (bit / 8 < image.size() && (image[bit / 8] >> (bit % 8) & 1))
            value |= 1ull << i;
    }
    return value;
}

} // namespace

OzukDatapath::~OzukDatapath()
{
    // The cable was given this object's pointer in Configure, so it has to be withdrawn before the
    // object goes.
    UnplugCable(this);
}

bool OzukDatapath::Handles(const std::string &key)
{
    const auto named = [&](const char *name) { return key == name; };
    return std::any_of(std::begin(kSettings), std::end(kSettings), named) ||
           std::any_of(std::begin(SentFrameFaults::kSettings), std::end(SentFrameFaults::kSettings), named);
}

bool OzukDatapath::Configure(const std::string &key, const std::string &value, std::string *error)
{
    if (key == "queues") {
        if (value == "invalid") {
            // The range itself is kept: Install still shows it, without bit 31, but queue_count()
            // becomes 0 and no queue is hooked.
            valid_ = false;
            return true;
        }
        if (!ParseRange(value, &first_, &last_))
            return RefuseSetting(error, "queues is first-last (0-2047) or invalid");
        valid_ = true;
        return true;
    }
    if (FrameFaults::Handles(key))
        return frame_faults_.Configure(key, value, error);
    // The extra flag tells a key that belongs elsewhere from a refused value; the result alone
    // could not.
    if (bool handled = false, ok = sent_faults_.Configure(key, value, error, &handled); handled)
        return ok;
    if (key == OzukWakeUp::kSetting)
        return wake_up_.Configure(value, error);
    if (key == "cable") {
        if (value.empty())
            return RefuseSetting(error, "cable needs a name");
        cable_ = value;
        PlugCable(this, value);
        return true;
    }
    // A key that no branch above took is treated as pcap, so callers need to ask Handles first.
    if (value.empty())
        return RefuseSetting(error, "pcap needs a path");
    if (!pcap_.Open(value))
        return RefuseSetting(error, "pcap file " + value + " cannot be written");
    return true;
}

void OzukDatapath::Install(RegisterFile *registers, PhysicalMemory *memory, VirtualClock *clock,
                           OzukFirmware *firmware, u32 port)
{
    registers_ = registers;
    memory_ = memory;
    clock_ = clock;
    firmware_ = firmware;
    port_ = port;
    tx_queues_.clear();
    rx_head_.clear();
    wake_up_.Install(registers);
    const u32 valid = valid_ ? 0x80000000u : 0;
    // The default range 0-3 gives 0x80030000.
    registers->Poke(kTxQueueAlloc, valid | last_ << 16 | first_);
    registers->Poke(kRxQueueAlloc, valid | last_ << 16 | first_);
    registers->Poke(kTxEnabled, 1);
    registers->Poke(kLanPort + 4 * (port & 7), port & 7);
    const u32 count = std::min(queue_count(), kQueueLimit);
    for (u32 q = 0; q < count; q++) {
        // Queues are numbered from 0 within the function: the range 4-7 hooks the registers of
        // queues 0 to 3.
        registers->OnWrite(kTxTail + 4 * q, [this, q](u64, u32, u32) { Transmit(q); });
        const u32 control = kRxControl + 4 * q;
        registers->OnWrite(control, [this, q, control](u64, u32, u32 after) {
            if (after & 1)
                rx_head_[q] = 0;
            auto settle = [this, control] {
                // The register is read again when the delay is over, so a disable written in the
                // meantime wins. A value of 1 settles to 5, and 4 settles to 0.
                const u32 value = registers_->Peek(control);
                registers_->Poke(control, (value & 1) ? (value | 4) : (value & ~4u));
            };
            if (clock_)
                clock_->ScheduleAfter(kSettleNs, settle);
            else
                settle();
        });
    }
}

void OzukDatapath::Transmit(u32 queue)
{
    auto found = tx_queues_.find(queue);
    // The length test also protects the modulo operations below from a division by zero.
    if (found == tx_queues_.end() || !found->second.length)
        return;
    const TxQueue &q = found->second;
    const u32 tail = registers_->Peek(kTxTail + 4 * queue) % q.length;
    u32 head = registers_->Peek(kTxHead + 4 * queue) % q.length;
    Frame assembling;
    u32 last = head;
    // The tail is exclusive and the ring wraps: with length 8, head 6 and tail 2, descriptors 6,
    // 7, 0 and 1 are fetched.
    while (head != tail) {
        const u64 at = q.ring + (u64)head * kDescriptor;
        const u64 q0 = Load64(memory_, at), q1 = Load64(memory_, at + 8);
        // Only type 0 adds buffer bytes; a descriptor of another type is still marked done and
        // stepped over.
        if ((q1 & 0xF) == 0) {
            const u32 length = (u32)(q1 >> 34) & 0x3FFF;
            const size_t before = assembling.size();
            assembling.resize(before + length);
            // A buffer that cannot be read adds nothing to the frame.
            if (!memory_->Read(q0, assembling.data() + before, length))
                assembling.resize(before);
            if (q1 & 0x10) {
                Frame frame = std::move(assembling);
                assembling.clear();
                if (pcap_.is_open())
                    pcap_.Write(frame, clock_ ? clock_->Peek() : 0);
                sent_.Append(frame);
                Count(frame, true);
                Carry(frame);
            }
        }
        // Only the type in the low four bits changes; the upper half of the byte is kept, so 0x10
        // becomes 0x1F.
        const u8 done = (u8)((q1 & 0xF0) | 0xF);
        memory_->Write(at + 8, &done, 1);
        last = head;
        head = (head + 1) % q.length;
        registers_->Poke(kTxHead + 4 * queue, head);
    }
    // One entry stands for the whole batch; in a ring of 8 going from head 6 to tail 2 it names
    // descriptor 1.
    if (q.completion)
        Complete(q, queue, last);
}

// One completion entry for the queue's last descriptor, replacing any older
// entry of the same queue, and the generation flipped.
void OzukDatapath::Complete(const TxQueue &queue, u32 number, u32 index)
{
    const u32 n = queue.completion_queue;
    const u32 generation = (registers_->Peek(kCqGeneration + 4 * n) & 1) ^ 1;
    registers_->Poke(kCqGeneration + 4 * n, generation);
    int slot = -1;
    for (u32 k = 0; k < 16; k++) {
        const u32 reg = kCqCache + 0x800 * k + 4 * n;
        const u32 entry = registers_->Peek(reg);
        // An empty slot reads 0 and would otherwise match queue 0. A real entry is never 0,
        // because bit 29 is set in each.
        if (entry && (entry & 0x3FFF) == number)
            registers_->Poke(reg, 0);
        // The slot is read again, so one just cleared above can be reused at once.
        if (slot < 0 && !registers_->Peek(reg))
            slot = (int)k;
    }
    // With all 16 slots held by other queues, the first is overwritten.
    if (slot < 0)
        slot = 0;
    // Queue 5, descriptor 7 and generation 1 give 0x20078005.
    registers_->Poke(kCqCache + 0x800 * slot + 4 * n,
                     (number & 0x3FFF) | generation << 15 | (index & 0x1FFF) << 16 | 1u << 29);
}

void OzukDatapath::Carry(const Frame &sent)
{
    // The faults work on a copy, so the sent log and the transmit counters keep the frame as it
    // was sent.
    Frame frame = sent;
    if (!sent_faults_.Carries(sent_faults_.Count(), frame))
        return;
    // A frame stopped by sent_faults_ has returned already and takes no number here.
    switch (frame_faults_.Apply(++sent_count_, frame)) {
    case FrameFaults::Fate::kLost:
        return;
    case FrameFaults::Fate::kCrcError:
        // The receiving MAC discards it and counts a CRC error.
        if (mac_loopback_ || cable_ == "loopback") {
            crc_errors_++;
            Add(kCrcErrors + 8 * port_, 1, false);
        }
        return;
    case FrameFaults::Fate::kDelivered:
        break;
    }
    // MAC loopback comes before any cable, so a plugged peer sees nothing while it is on.
    if (mac_loopback_ || cable_ == "loopback") {
        Deliver(frame);
        return;
    }
    // The other end may answer from inside FromCable and so re-enter Carry. The depth limit ends
    // such a chain: a frame sent while four are already under way is not passed on.
    if (CableEnd *peer = CablePeer(this, cable_); peer && depth_ < 4) {
        depth_++;
        peer->FromCable(frame, 0);
        depth_--;
    }
}

void OzukDatapath::FromCable(const Frame &frame, u8)
{
    Deliver(frame);
}

bool OzukDatapath::Inject(const Frame &frame)
{
    return Deliver(frame);
}

OzukDatapath::RxContext OzukDatapath::ReadRxContext(u32 queue) const
{
    std::vector<u8> image(32);
    for (u32 i = 0; i < 8; i++) {
        const u32 word = registers_->Peek(kRxContext + 0x2000 * i + 4 * queue);
        // The words are unpacked low byte first, the order in which Bits numbers its bits.
        for (u32 b = 0; b < 4; b++)
            image[4 * i + b] = (u8)(word >> (8 * b));
    }
    RxContext context;
    // Ring address and buffer size are held in units of 128 bytes: a size field of 16 means 2048.
    context.ring = Bits(image, 32, 57) << 7;
    context.length = (u32)Bits(image, 89, 13);
    context.buffer_size = (u32)Bits(image, 102, 7) << 7;
    context.wide = Bits(image, 116, 1) != 0;
    context.max_frame = (u32)Bits(image, 174, 14);
    return context;
}

bool OzukDatapath::Deliver(const Frame &frame)
{
    // The wake-up unit sees the frame before the address filter, so a frame refused below has
    // still passed it.
    if (firmware_)
        wake_up_.FrameReceived(frame, firmware_->link.macs[port_ % firmware_->link.macs.size()].data());
    if (firmware_ && !firmware_->Accepts(frame, firmware_->default_vsi)) {
        dropped_++;
        Add(0x312000 + 4 * firmware_->default_vsi, 1, false);
        return false;
    }
    const u32 count = std::min(queue_count(), kQueueLimit);
    for (u32 q = 0; q < count; q++) {
        // Bit 2 is the settled status, not the request in bit 0, so a queue takes no frames until
        // its enable has settled.
        if (!(registers_->Peek(kRxControl + 4 * q) & 4))
            continue;
        const RxContext context = ReadRxContext(q);
        // A queue without a ring or length is passed over, while a usable queue that cannot hold
        // the frame drops it further down and no later queue is tried.
        if (!context.length || !context.ring)
            continue;
        const u32 tail = registers_->Peek(kRxTail + 4 * q) % context.length;
        u32 &head = rx_head_[q];
        Frame data = frame;
        u16 tag = 0, second = 0;
        const bool tagged = StripVlanTag(data, &tag);
        const bool double_tagged = context.wide && tagged && StripVlanTag(data, &second);
        // Head equal to tail means no free buffer. The sizes are checked after the tags are
        // stripped.
        if (head == tail || data.size() > context.buffer_size || data.size() > context.max_frame) {
            dropped_++;
            Add(0x312000 + 4 * (firmware_ ? firmware_->default_vsi : 0), 1, false);
            return false;
        }
        const u32 stride = context.wide ? 32 : 16;
        const u64 at = context.ring + (u64)head * stride;
        // The buffer address has to be fetched before the write-back, which overwrites the
        // descriptor that holds it.
        memory_->Write(Load64(memory_, at), data.data(), data.size());
        std::vector<u8> write_back(stride, 0);
        // With two tags the second one stripped goes here and the first into bytes 22 and 23; a
        // single tag goes here.
        const u64 q0 = tagged ? (u64)(double_tagged ? second : tag) << 16 : 0;
        const u64 q1 = 0x1 | 0x2 | (tagged ? 0x4 : 0) | (u64)data.size() << 38;
        for (int i = 0; i < 8; i++) {
            write_back[i] = (u8)(q0 >> (8 * i));
            write_back[8 + i] = (u8)(q1 >> (8 * i));
        }
        if (double_tagged) {
            write_back[16] = 1;
            write_back[22] = (u8)tag;
            write_back[23] = (u8)(tag >> 8);
        }
        memory_->Write(at, write_back.data(), write_back.size());
        head = (head + 1) % context.length;
        received_++;
        // The counters take the frame as it arrived, tags included, not the stripped data.
        Count(frame, false);
        return true;
    }
    dropped_++;
    return false;
}

void OzukDatapath::Add(u32 reg, u64 amount, bool wide)
{
    u64 value = registers_->Peek(reg);
    // A wide counter carries into the next register: 0xFFFFFFFF plus 1 leaves 0 here and 1 at reg
    // + 4. A narrow one wraps at 32 bits.
    if (wide)
        value |= (u64)registers_->Peek(reg + 4) << 32;
    value += amount;
    registers_->Poke(reg, (u32)value);
    if (wide)
        registers_->Poke(reg + 4, (u32)(value >> 32));
}

// Bytes (with the frame check sequence), packets by address kind and by
// size class for the port; bytes and packets by kind for the VSI. The port's
// receive counters are the ones at 0x380000 (octets), 0x381300 (by kind) and
// 0x380900 (by size), its transmit counters those at 0x380B40, 0x3811C0 and
// 0x380B80: the module reads them so, as received and transmitted.
void OzukDatapath::Count(const Frame &frame, bool transmit)
{
    const u32 p = 8 * port_, v = firmware_ ? firmware_->default_vsi : 0;
    const u64 wire = frame.size() + 4;
    const bool broadcast =
        frame.size() >= 6 && std::all_of(frame.begin(), frame.begin() + 6, [](u8 b) { return b == 0xFF; });
    // Broadcast is tested first because its first byte also has the group bit set.
    const u32 kind = broadcast ? 2 : (!frame.empty() && (frame[0] & 1)) ? 1 : 0;
    static const u32 kSizes[] = {64, 127, 255, 511, 1023, 1522, 9522};
    // Frames above the last limit stay in the last class.
    u32 size_class = 6;
    for (u32 i = 0; i < 7; i++) {
        if (wire <= kSizes[i]) {
            size_class = i;
            break;
        }
    }
    if (transmit) {
        Add(0x380B40 + p, wire, true);
        Add(0x3811C0 + 64 * kind + p, 1, true);
        // A 1514-byte frame is 1518 on the wire, class 5; on port 1 it counts at 0x380CC8.
        Add(0x380B80 + 64 * size_class + p, 1, true);
        Add(0x3B0000 + 8 * v, wire, true);
        // The VSI's transmit bytes fill the first 8192-byte block, so the kinds start one block
        // later; the receive bytes have a base of their own and need no such shift.
        Add(0x3B0000 + 8192 * (kind + 1) + 8 * v, 1, true);
    } else {
        Add(0x380000 + p, wire, true);
        Add(0x381300 + 64 * kind + p, 1, true);
        Add(0x380900 + 64 * size_class + p, 1, true);
        Add(0x300000 + 8 * v, wire, true);
        Add(0x30A000 + 8192 * kind + 8 * v, 1, true);
    }
}

} // namespace zkt::sim
