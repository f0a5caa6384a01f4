// Stuck register bits (stuck_bits.h).
#include "sim/blocks/stuck_bits.h"

#include "sim/core/model_settings.h"

namespace zkt::sim {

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
    for (const auto &[reg, bit] : bits_) {
        if (defined_elsewhere && defined_elsewhere(reg))
            continue;
        RegisterSpec spec;
        spec.offset = reg;
        spec.write_mask = Writable(reg, 0xFFFFFFFFu);
        registers->Define(spec, nullptr);
    }
}

} // namespace zkt::sim
