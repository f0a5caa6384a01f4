// The simulated software-sequenced flash engine.
#include "sim/blocks/flash_swseq_engine.h"

#include "sim/blocks/model_log.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

constexpr u32 kOpcodeRead = 0;
constexpr u32 kOpcodeWrite = 1;
constexpr u32 kOpcodeErase = 2;

} // namespace

u64 SoftwareSequencedFlash::Now() const
{
    return clock_ ? clock_->Peek() : 0;
}

bool SoftwareSequencedFlash::Busy() const
{
    return Now() < busy_until_ns_;
}

void SoftwareSequencedFlash::StartCycle(u64 nanoseconds)
{
    busy_until_ns_ = Now() + nanoseconds;
}

u32 SoftwareSequencedFlash::ReadControl() const
{
    u32 value = control_ & 0x0FFFFFFF;
    if (accepted_)
        value |= kAccepted;
    if (never_done_ || Busy())
        value |= kCycle;
    else
        value |= kDone;
    if (!never_done_ && !Busy() && remaining_ == 0)
        value |= kBurstDone;
    return value;
}

void SoftwareSequencedFlash::WriteControl(u32 value)
{
    control_ = value;
    commands_++;
    const u32 opcode = (value >> 24) & 0xF;
    const u32 address = value & 0xFFFFFF;
    accepted_ = !rejects_ && !Busy() && store_ && opcode <= kOpcodeErase && address < store_->size() &&
                (opcode != kOpcodeErase || (owned_ && owned_()));
    if (!accepted_)
        return;
    opcode_ = opcode;
    address_ = address;
    remaining_ = opcode == kOpcodeErase ? 0 : count_;
    if (opcode == kOpcodeWrite)
        AppendToLog(write_bursts_, {address, count_});
    if (opcode == kOpcodeErase) {
        const u32 sector = address & ~(kSector - 1);
        store_->Erase(sector, kSector);
        AppendToLog(erased_sectors_, sector);
        StartCycle(sector_erase_ns_);
    }
}

u32 SoftwareSequencedFlash::ReadData()
{
    if (opcode_ != kOpcodeRead || remaining_ == 0 || !store_)
        return last_word_;
    const u32 bytes = remaining_ < 4 ? remaining_ : 4;
    u32 word = 0;
    for (u32 i = 0; i < bytes; i++)
        word |= (u32)store_->Byte(address_ + i) << (8 * i);
    address_ += bytes;
    remaining_ -= bytes;
    last_word_ = word;
    return word;
}

void SoftwareSequencedFlash::WriteData(u32 value)
{
    last_word_ = value;
    if (opcode_ != kOpcodeWrite || remaining_ == 0 || !store_)
        return;
    if (!owned_ || !owned_()) {
        dropped_words_++;
        return;
    }
    const u32 bytes = remaining_ < 4 ? remaining_ : 4;
    u8 data[4] = {(u8)value, (u8)(value >> 8), (u8)(value >> 16), (u8)(value >> 24)};
    store_->Program(address_, data, bytes);
    address_ += bytes;
    remaining_ -= bytes;
    StartCycle(word_program_ns_);
}

} // namespace zkt::sim
