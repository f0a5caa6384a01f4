// The chip's MDIO and I2C slaves in front of its SBus (sim/serdes):
//   MdioBridgeModel: MDIO device 8 of each chip (port = chip) with the SBus
//     bridge registers 0x8000 command, 0x8001 address, 0x8002 register,
//     0x8003/0x8004 write data, 0x8005 control (3 start, 2 release), 0x8006
//     status (bit 0 done, bit 1 toggles per command, bits 4-2 = 4 read
//     complete), 0x8007/0x8008 read data; the burst port (0x800C enable with
//     0x800D = register << 8 | SerDes address, 0x800A with 0x800B for the
//     SBus master) that pairs 16-bit writes of 0x8003 into SBus writes; and
//     plain registers (0x8010 reset control, 0x8011).
//   I2cSlaveModel: device 0x40 + chip (+ ring on a two-ring chip) taking the
//     seven-byte SBus frames (1 write, 2 read then a 4-byte read, 3 reset,
//     4 core reset).
// Both record what they were sent, for tests.
#ifndef ZKT_SIM_SERDES_MDIO_I2C_MODELS_H
#define ZKT_SIM_SERDES_MDIO_I2C_MODELS_H

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "sim/serdes/sbus_chip_model.h"

namespace zkt::sim {

class MdioBridgeModel {
public:
    explicit MdioBridgeModel(SbusChipModel *chip) : chip_(chip) {}
    // One MDIO operation: 0 address, 1 write, 2 read, 3 wait.
    std::uint32_t Operate(int op, unsigned port, unsigned device, unsigned reg_addr, unsigned data);
    // Writes seen by device 8 of a port, as (register, value), in order.
    const std::vector<std::pair<unsigned, unsigned>> &Writes(unsigned port) { return writes_[port]; }
    // The toggle never moves: reads never complete.
    void SetStuck(bool stuck) { stuck_ = stuck; }
    std::uint32_t Register(unsigned port, unsigned reg) { return regs_[port][reg]; }

private:
    void Write(unsigned port, unsigned reg, unsigned value);
    SbusChipModel *chip_;
    std::map<unsigned, std::map<unsigned, std::uint32_t>> regs_;
    std::map<unsigned, std::vector<std::pair<unsigned, unsigned>>> writes_;
    std::map<unsigned, std::vector<std::uint32_t>> halves_;
    bool stuck_ = false;
};

class I2cSlaveModel {
public:
    explicit I2cSlaveModel(SbusChipModel *chip) : chip_(chip) {}
    int Write(unsigned device, unsigned length, const unsigned char *bytes);
    int Read(unsigned device, unsigned length, unsigned char *buffer);
    // Frames written, with their device address first.
    const std::vector<std::vector<unsigned>> &Frames() const { return frames_; }
    std::uint64_t CoreResets() const { return core_resets_; }

private:
    std::uint32_t Address(unsigned device, unsigned sbus) const;
    SbusChipModel *chip_;
    std::vector<std::vector<unsigned>> frames_;
    std::uint32_t read_data_ = 0;
    std::uint64_t core_resets_ = 0;
};

} // namespace zkt::sim

#endif
