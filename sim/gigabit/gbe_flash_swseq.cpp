// The software-sequencing flash controller of a chipset, in front of an SPI chip.
#include "sim/gigabit/gbe_flash_swseq.h"

namespace zkt::sim {

namespace {

// Lets software drive an SPI chip through a small register window. ByteAt puts reads together byte
// by byte, and WriteByte stores writes into the register fields; a write that sets go makes Write
// call Run. Run picks an opcode from the menu, has Frame clock it through the chip's pins, and
// leaves the outcome in the status byte. Both directions share one data buffer, so a cycle's
// answer must be read before the next reading cycle overwrites it.
bool IsChipErase(u8 opcode)
{
    return opcode == 0xC7 || opcode == 0x60 || opcode == 0x62;
}

bool IsAddressedErase(u8 opcode)
{
    return opcode == 0x20 || opcode == 0xD7 || opcode == 0xDB || opcode == 0x52 || opcode == 0xD8;
}

} // namespace

u8 GbeFlashSequencer::ByteAt(u32 offset) const
{
    // The last block number fills the upper half: a 2 MiB chip has 512 blocks, so the dword reads
    // 0x01FF0000.
    if (offset < 4)
        return (u8)(((0u) | (((chip_.store().size() / 4096) - 1) << 16)) >> (8 * offset));
    if (offset == 4 || offset == 5)
        return (u8)((descriptor_valid_ ? kDescriptorValid : 0) >> (8 * (offset - 4)));
    if (offset >= kAddress && offset < kAddress + 4)
        return (u8)(address_ >> (8 * (offset - kAddress)));
    if (offset >= kData && offset < kData + kDataBytes)
        return data_[offset - kData];
    if (offset == kStatus) {
        u8 status = status_;
        // ByteAt is const, so it works out the finished state without storing it; Read stores it.
        if (!stuck_ && (status & kInProgress) && !chip_.busy())
            status = (u8)((status & ~kInProgress) | kDone);
        return status;
    }
    if (offset > kStatus && offset < kStatus + 4)
        return (u8)(control_ >> (8 * (offset - kStatus - 1)));
    if (offset == kPrefix || offset == kPrefix + 1)
        return (u8)(prefix_ >> (8 * (offset - kPrefix)));
    if (offset == kTypes || offset == kTypes + 1)
        return (u8)(types_ >> (8 * (offset - kTypes)));
    if (offset >= kMenu && offset < kMenu + 8)
        return menu_[offset - kMenu];
    return 0;
}

u64 GbeFlashSequencer::Read(u32 offset, unsigned width)
{
    if (offset <= kStatus && offset + width > kStatus) {
        // A cycle the chip has finished reads done from now on.
        if (!stuck_ && (status_ & kInProgress) && !chip_.busy())
            status_ = (u8)((status_ & ~kInProgress) | kDone);
    }
    u64 value = 0;
    for (unsigned i = 0; i < width; i++)
        value |= (u64)ByteAt(offset + i) << (8 * i);
    return value;
}

void GbeFlashSequencer::WriteByte(u32 offset, u8 value)
{
    if (offset >= kAddress && offset < kAddress + 4) {
        const u32 shift = 8 * (offset - kAddress);
        // The mask keeps 24 bits, so a write to the top byte at 0x0B has no effect.
        address_ = ((address_ & ~(0xFFu << shift)) | (u32)value << shift) & 0xFFFFFF;
    } else if (offset >= kData && offset < kData + kDataBytes) {
        data_[offset - kData] = value;
    } else if (offset == kStatus) {
        // With status 0x0C, writing 0x04 leaves 0x08; the in-progress bit cannot be cleared this
        // way.
        status_ = (u8)(status_ & ~(value & (kDone | kError)));
    } else if (offset > kStatus && offset < kStatus + 4) {
        const u32 shift = 8 * (offset - kStatus - 1);
        control_ = (control_ & ~(0xFFu << shift)) | (u32)value << shift;
    } else if (offset == kPrefix || offset == kPrefix + 1) {
        const u32 shift = 8 * (offset - kPrefix);
        prefix_ = (u16)((prefix_ & ~(0xFFu << shift)) | (u32)value << shift);
    } else if (offset == kTypes || offset == kTypes + 1) {
        const u32 shift = 8 * (offset - kTypes);
        types_ = (u16)((types_ & ~(0xFFu << shift)) | (u32)value << shift);
    } else if (offset >= kMenu && offset < kMenu + 8) {
        menu_[offset - kMenu] = value;
    }
}

void GbeFlashSequencer::Write(u32 offset, unsigned width, u64 value)
{
    for (unsigned i = 0; i < width; i++)
        WriteByte(offset + i, (u8)(value >> (8 * i)));
    // The bytes are stored first, so one dword write at 0x90 can clear old done and error bits,
    // choose the cycle and start it.
    if (offset <= kStatus + 1 && offset + width > kStatus + 1 && (control_ & 0x2)) {
        control_ &= ~0x2u; // go clears itself
        Run();
    }
}

// The data bit is set while the clock is low and held over the rising edge; the clock ends low, as
// Frame's read loop expects.
void GbeFlashSequencer::Bit(bool value)
{
    chip_.Pins(false, false, value);
    chip_.Pins(true, false, value);
    chip_.Pins(false, false, value);
}

void GbeFlashSequencer::Frame(u8 opcode, bool with_address, u32 address, const u8 *out, u32 out_count, u8 *in,
                              u32 in_count)
{
    chip_.Pins(false, true, false);
    chip_.Pins(false, false, false);
    for (int bit = 7; bit >= 0; bit--)
        Bit(((opcode >> bit) & 1) != 0);
    if (with_address) {
        for (int bit = 23; bit >= 0; bit--)
            Bit(((address >> bit) & 1) != 0);
    }
    for (u32 i = 0; i < out_count; i++) {
        for (int bit = 7; bit >= 0; bit--)
            Bit(((out[i] >> bit) & 1) != 0);
    }
    for (u32 i = 0; i < in_count; i++) {
        u8 value = 0;
        int bit = 7;
        // The falling edge that ended the last sent bit already put the first answer bit on the
        // line, so bit 7 of byte 0 is taken without a clock; n bytes take 8n - 1 more clocks.
        if (i == 0) {
            value = (u8)(chip_.DataOut() ? 0x80 : 0);
            bit = 6;
        }
        for (; bit >= 0; bit--) {
            chip_.Pins(true, false, false);
            chip_.Pins(false, false, false);
            value = (u8)(value | (chip_.DataOut() ? 1u << bit : 0u));
        }
        in[i] = value;
    }
    chip_.Pins(false, true, false);
}

// Done and error bits of an earlier cycle stay set until software clears them; Run does not reset
// them.
void GbeFlashSequencer::Run()
{
    // Control 0x4310, for example, picks menu entry 1 and 4 data bytes.
    const u32 index = (control_ >> 4) & 7;
    const u8 opcode = menu_[index];
    const bool atomic = (control_ & 0x4) != 0;
    const u8 prefix = (control_ & 0x8) ? (u8)(prefix_ >> 8) : (u8)prefix_;
    const bool data_cycle = (control_ & 0x4000) != 0;
    const u32 count = data_cycle ? ((control_ >> 8) & 0x3F) + 1 : 0;
    Cycle cycle{{}, address_, false};
    status_ = (u8)(status_ | kInProgress);
    // A stuck controller sends nothing and leaves in-progress set; the cycle is logged without
    // opcodes.
    if (stuck_) {
        cycles_.push_back(cycle);
        return;
    }
    bool known = true;
    // Opcode 0x05 passes while the chip is busy, so software can poll it. Other opcodes are
    // refused before the prefix goes out, which leaves the logged opcode list empty.
    if (chip_.busy() && opcode != 0x05)
        known = false;
    else {
        if (atomic) {
            cycle.opcodes.push_back(prefix);
            Frame(prefix, false, 0, nullptr, 0, nullptr, 0);
        }
        cycle.opcodes.push_back(opcode);
        switch (opcode) {
        case 0x01: Frame(opcode, false, 0, data_, count ? count : 1, nullptr, 0); break;
        case 0x02: Frame(opcode, true, address_, data_, count, nullptr, 0); break;
        case 0x03:
        case 0x90:
        case 0xAB: Frame(opcode, true, address_, nullptr, 0, data_, count); break;
        case 0x05:
        case 0x9F:
        case 0x15: Frame(opcode, false, 0, nullptr, 0, data_, count ? count : 1); break;
        case 0x04:
        case 0x06:
        case 0x50: Frame(opcode, false, 0, nullptr, 0, nullptr, 0); break;
        // An opcode in neither erase group sends no frame of its own, yet the prefix of an atomic
        // cycle has already gone out.
        default:
            if (IsChipErase(opcode))
                Frame(opcode, false, 0, nullptr, 0, nullptr, 0);
            else if (IsAddressedErase(opcode))
                Frame(opcode, true, address_, nullptr, 0, nullptr, 0);
            else
                known = false;
        }
    }
    cycle.error = !known;
    cycles_.push_back(cycle);
    status_ = (u8)(status_ & ~kInProgress);
    if (!known) {
        status_ |= kError;
        return;
    }
    // An atomic cycle waits for the chip; the done bit follows its busy bit.
    if (atomic && chip_.busy())
        status_ |= kInProgress;
    else
        status_ |= kDone;
}

} // namespace zkt::sim
