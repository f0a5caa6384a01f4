// The root port above a PCIe function, as the family adapters act on it
// through the access layer: finding and checking it, walking its classic
// and extended capability lists (bounded, stopping at a pointer seen
// before), the secondary bus reset with the configuration of the functions
// below saved and restored, Link Disable, the equalisation request, and the
// link partner's lane presets.
#ifndef AGENT_FAMILIES_ROOT_PORT_OPS_H
#define AGENT_FAMILIES_ROOT_PORT_OPS_H

#include <vector>

#include "zel_device.h"
#include "zel_types.h"

namespace root_port {

// The bridge above `self`; 1 when there is none. With validate, checked to
// be a present PCI-to-PCI bridge with a capability list (1 otherwise).
u32 Find(const DEVICE_LOCATION &self, DEVICE_LOCATION &port, bool validate);

// The dword indexes of the classic capabilities with the ID; a failed
// pointer read is returned, a failed header read counts as a zero dword.
u32 ClassicCapabilities(const DEVICE_LOCATION &port, u32 id, std::vector<u32> &found);

// The dword indexes of the extended capabilities with the ID after the
// header at 0x100; 1 without extended configuration space. A failed header
// read ends the walk with its status when strict, else counts as zero.
u32 ExtendedCapabilities(const DEVICE_LOCATION &port, u32 id, bool strict, std::vector<u32> &found);

// Secondary Bus Reset pulsed on the bridge above `self` (500 ms held, 500 ms
// settling), with the functions of `self`'s device given their
// configuration back; validate runs the bridge checks first.
u32 SecondaryBusReset(const DEVICE_LOCATION &self, bool validate);

// Link Disable set or cleared in the bridge's Link Control.
u32 LinkDisable(const DEVICE_LOCATION &self, bool disable);

// Perform Equalization on the bridge, Target Link Speed 8.0 GT/s, then
// Retrain Link (Link Disable there would take the function's own link
// down).
u32 PerformEq(const DEVICE_LOCATION &self);

// The downstream port's transmitter preset of a lane, from the bridge's
// Secondary PCI Express capability (0 when it has none).
u32 PartnerPreset(const DEVICE_LOCATION &self, u32 lane, u32 &preset);

} // namespace root_port

#endif
