// Register bits that keep their reset value whatever is written: the
// `stuck-bit register:bit` setting (repeatable) of the 40- and 100-gigabit
// models. A model narrows the write mask of a register it defines itself
// with Writable, and Install gives every other stuck register a plain
// definition without those bits.
#ifndef ZKT_SIM_BLOCKS_STUCK_BITS_H
#define ZKT_SIM_BLOCKS_STUCK_BITS_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

class StuckBits {
public:
    static constexpr const char *kSetting = "stuck-bit";

    // register:bit, the register a dword offset at most `last_register`.
    bool Configure(const std::string &value, u32 last_register, std::string *error);
    // `mask` without the stuck bits of `reg`.
    u32 Writable(u32 reg, u32 mask) const;
    // Defines each stuck register that `defined_elsewhere` does not claim as
    // storage whose stuck bits writes leave.
    void Install(RegisterFile *registers, const std::function<bool(u32)> &defined_elsewhere = {}) const;
    bool empty() const { return bits_.empty(); }

private:
    std::vector<std::pair<u32, u32>> bits_; // (register, bit)
};

} // namespace zkt::sim

#endif
