// Whether the simulated 40-gigabit port loops its frames back: the
// firmware's loopback byte, the MAC loopback registers, the internal switch
// (a VEB with loopback allowed on the main VSI), or a loopback inside the
// external PHY (QSM PMA or PCS, LDRV PHY or external, BASE-T external); a
// mode the port refuses never loops. The port's speed for the plug.
#include "sim/brenmoor/brenmoor_model.h"

namespace zkt::sim {

bool BrenmoorModel::LoopedBack()
{
    using Plug = BrenmoorLoopbackPlug;
    if (firmware_.port.state.loopback != 0)
        return true; // the firmware took the command, so the mode is not refused
    RegisterFile &r = registers();
    const u32 stride = 4 * port_;
    if (((r.Peek(0x1E2000 + stride) & 0x8000) || (r.Peek(0x1E3050 + stride) & 1)) && !loopback_plug_.Refused(Plug::kMac))
        return true;
    bool veb = false;
    for (const auto &element : firmware_.switch_state.elements())
        veb = veb || element.second.type == BrenmoorSwitch::kVeb;
    const auto vsi = firmware_.switch_state.elements().find(BrenmoorSwitch::kVsiSeid);
    if (veb && vsi != firmware_.switch_state.elements().end() && vsi->second.properties.size() > 3 &&
        (vsi->second.properties[3] & 0x20) && !loopback_plug_.Refused(Plug::kSwitch))
        return true;
    const u32 modes = mdio_.LoopbackModes();
    for (u32 mode : {Plug::kPhy, Plug::kExternal, Plug::kPcs}) {
        if ((modes & mode) && !loopback_plug_.Refused(mode))
            return true;
    }
    return false;
}

u8 BrenmoorModel::PortSpeedBit() const
{
    const BrenmoorPortState &state = firmware_.port.state;
    const u8 configured = BrenmoorPort::ResolvedSpeed(state.abilities, state.speeds);
    return configured ? configured : state.link_speed;
}

} // namespace zkt::sim
