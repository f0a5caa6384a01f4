// The firmware RAM of the simulated Ravesk adapter behind its MAC window:
// writing 0x83240 with bit 25 set selects the word at bits 20:0, and 0x83248
// reads it. Words nobody stored read as 0.
#ifndef ZKT_SIM_RAVESK_RAVESK_FW_RAM_H
#define ZKT_SIM_RAVESK_RAVESK_FW_RAM_H

#include <map>

#include "zel_types.h"

namespace zkt::sim {

class RaveskFirmwareRam {
public:
    static constexpr u32 kWindow = 0x83240, kData = 0x83248;

    // True when the register belongs to the window (and was served).
    bool ReadMac(u32 reg, u32 &value) const
    {
        if (reg == kWindow)
            value = window_;
        else if (reg == kData)
            value = Word(window_ & 0x1FFFFF);
        else
            return false;
        return true;
    }
    bool WriteMac(u32 reg, u32 value)
    {
        if (reg == kData)
            return true;
        if (reg != kWindow)
            return false;
        window_ = value & ~(1u << 25);
        return true;
    }
    void Store(u32 address, u32 word) { words_[address & 0x1FFFFF] = word; }
    u32 Word(u32 address) const
    {
        const auto found = words_.find(address & 0x1FFFFF);
        return found == words_.end() ? 0 : found->second;
    }

private:
    u32 window_ = 0;
    std::map<u32, u32> words_;
};

} // namespace zkt::sim

#endif
