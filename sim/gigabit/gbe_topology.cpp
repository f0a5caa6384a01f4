// The gigabit port of the built-in simulated host: a third function of the
// network device behind the root port, with the IDs from the gigabit module's
// device table.
#include <stdio.h>

#include "sim/gigabit/gbe_model.h"
#include "zel/adapters/module0/gbe_device_ids.h"

namespace zkt::sim {

std::string GigabitDefaultTopology()
{
    char ids[64];
    snprintf(ids, sizeof(ids), "0x%04x 0x%04x 0x%04x 0x%04x", zel::gbe::kVendorId, zel::gbe::kDefaultDeviceId,
             zel::gbe::kVendorId, zel::gbe::kDefaultSubsystemId);
    return std::string(R"(
function 01:00.2                      # gigabit port: the third function of the network device
  ids )") + ids + R"(
  class 0x020000
  revision 0x01
  interrupt 3 11
  bar 0 mem32 128K
  bar 2 io 32
  bar 3 mem32 16K
  capability pm
  capability msi 1 64
  capability msix 10 3 0x0 3 0x2000
  capability pcie endpoint speed 1 width 1
  extended aer
  model gigabit
  setting nvm spi16
  setting mac-address 02:5a:1e:00:10:00
  setting link 1000-full
  setting phy-id 0x01410cc0
  setting firmware present
)";
}

} // namespace zkt::sim
