// The TDR engines of the 10-gigabit model's copper PHYs.
#include "sim/dulme/dulme_cable_tdr.h"

namespace zkt::sim {

namespace {

CopperPhyTdr::Kind KindOf(DulmePhy::Identity identity)
{
    switch (identity) {
    case DulmePhy::Identity::Tn:
    case DulmePhy::Identity::Lodric:
    case DulmePhy::Identity::CuUnknown:
        return CopperPhyTdr::Kind::kTenGigabitCopper;
    case DulmePhy::Identity::Aq:
    case DulmePhy::Identity::ExtT:
        return CopperPhyTdr::Kind::kNerida;
    default:
        return CopperPhyTdr::Kind::kNone;
    }
}

} // namespace

void DulmeCableTdr::Install(DulmePhy *phy, VirtualClock *clock)
{
    SetClock(clock);
    phy->SetRegisterClaim([this, phy](bool write, u32 device, u32 reg, u16 *value) {
        const CopperPhyTdr::Kind kind = KindOf(phy->identity());
        if (write) {
            engine().Write(kind, device, reg, *value);
            return false; // the PHY's storage keeps the control word
        }
        return engine().Read(kind, device, reg, phy->Peek(device, reg), value);
    });
}

} // namespace zkt::sim
