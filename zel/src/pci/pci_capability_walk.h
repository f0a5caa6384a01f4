// Bounded walks of the two capability lists of a configuration space. A list
// read from a device may loop, point into all ones (a removed device) or run
// past its space; these cursors end every such walk.
#ifndef ZEL_PCI_CAPABILITY_WALK_H
#define ZEL_PCI_CAPABILITY_WALK_H

#include <bitset>

#include "zel_pci.h"

namespace zel::pci {

// The standard list: pointers 1-254, at most 48 capabilities, no offset twice.
class CapabilityCursor {
public:
    explicit CapabilityCursor(u8 first) : next_(first) {}

    // The next capability's offset; false when the list has ended.
    bool Next(u32 *offset)
    {
        if (next_ == 0 || next_ == 0xFF || steps_ >= ZEL_PCI_CAPABILITY_WALK_LIMIT || visited_[next_])
            return false;
        visited_.set(next_);
        steps_++;
        *offset = next_;
        return true;
    }
    // The next pointer read at the capability Next() gave.
    void Follow(u8 pointer) { next_ = pointer; }

private:
    u8 next_;
    u32 steps_ = 0;
    std::bitset<256> visited_;
};

// The extended list from 0x100: headers of 0 or all ones end it, as do a
// pointer below 0x100, one visited before, or more steps than the space holds.
class ExtendedCapabilityCursor {
public:
    static constexpr u32 kFirst = 0x100;
    static constexpr u32 kSpace = 4096;

    ExtendedCapabilityCursor() = default;

    // Whether the header read at offset continues the list; when it does,
    // the walk moves on to its next pointer.
    bool Accept(u32 offset, u32 header)
    {
        if (offset < kFirst || offset + 4 > kSpace || header == 0 || header == 0xFFFFFFFFu || visited_[offset / 4] ||
            steps_ >= (kSpace - kFirst) / 4)
            return false;
        visited_.set(offset / 4);
        steps_++;
        next_ = (header >> 20) & 0xFFC;
        return true;
    }
    // The offset of the next header to read; 0 when the list has ended.
    u32 next() const { return next_ >= kFirst ? next_ : 0; }

private:
    u32 next_ = kFirst;
    u32 steps_ = 0;
    std::bitset<kSpace / 4> visited_;
};

// Capability ID and version of an extended capability header.
inline u16 ExtendedId(u32 header)
{
    return (u16)(header & 0xFFFF);
}
inline u8 ExtendedVersion(u32 header)
{
    return (u8)((header >> 16) & 0xF);
}

} // namespace zel::pci

#endif
