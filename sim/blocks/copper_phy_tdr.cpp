// The TDR registers of the clause-45 copper PHYs over the cable model.
#include "sim/blocks/copper_phy_tdr.h"

namespace zkt::sim {

namespace {

constexpr u32 kDevice = 30;
constexpr u32 kCopperControl = 0, kCopperStatus = 0x11, kCopperFirstPair = 0x12;
constexpr u16 kCopperStart = 0x1000;
constexpr u32 kNeridaControl = 0xC470, kNeridaStatus = 0xC800, kNeridaFirstPair = 0xC801;
constexpr u16 kNeridaStart = 0x0010;

} // namespace

// The control write is matched per kind, so the same register number under the other kind does
// nothing. The start bit is tested as a mask, so other bits in the value do not matter, and a
// second start while a measurement runs begins it again.
void CopperPhyTdr::Write(Kind kind, u32 device, u32 reg, u16 value)
{
    if (device != kDevice || kind == Kind::kNone)
        return;
    const bool copper = kind == Kind::kTenGigabitCopper;
    if (reg == (copper ? kCopperControl : kNeridaControl) && (value & (copper ? kCopperStart : kNeridaStart)))
        cable_->Start();
}

// False leaves `*value` untouched. That is also the answer for the control register before the
// first start.
bool CopperPhyTdr::Read(Kind kind, u32 device, u32 reg, u16 stored, u16 *value) const
{
    if (device != kDevice || kind == Kind::kNone)
        return false;
    const bool copper = kind == Kind::kTenGigabitCopper;
    const u32 control = copper ? kCopperControl : kNeridaControl;
    const u16 start = copper ? kCopperStart : kNeridaStart;
    if (reg == control) {
        if (!cable_->started())
            return false;
        *value = (u16)((stored & ~start) | (cable_->running() ? start : 0));
        return true;
    }
    const bool done = cable_->done();
    // Registers 0x12 to 0x15 map to pairs 0 to 3, so 0x14 reads pair 2.
    if (copper && reg >= kCopperStatus && reg < kCopperFirstPair + 4) {
        *value = !done ? 0 : reg == kCopperStatus ? cable_->Copper10gStatus() : cable_->Copper10gWord(reg - kCopperFirstPair);
        return true;
    }
    if (!copper && reg == kNeridaStatus) {
        *value = done ? cable_->NeridaStatus() : 0;
        return true;
    }
    // Only even distances from 0xC801 belong to a pair: 0xC805 is 4 away and gives pair 2, while
    // 0xC802 falls through to false.
    if (!copper && reg >= kNeridaFirstPair && reg < kNeridaFirstPair + 8 && ((reg - kNeridaFirstPair) & 1) == 0) {
        *value = done ? cable_->NeridaWord((reg - kNeridaFirstPair) / 2) : 0;
        return true;
    }
    return false;
}

} // namespace zkt::sim
