// The core analog control register of a 10-gigabit function (0x14F00 on the
// ZV59): 256 byte registers of the analog front end behind one MAC register.
// A write of register << 8 | byte stores the byte; a write of 0x10000 |
// register << 8 asks for the register, whose byte then reads back in bits 7:0
// of the MAC register. One per function; the SerDes models of the same
// function share it.
#ifndef ZKT_SIM_CORE_ANALOG_H
#define ZKT_SIM_CORE_ANALOG_H

#include <array>
#include <vector>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

class CoreAnalog {
public:
    static constexpr u32 kRead = 0x10000;

    void Install(RegisterFile *registers, u32 offset);

    u8 Peek(u8 reg) const { return bytes_[reg]; }
    void Poke(u8 reg, u8 value) { bytes_[reg] = value; }
    // The (register, byte) writes so far, for tests.
    const std::vector<std::pair<u8, u8>> &writes() const { return writes_; }

private:
    RegisterFile *registers_ = nullptr;
    u32 offset_ = 0;
    std::array<u8, 256> bytes_{};
    std::vector<std::pair<u8, u8>> writes_;
};

} // namespace zkt::sim

#endif
