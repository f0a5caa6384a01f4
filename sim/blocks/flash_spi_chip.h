// A simulated SPI NOR flash chip behind four lines (clock, chip select, data
// in, data out), SPI mode 0, most significant bit first: JEDEC and older ID
// commands, status register with busy bit, write-enable latch and block
// protection, read and fast read, page program that wraps inside its page as
// real parts do, sector, block and chip erase, two-byte auto-increment
// programming, and the times of programming and erasing on the virtual
// clock (commands other than the status read are ignored while busy). A
// memory-mapped window reads the cells and programs single bytes. Faults:
// power cut part way through the n-th program or erase, and a chip stuck busy.
#ifndef ZKT_SIM_FLASH_SPI_CHIP_H
#define ZKT_SIM_FLASH_SPI_CHIP_H

#include <map>
#include <vector>

#include "sim/blocks/flash_store.h"

namespace zkt::sim {

class VirtualClock;

struct SpiFlashConfig {
    u8 manufacturer = 0xEF;
    u8 memory_type = 0x40;
    u8 capacity = 0x15; // 2 MiB
    u64 size = 0x200000;
    bool jedec = true;      // answers the JEDEC read-ID
    u16 legacy_id = 0xFFFF; // answer of the older ID commands (0xFFFF: none)
    u32 page_size = 256;
    bool auto_increment = false; // takes the two-byte auto-increment program
    bool protected_at_start = false;
    // 0xD7 reads the status in the ready form (bit 7 set once the chip is
    // ready) instead of erasing, as the 0x1F parts answer it.
    bool ready_status = false;
    // Erase opcodes and the unit each erases (0: the whole chip).
    std::map<u8, u32> erase_units = {{0x20, 4096},  {0xD7, 4096}, {0xDB, 256}, {0x52, 32768},
                                     {0xD8, 65536}, {0xC7, 0},    {0x60, 0},   {0x62, 0}};
    // Times in nanoseconds.
    u64 page_program_ns = 700000;
    u64 pair_program_ns = 10000;
    u64 write_status_ns = 5000000;
    u64 sector_erase_ns = 40000000;   // units up to 4 KiB
    u64 block_erase_ns = 250000000;   // larger units
    u64 chip_erase_ns_per_mib = 1000000000;
};

class SpiFlashChip {
public:
    SpiFlashChip();

    void Configure(const SpiFlashConfig &config);
    const SpiFlashConfig &config() const { return config_; }
    // The chip answers no identification from now on (neither the JEDEC
    // read-ID nor the older ID commands), its cells kept.
    void StopAnsweringIdentification()
    {
        config_.jedec = false;
        config_.legacy_id = 0xFFFF;
    }
    void SetClock(VirtualClock *clock) { clock_ = clock; }
    FlashStore &store() { return store_; }

    // The lines as the controller drives them; edges are found against the
    // previous state.
    void Pins(bool clock, bool chip_select, bool data_in);
    bool DataOut() const;
    // No frame in progress (the controller let go of the lines).
    void Release();

    // The memory-mapped window: a read of the cells, and a byte program the
    // controller runs by itself (it honours protection and power).
    u8 WindowRead(u64 offset) const;
    void WindowProgram(u64 offset, u8 value);
    // Operations a controller runs by itself, without the lines: erases of
    // a range with one erase opcode (false when the chip does not know it)
    // and a program of bytes; both honour protection and power.
    bool ControllerErase(u8 opcode, u64 start, u64 length);
    void ControllerProgram(u64 offset, const u8 *data, u64 length);

    u8 status() const;
    bool busy() const;

    // Faults.
    void CutPowerDuring(u32 operation, u32 per_mille); // the n-th program or erase from now (1 = next)
    void PowerOn();
    bool powered() const { return powered_; }
    void SetStuckBusy(bool stuck) { stuck_busy_ = stuck; }

    // What happened, for tests.
    struct Operation {
        enum Kind { Program, Erase, WriteStatus } kind;
        u64 address;
        u64 length; // bytes programmed or erased
        bool wrapped; // a page program that went past the end of its page
    };
    const std::vector<Operation> &operations() const { return operations_; }
    const std::vector<u8> &opcodes() const { return opcodes_; }
    u32 status_reads() const { return status_reads_; }
    void ClearHistory();

private:
    enum class Phase { Idle, Opcode, Address, Dummy, Data, Output, Ignore };
    u64 Now() const;
    void Select();
    void Deselect();
    void RisingEdge(bool data_in);
    void FallingEdge();
    void ByteIn(u8 value);
    void StartOutput();
    u8 NextOutputByte();
    bool Protected(u64 address, u64 length) const;
    // Starts a timed operation; false when the power is cut during it.
    bool BeginOperation(Operation operation, u64 busy_ns, u32 *per_mille);
    void ProgramPage();
    void ProgramPair();
    void EraseAt(u8 opcode);

    SpiFlashConfig config_;
    FlashStore store_;
    VirtualClock *clock_ = nullptr;

    bool clock_line_ = false;
    bool selected_ = false;
    bool data_out_ = true;
    Phase phase_ = Phase::Idle;
    u8 shift_in_ = 0;
    u32 bits_in_ = 0;
    u8 opcode_ = 0;
    u32 address_ = 0;
    u32 address_bytes_ = 0;
    std::vector<u8> data_;
    u8 out_byte_ = 0xFF;
    int out_bit_ = -1;
    u64 out_index_ = 0;

    u8 status_bits_ = 0; // protection bits; busy and write-enable are kept apart
    bool write_enabled_ = false;
    bool write_status_enabled_ = false;
    bool auto_increment_active_ = false;
    u64 auto_increment_address_ = 0;
    u64 busy_until_ns_ = 0;
    bool stuck_busy_ = false;
    bool powered_ = true;
    u32 cut_countdown_ = 0;
    u32 cut_per_mille_ = 0;

    std::vector<Operation> operations_;
    std::vector<u8> opcodes_;
    u32 status_reads_ = 0;
};

} // namespace zkt::sim

#endif
