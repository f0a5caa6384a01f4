// The internal KR/KX PHY's autonegotiation restarts on the side band.
#include "sim/dulme/dulme_internal_phy.h"

#include "sim/dulme/dulme_link.h"
#include "sim/dulme/dulme_side_band.h"

namespace zkt::sim {

// Turns side-band writes that carry the autonegotiation restart bit into a link settled at the
// requested speeds. Install stores the pointers and the LAN offset before it hooks the writes,
// since Written depends on them. For a register it knows, Written clears the restart bit, sets
// autonegotiation complete and then settles the link; other writes have no effect here.
void DulmeInternalPhy::Install(DulmeSideBand *side_band, DulmeLink *link, u32 lan)
{
    side_band_ = side_band;
    link_ = link;
    offset_ = lan ? 0x4000 : 0;
    side_band->OnWrite([this](u32 target, u32 reg, u32 value) { Written(target, reg, value); });
}

void DulmeInternalPhy::Written(u32 target, u32 reg, u32 value)
{
    if (!(value & kRestart))
        return;
    const u32 control = side_band_->Get(0, kLinkControl1 + offset_);
    bool ten_g = false, one_g = false;
    if (target == 0 && reg == kLinkControl1 + offset_) {
        // Bit 29 selects the capability bits over the forced speed: 0xA0040000 asks for 10G and is
        // stored back as 0x20040000.
        if (value & 0x20000000u) {
            ten_g = (value & 0x40000) != 0;
            one_g = (value & 0x10000) != 0;
        } else {
            ten_g = (value & 0x700) == 0x400;
            one_g = (value & 0x700) == 0x200;
        }
    } else if (target == 0 && reg == kFlexMask + offset_) {
        // The mask drops the restart bit, so 0xB0000000 gives 3.
        switch ((value >> 28) & 0x7) {
        case 0x3:
            ten_g = true;
            break;
        case 0x2:
            one_g = true;
            break;
        case 0x4:
            // The capabilities come from link control 1 here, not from the value written.
            ten_g = (control & 0x40000) != 0;
            one_g = (control & 0x10000) != 0 || (control & 0x1000) != 0;
            break;
        default:
            break;
        }
    } else if (target == 2 && reg == kKx4Pcs) {
        ten_g = (value & 0x20000) != 0;
        one_g = (value & 0x10000) != 0;
    } else {
        return;
    }
    restarts_++;
    side_band_->Set(target, reg, value & ~kRestart);
    side_band_->Set(0, kLinkStatus1 + offset_, side_band_->Get(0, kLinkStatus1 + offset_) | kAnComplete);
    Settle(ten_g, one_g);
}

void DulmeInternalPhy::Settle(bool ten_g, bool one_g)
{
    link_->SettleCopper(ten_g, one_g);
}

} // namespace zkt::sim
