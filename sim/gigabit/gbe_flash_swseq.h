// The software-sequencing side of a chipset's flash controller, in front of
// an SPI flash chip: the software runs one SPI cycle at a time, choosing the
// opcode from an eight-entry menu, with an optional prefix opcode sent first
// (an atomic cycle) and up to 64 data bytes. Also the region register and the
// hardware-sequencing status with its descriptor-valid bit, which the
// software reads before it takes the software road.
//
// Registers (offsets in the controller window):
//   0x00 region: first 4-KB block in bits 12:0, last in bits 28:16 (read only)
//   0x04 hardware-sequencing status (16 bits): bit 14 descriptor valid
//   0x08 flash address, bits 23:0
//   0x10-0x4F data, byte 0 first
//   0x90 software-sequencing status: bit 0 cycle in progress, bit 2 done,
//        bit 3 access error (bits 2 and 3 clear by writing 1)
//   0x91-0x93 control: bit 1 go, bit 2 atomic, bit 3 prefix select, bits 6:4
//        menu entry, bits 13:8 data bytes - 1, bit 14 data cycle (the control
//        word is bits 31:8 of the dword at 0x90)
//   0x94 prefix opcodes, 0x96 opcode types, 0x98/0x9C opcode menu
// A cycle whose opcode the chip does not know, or that runs while the chip is
// busy, ends with the access error.
#ifndef ZKT_SIM_GBE_FLASH_SWSEQ_H
#define ZKT_SIM_GBE_FLASH_SWSEQ_H

#include <vector>

#include "sim/blocks/flash_spi_chip.h"

namespace zkt::sim {

class GbeFlashSequencer {
public:
    static constexpr u32 kRegion = 0x00, kHwStatus = 0x04, kAddress = 0x08, kData = 0x10, kDataBytes = 64;
    static constexpr u32 kStatus = 0x90, kPrefix = 0x94, kTypes = 0x96, kMenu = 0x98;
    static constexpr u8 kInProgress = 0x01, kDone = 0x04, kError = 0x08;
    static constexpr u32 kDescriptorValid = 0x4000;

    explicit GbeFlashSequencer(SpiFlashChip &chip) : chip_(chip) {}

    u64 Read(u32 offset, unsigned width);
    void Write(u32 offset, unsigned width, u64 value);
    void SetDescriptorValid(bool valid) { descriptor_valid_ = valid; }
    void SetStuck(bool stuck) { stuck_ = stuck; }

    // What the software ran: the opcodes of each cycle (prefix first).
    struct Cycle {
        std::vector<u8> opcodes;
        u32 address;
        bool error;
    };
    const std::vector<Cycle> &cycles() const { return cycles_; }
    u16 types() const { return types_; }
    const u8 *menu() const { return menu_; }

private:
    u8 ByteAt(u32 offset) const;
    void WriteByte(u32 offset, u8 value);
    void Run();
    // One SPI frame: opcode, optional 24-bit address, bytes out, bytes in.
    void Frame(u8 opcode, bool with_address, u32 address, const u8 *out, u32 out_count, u8 *in, u32 in_count);
    void Bit(bool value);

    SpiFlashChip &chip_;
    bool descriptor_valid_ = false;
    bool stuck_ = false;
    u8 status_ = 0;
    u32 control_ = 0;
    u32 address_ = 0;
    u8 data_[kDataBytes] = {};
    u16 prefix_ = 0;
    u16 types_ = 0;
    u8 menu_[8] = {};
    std::vector<Cycle> cycles_;
};

} // namespace zkt::sim

#endif
