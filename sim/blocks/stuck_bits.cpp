// Stuck register bits, at their reset value or at a level (stuck_bits.h).
#include "sim/blocks/stuck_bits.h"

#include <cstdio>

#include "sim/core/model_settings.h"

namespace zkt::sim {

// Parses two kinds of stuck bit and applies them at opposite ends of an access. StuckBits works on
// writes, by removing bits from the write mask a register is defined with, so its settings must be
// in before the definitions are made. StuckLevels works on reads, by forcing bits in the value the
// caller passes in.
bool StuckBits::Configure(const std::string &value, u32 last_register, std::string *error)
{
    unsigned long reg = 0, bit = 0;
    const size_t colon = value.find(':');
    if (colon == std::string::npos || !ParseSettingNumber(value.substr(0, colon), last_register, &reg) || reg % 4 ||
        !ParseSettingNumber(value.substr(colon + 1), 31, &bit))
        return RefuseSetting(error, std::string(kSetting) + " is register:bit");
    bits_.push_back({(u32)reg, (u32)bit});
    return true;
}

u32 StuckBits::Writable(u32 reg, u32 mask) const
{
    for (const auto &[stuck, bit] : bits_)
        if (stuck == reg)
            mask &= ~(1u << bit);
    return mask;
}

void StuckBits::Install(RegisterFile *registers, const std::function<bool(u32)> &defined_elsewhere) const
{
    // Two stuck bits of one register define it twice with the same mask, as Writable gathers them
    // all: bits 3 and 5 give 0xFFFFFFD7 both times.
    for (const auto &[reg, bit] : bits_) {
        if (defined_elsewhere && defined_elsewhere(reg))
            continue;
        RegisterSpec spec;
        spec.offset = reg;
        spec.write_mask = Writable(reg, 0xFFFFFFFFu);
        registers->Define(spec, nullptr);
    }
}

bool StuckLevels::Configure(const std::string &value, u32 register_end, std::string *error)
{
    u64 n[3] = {};
    // The end is exclusive here, while StuckBits accepts its last register itself.
    if (!SplitSettingNumbers(value, n, 3) || n[0] >= register_end || (n[0] & 3) || n[1] > 31 || n[2] > 1) {
        char end[16];
        snprintf(end, sizeof end, "0x%X", register_end);
        return RefuseSetting(error, std::string(kSetting) + " must be <dword offset below " + end +
                                        ">:<bit 0-31>:<0 or 1>");
    }
    Set((u32)n[0], (u32)n[1], (u32)n[2]);
    return true;
}

void StuckLevels::Set(u32 reg, u32 bit, u32 level)
{
    levels_.push_back({reg, bit, level});
}

u32 StuckLevels::Apply(u64 reg, u32 value) const
{
    // Entries apply in the order they were added, so for a repeated bit the last level wins.
    for (const Level &stuck : levels_) {
        if (stuck.reg == reg)
            value = stuck.level ? value | (1u << stuck.bit) : value & ~(1u << stuck.bit);
    }
    return value;
}

} // namespace zkt::sim
