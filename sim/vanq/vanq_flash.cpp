// The iWARP cluster board's SPI flash: commands, the work-in-progress time
// of programs and erases, and the controller faults.
#include "sim/vanq/vanq_flash.h"

#include "sim/blocks/model_log.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

VanqFlash::VanqFlash()
{
    Program(false);
}

void VanqFlash::Program(bool blank)
{
    // Only the contents change; the write enable, status bits, timers and logs stay as they were.
    bytes_.assign(kBytes, 0xFF);
    if (blank)
        return;
    // An expansion-ROM style header: signature, size in 512-byte blocks and
    // a few words of code.
    const u8 header[] = {0x55, 0xAA, 0x40, 0xE9, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x23};
    for (u32 i = 0; i < sizeof(header); i++)
        bytes_[i] = header[i];
}

u64 VanqFlash::Now() const
{
    // With no clock set, time stands at 0, so a nonzero command time keeps the controller busy
    // after its first command.
    return clock_ ? clock_->Peek() : 0;
}

u32 VanqFlash::ReadCommand() const
{
    u32 value = 0;
    // This is the controller's own busy bit; a running erase shows only in the status that opcode
    // 0x05 fetches.
    if (fault_ == Fault::BusyForever || stuck_ || Now() < command_done_at_)
        value |= 1;
    const bool fifo_ready = fault_ != Fault::FifoNeverReady && status_writes_ >= fifo_recoveries_needed_;
    value |= fifo_ready ? 0x2u : 0x4u;
    return value;
}

void VanqFlash::WriteCommand(u32 value)
{
    // A lost command is not logged and leaves the write enable as it was.
    if (fault_ == Fault::BusyForever || stuck_ || Now() < command_done_at_) {
        lost_++;
        return;
    }
    command_done_at_ = Now() + command_ns_;
    // With a count of 2, the second command still runs below, and later ones are lost.
    if (stuck_after_ && --stuck_after_ == 0)
        stuck_ = true;
    const u32 opcode = value >> 24;
    const u32 address = value & 0xFFFFFF;
    AppendToLog(commands_, opcode);
    const bool busy = InProgress();
    switch (opcode) {
    case 0x06:
        write_enabled_ = true;
        break;
    case 0x05:
        data_ = (InProgress() ? 1u : 0u) | (write_enabled_ ? 2u : 0u) | (status_ & 0x9Cu);
        break;
    case 0x01:
        // Counted even without write enable, since FIFO recovery depends on the count alone.
        status_writes_++;
        if (write_enabled_ && !busy)
            status_ = (u8)(address & 0x9C);
        write_enabled_ = false;
        break;
    case 0x0B:
        data_ = 0;
        // Lowest address goes in the low byte, wrapping at the end: 0xFFFFE reads 0xFFFFE,
        // 0xFFFFF, 0, 1.
        for (u32 i = 0; i < 4; i++)
            data_ |= (u32)bytes_[(address + i) % kBytes] << (8 * i);
        break;
    case 0x02:
        if (write_enabled_ && !busy && !(status_ & 0x1C)) {
            // Programming can only clear bits: 0x3C over 0xF0 leaves 0x30, so setting bits takes
            // an erase.
            for (u32 i = 0; i < 4; i++)
                bytes_[(address + i) % kBytes] &= (u8)(data_ >> (8 * i));
            work_done_at_ = Now() + program_ns_;
        }
        // Write enable is used up even when the program was refused.
        write_enabled_ = false;
        break;
    case 0xD8:
        if (write_enabled_ && !busy && !(status_ & 0x1C)) {
            // Address 0x123456 wraps to 0x23456 and rounds down to sector 0x20000.
            const u32 start = (address % kBytes) & ~(kSector - 1);
            for (u32 i = 0; i < kSector; i++)
                bytes_[start + i] = 0xFF;
            erased_.push_back(start);
            work_done_at_ = Now() + erase_ns_;
        }
        write_enabled_ = false;
        break;
    case 0xC7:
        if (write_enabled_ && !busy && !(status_ & 0x1C)) {
            for (u8 &byte : bytes_)
                byte = 0xFF;
            // Logs all 16 sectors, matching the 16 erase times below.
            for (u32 start = 0; start < kBytes; start += kSector)
                erased_.push_back(start);
            work_done_at_ = Now() + 16 * erase_ns_;
        }
        write_enabled_ = false;
        break;
    default:
        break;
    }
}

} // namespace zkt::sim
