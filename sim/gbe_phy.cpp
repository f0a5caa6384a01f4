// The clause-22 PHY of the gigabit device model.
#include "sim/gbe_phy.h"

namespace zkt::sim {

void GbePhy::SetId(u32 id)
{
    id_ = id;
    regs_[kId1] = (u16)(id >> 16);
    regs_[kId2] = (u16)id;
}

void GbePhy::Reset()
{
    for (u16 &reg : regs_)
        reg = 0;
    regs_[kControl] = 0x1140;        // autonegotiation on, full duplex, 1000 Mb/s select
    regs_[kStatus] = 0x7949;         // abilities, extended status, no link yet
    regs_[kAdvertisement] = 0x0DE1;  // 10/100 both duplexes, pause and asymmetric pause
    regs_[kGigabitControl] = 0x0300; // 1000 full and half
    SetId(id_);
    SetLink(link_up_, speed_, full_duplex_, partner_ability_);
}

void GbePhy::SetLink(bool up, u32 speed, bool full_duplex, u16 partner_ability)
{
    if (link_up_ && !up)
        link_dropped_ = true;
    link_up_ = up;
    speed_ = speed;
    full_duplex_ = full_duplex;
    partner_ability_ = partner_ability;
    if (up) {
        regs_[kStatus] |= kStatusAutonegComplete;
        regs_[kPartnerAbility] = partner_ability;
        regs_[kGigabitStatus] = speed == 1000 ? 0x3C00 : 0x0000;
    } else {
        regs_[kStatus] &= (u16)~(kStatusLink | kStatusAutonegComplete);
        regs_[kPartnerAbility] = 0;
        regs_[kGigabitStatus] = 0;
    }
}

u16 GbePhy::Read(u32 reg)
{
    reg &= 31;
    if (reg != kStatus)
        return regs_[reg];
    u16 value = regs_[kStatus] & (u16)~kStatusLink;
    if (link_up_ && !link_dropped_)
        value |= kStatusLink;
    link_dropped_ = false; // reading releases the latch
    return value;
}

void GbePhy::Write(u32 reg, u16 value)
{
    reg &= 31;
    switch (reg) {
    case kControl:
        if (value & kControlReset) {
            Reset(); // the reset bit clears itself
            return;
        }
        regs_[kControl] = value;
        return;
    case kStatus:
    case kId1:
    case kId2:
    case kPartnerAbility:
    case kGigabitStatus:
        return; // read-only
    default:
        regs_[reg] = value;
        return;
    }
}

} // namespace zkt::sim
