// The iWARP cluster board's 1 MiB SPI flash behind the flash command (0x28:
// opcode in bits 24-31, address in bits 0-23; reads bit 0 busy while a
// command runs and bits 1-2 = 01 while the write FIFO is ready) and data
// (0x2C) registers: read 32 bits (0x0B), program 32 bits (0x02), sector and
// chip erase (0xD8, 0xC7), write enable (0x06), status read and write (0x05,
// 0x01). Programming and erasing take time (status bit 0); faults on demand
// keep the FIFO from ever being ready, or the controller busy for ever (from
// the start or once it has taken a number of commands).
#ifndef ZKT_SIM_VANQ_FLASH_H
#define ZKT_SIM_VANQ_FLASH_H

#include <string>
#include <vector>

#include "zel_types.h"

namespace zkt::sim {

class VirtualClock;

class VanqFlash {
public:
    static constexpr u32 kBytes = 0x100000;
    static constexpr u32 kSector = 0x10000;

    enum class Fault { None, FifoNeverReady, BusyForever };

    VanqFlash();
    void SetClock(VirtualClock *clock) { clock_ = clock; }
    // Blank (every byte 0xFF) or programmed with a small header.
    void Program(bool blank);
    void SetFault(Fault fault) { fault_ = fault; }
    // The controller takes `count` more commands and never finishes the
    // last: busy for ever from then on (count 0: no such fault).
    void SetStuckAfter(u32 count)
    {
        stuck_after_ = count;
        stuck_ = false;
    }
    // The FIFO is not ready until this many status writes (0x01) recovered it.
    void SetFifoRecoveries(u32 count) { fifo_recoveries_needed_ = count; }
    void SetEraseNs(u64 nanoseconds) { erase_ns_ = nanoseconds; }
    void SetProgramNs(u64 nanoseconds) { program_ns_ = nanoseconds; }
    // How long the controller shows busy (0x28 bit 0) after taking a
    // command; a command written while it is busy is lost.
    void SetCommandNs(u64 nanoseconds) { command_ns_ = nanoseconds; }
    u32 lost_commands() const { return lost_; }

    std::vector<u8> &bytes() { return bytes_; }
    // The opcodes taken, in order, and the erased sector addresses.
    const std::vector<u32> &commands() const { return commands_; }
    const std::vector<u32> &erased_sectors() const { return erased_; }
    u32 status_writes() const { return status_writes_; }
    void ClearLog()
    {
        commands_.clear();
        erased_.clear();
    }

    u32 ReadCommand() const;
    void WriteCommand(u32 value);
    u32 ReadData() const { return data_; }
    void WriteData(u32 value) { data_ = value; }

private:
    u64 Now() const;
    bool InProgress() const { return Now() < work_done_at_; }

    VirtualClock *clock_ = nullptr;
    std::vector<u8> bytes_;
    Fault fault_ = Fault::None;
    u32 stuck_after_ = 0;
    bool stuck_ = false;
    u32 fifo_recoveries_needed_ = 0;
    u32 status_writes_ = 0;
    u64 erase_ns_ = 50000;
    u64 program_ns_ = 2000;
    u64 work_done_at_ = 0;
    u64 command_ns_ = 1000;
    u64 command_done_at_ = 0;
    u32 lost_ = 0;
    bool write_enabled_ = false;
    u8 status_ = 0;
    u32 data_ = 0;
    std::vector<u32> commands_;
    std::vector<u32> erased_;
};

} // namespace zkt::sim

#endif
