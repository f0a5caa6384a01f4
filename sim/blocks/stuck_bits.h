// Register bits that keep their reset value whatever is written: the
// `stuck-bit register:bit` setting (repeatable) of the 40- and 100-gigabit
// models. A model narrows the write mask of a register it defines itself
// with Writable, and Install gives every other stuck register a plain
// definition without those bits.
// Register bits stuck at a level, whatever the register holds: the
// `register-stuck-bit register:bit:level` setting (repeatable) of the
// gigabit and 100-gigabit models; the model passes each register read
// through Apply.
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

class StuckLevels {
public:
    static constexpr const char *kSetting = "register-stuck-bit";

    // register:bit:level, the register a dword offset below `register_end`.
    bool Configure(const std::string &value, u32 register_end, std::string *error);
    void Set(u32 reg, u32 bit, u32 level);
    void Clear() { levels_.clear(); }
    // A read of `reg` as its stuck bits make it.
    u32 Apply(u64 reg, u32 value) const;
    bool empty() const { return levels_.empty(); }

private:
    struct Level {
        u32 reg, bit, level;
    };
    std::vector<Level> levels_;
};

} // namespace zkt::sim

#endif
