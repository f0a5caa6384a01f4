// The port VLAN of the simulated 40-gigabit function's main VSI: with the
// insert-PVID flag (0x04) of the VSI properties' port VLAN byte (12), an
// untagged frame the PF sends gets the tag of the properties' port VLAN id
// (bytes 8-9); with the "strip nothing" mode received frames keep their
// tag. Updates of the VLAN section alone (valid sections 0x0005) that give
// the port another id are counted as port tag changes.
#ifndef ZKT_SIM_BRENMOOR_PORT_VLAN_H
#define ZKT_SIM_BRENMOOR_PORT_VLAN_H

#include <vector>

#include "sim/blocks/packets.h"

namespace zkt::sim {

// Tags the frame by the VSI's properties.
void InsertPortVlan(const std::vector<u8> &properties, Frame &frame);
// Whether received frames keep their tag: the port VLAN byte's
// "strip nothing" mode (0x18).
bool KeepsVlanTag(const std::vector<u8> &properties);
// Whether a VSI update from the old properties to the new ones is a port
// tag change.
bool IsPortTagChange(const std::vector<u8> &before, const std::vector<u8> &after);

} // namespace zkt::sim

#endif
