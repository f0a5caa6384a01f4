// A register window in PCI configuration space: an address dword (register
// offset with an enable bit) and a data dword through which a function's BAR 0
// registers are read and written when the BAR cannot be reached. The model
// that has one calls it from its configuration hooks.
#ifndef ZKT_SIM_CONFIG_WINDOW_H
#define ZKT_SIM_CONFIG_WINDOW_H

#include <functional>

#include "zel_types.h"

namespace zkt::sim {

class ConfigRegisterWindow {
public:
    static constexpr u32 kAddressOffset = 0x98, kDataOffset = 0x9C, kEnable = 0x80000000u;

    // space: the register file's size in bytes (a power of two).
    ConfigRegisterWindow(u32 space, std::function<u32(u32)> read, std::function<void(u32, u32)> write)
        : space(space), read_(std::move(read)), write_(std::move(write))
    {
    }
    bool enabled = true;
    u32 space;

    // True when the access is the window's: a whole dword of one of its two.
    bool Read(u32 offset, unsigned width, u32 *value) const
    {
        if (!Ours(offset, width))
            return false;
        if (offset == kAddressOffset)
            *value = address_;
        else
            *value = (address_ & kEnable) ? read_(address_ & (space - 4)) : 0xFFFFFFFFu;
        return true;
    }
    bool Write(u32 offset, unsigned width, u32 value)
    {
        if (!Ours(offset, width))
            return false;
        if (offset == kAddressOffset)
            address_ = value;
        else if (address_ & kEnable)
            write_(address_ & (space - 4), value);
        return true;
    }

private:
    bool Ours(u32 offset, unsigned width) const
    {
        return enabled && width == 4 && (offset == kAddressOffset || offset == kDataOffset);
    }

    std::function<u32(u32)> read_;
    std::function<void(u32, u32)> write_;
    u32 address_ = 0;
};

} // namespace zkt::sim

#endif
