// The simulated LAN host memory cache: segment programming, the object
// registers and the context lookup through host memory.
#include "sim/brenmoor/brenmoor_hmc.h"

#include "sim/blocks/register_file.h"
#include "sim/core/physical_memory.h"

namespace zkt::sim {

namespace {

// One segment spans 512 pages of 4096 bytes, which is why ObjectAddress takes the page index
// modulo 512.
constexpr u64 kSegmentBytes = 0x200000;
constexpr u64 kPageBytes = 4096;

// Where a context field sits: lowest bit and width (the device's own layout).
struct Field {
    // Counted from bit 0 of byte 0, least significant bit first: bit 161 is bit 1 of byte 20.
    u32 lowest;
    u32 width;
};
constexpr Field kTxRing{32, 57}, kTxLength{161, 13}, kTxHeadEnable{160, 1}, kTxHeadAddress{192, 64};
constexpr Field kRxRing{32, 57}, kRxLength{89, 13}, kRxBuffer{102, 7}, kRxWide{116, 1}, kRxFrame{174, 14};

// Gathers the field bit by bit, so it may start anywhere and cross byte boundaries. Bits past the
// end of the buffer read as 0, and a width above 64 would overshift the result.
u64 Extract(const std::vector<u8> &bytes, Field field)
{
    u64 value = 0;
    for (u32 bit = 0; bit < field.width; bit++) {
        const u32 at = field.lowest + bit;
        if (at / 8 < bytes.size() && (bytes[at / 8] >> (at % 8) & 1))
            value |= 1ull << bit;
    }
    return value;
}

} // namespace

// Keeps both pointers without owning them, and the write hooks capture this object, so all three
// must outlive the hooks' use. Earlier segments and the invalidation count are dropped; the log
// and the listener stay.
void BrenmoorHmc::Install(RegisterFile *registers, PhysicalMemory *memory, u32 pf)
{
    registers_ = registers;
    memory_ = memory;
    pf_ = pf;
    segments_.clear();
    pd_invalidations_ = 0;
    registers->Poke(kLanQueueMax, kQueueMax);
    // Sizes are powers of two: 7 gives 1 << 7 = 128. ObjectAddress reads the exponent back for its
    // stride, while ContextBytes has 128 and 32 fixed, so change them together.
    registers->Poke(kTxObjectSize, 7);  // 128 bytes
    registers->Poke(kRxObjectSize, 5);  // 32 bytes
    registers->Poke(kFcoeMax, 4096);
    registers->Poke(kFcoeObjectSize, 6);
    registers->Poke(kFilterObjectSize, 6);
    // Only a command with bit 31 set programs a segment. The data registers are sampled at that
    // moment, so the driver must fill low and high first.
    registers->OnWrite(kSdCommand, [this](u64, u32, u32 after) {
        if (!(after & 0x80000000u))
            return;
        const u32 low = registers_->Peek(kSdLow);
        Segment &segment = segments_[after & 0xFFF];
        segment.valid = low & 1;
        segment.direct = low & 2;
        segment.address = (u64)registers_->Peek(kSdHigh) << 32 | (low & ~0xFFFu);
        if (log_)
            log_("hmc-sd " + std::to_string(after & 0xFFF) + (segment.valid ? " valid" : " invalid"));
    });
    registers->OnWrite(kPdInvalidate, [this](u64, u32, u32 value) {
        pd_invalidations_++;
        if (pd_listener_)
            pd_listener_(value);
    });
}

u32 BrenmoorHmc::valid_segments() const
{
    u32 valid = 0;
    for (const auto &entry : segments_)
        valid += entry.second.valid;
    return valid;
}

// Worked example: transmit base 0x1000 counts 512-byte units, giving 0x200000; queue 3 adds 3 *
// 128, so offset 0x200180 lies in segment 1 at 0x180. Queues at or above the function's count are
// refused.
bool BrenmoorHmc::ObjectAddress(u32 type, u32 queue, u64 *bus) const
{
    if (!registers_ || (type != 1 && type != 2))
        return false;
    const u32 base_register = type == 1 ? kTxBase : kRxBase;
    const u32 count_register = type == 1 ? kTxCount : kRxCount;
    if (queue >= registers_->Peek(count_register + 4 * pf_))
        return false;
    const u64 size = 1ull << (registers_->Peek(type == 1 ? kTxObjectSize : kRxObjectSize) & 0x3F);
    const u64 offset = ((u64)registers_->Peek(base_register + 4 * pf_) << 9) + queue * size;
    const auto found = segments_.find((u32)(offset / kSegmentBytes));
    if (found == segments_.end() || !found->second.valid)
        return false;
    const Segment &segment = found->second;
    if (segment.direct) {
        *bus = segment.address + offset % kSegmentBytes;
        return true;
    }
    // A paged segment's address points to a table of 8-byte entries, with bit 0 marking a valid
    // one. Offset 0x203180 is page 515, so entry 3 is read at byte 24 of the table.
    u64 slot = 0;
    const u64 pd = (offset / kPageBytes) % 512;
    if (!memory_->Read(segment.address + 8 * pd, &slot, sizeof(slot)) || !(slot & 1))
        return false;
    *bus = (slot & ~0xFFFull) + offset % kPageBytes;
    return true;
}

bool BrenmoorHmc::ContextBytes(u32 type, u32 queue, std::vector<u8> *bytes) const
{
    u64 bus = 0;
    if (!ObjectAddress(type, queue, &bus))
        return false;
    bytes->assign(type == 1 ? 128 : 32, 0);
    return memory_->Read(bus, bytes->data(), bytes->size());
}

// The caller's structure is reset only after the bytes are read, so a failed lookup leaves it
// untouched.
bool BrenmoorHmc::Context(u32 type, u32 queue, BrenmoorQueueContext *context) const
{
    std::vector<u8> bytes;
    if (!ContextBytes(type, queue, &bytes))
        return false;
    *context = {};
    if (type == 1) {
        context->ring = Extract(bytes, kTxRing) << 7;
        context->length = (u32)Extract(bytes, kTxLength);
        context->head_write_back = Extract(bytes, kTxHeadEnable);
        context->head_address = Extract(bytes, kTxHeadAddress);
    } else {
        context->ring = Extract(bytes, kRxRing) << 7;
        context->length = (u32)Extract(bytes, kRxLength);
        // Held in units of 128 bytes: a stored 16 means 2048.
        context->buffer_size = (u32)Extract(bytes, kRxBuffer) << 7;
        context->wide = Extract(bytes, kRxWide);
        context->largest_frame = (u32)Extract(bytes, kRxFrame);
    }
    return true;
}

} // namespace zkt::sim
