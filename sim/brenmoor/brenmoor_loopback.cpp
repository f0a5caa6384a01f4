// Whether the simulated 40-gigabit port loops its frames back: the
// firmware's loopback byte, the MAC loopback registers, the internal switch
// (a VEB with loopback allowed on the main VSI), or a loopback inside the
// external PHY (QSM PMA or PCS, LDRV PHY or external, BASE-T external).
#include "sim/brenmoor/brenmoor_model.h"

namespace zkt::sim {

bool BrenmoorModel::LoopedBack()
{
    if (firmware_.port.state.loopback != 0)
        return true;
    RegisterFile &r = registers();
    const u32 stride = 4 * port_;
    if ((r.Peek(0x1E2000 + stride) & 0x8000) || (r.Peek(0x1E3050 + stride) & 1))
        return true;
    bool veb = false;
    for (const auto &element : firmware_.switch_state.elements())
        veb = veb || element.second.type == BrenmoorSwitch::kVeb;
    const auto vsi = firmware_.switch_state.elements().find(BrenmoorSwitch::kVsiSeid);
    if (veb && vsi != firmware_.switch_state.elements().end() && vsi->second.properties.size() > 3 &&
        (vsi->second.properties[3] & 0x20))
        return true;
    return mdio_.LoopbackOn();
}

} // namespace zkt::sim
