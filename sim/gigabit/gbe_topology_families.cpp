// The default machine's adapters of the ZV15 generation: behind a second root
// port, a JQ80 fibre port with an SFP module and the thermal-sensor chip on
// its two-wire bus (function 0, the port the thermal sensors belong to), and
// a JQ40 copper port whose NVM is a flash behind the shadow RAM.
#include <stdio.h>

#include "sim/gigabit/gbe_chipset_model.h"
#include "sim/gigabit/gbe_zv15_model.h"
#include "zel/adapters/module0/gbe_device_ids.h"

namespace zkt::sim {

std::string GigabitFamiliesTopology(bool nvm_flash)
{
    // A 2 MiB serial flash: the shadow RAM is loaded from its valid bank and
    // a commit goes to the other one.
    const char *flash = nvm_flash ? "  setting jq-flash jq40\n"
                                    "  setting mac-flash-chip spi\n"
                                    "  setting mac-flash-jedec 0xef4015\n"
                                    "  setting mac-flash-size 2048K\n"
                                    "  setting mac-flash-size-register 0x2500\n"
                                  : "";
    char jq80[64], jq40[64];
    snprintf(jq80, sizeof(jq80), "0x%04x 0x1301 0x%04x 0x0001", zel::gbe::kVendorId, zel::gbe::kVendorId);
    snprintf(jq40, sizeof(jq40), "0x%04x 0x1321 0x%04x 0x0001", zel::gbe::kVendorId, zel::gbe::kVendorId);
    return std::string(R"(
function 00:1d.0 bridge               # PCI Express root port with slot 2
  ids 0x1e5a 0x0c1d
  class 0x060400
  buses 0 2 2
  interrupt 1 10
  capability pm
  capability msi 1 64
  capability pcie root-port speed 4 width 4 slot 2
  extended aer

function 02:00.0                      # JQ80 fibre port: SFP module, thermal sensors
  ids )") + jq80 + R"(
  class 0x020000
  revision 0x01
  interrupt 1 11
  bar 0 mem32 128K
  bar 2 io 32
  bar 3 mem32 16K
  capability pm
  capability msi 1 64
  capability msix 10 3 0x0 3 0x2000
  capability pcie endpoint speed 2 width 4
  extended aer
  model gigabit-zv15
  setting nvm spi16
  setting mac-address 02:5a:1e:00:20:00
  setting link-mode serdes
  setting sfp sx
  setting thermal-sensors 2
  setting firmware present

function 02:00.1                      # JQ40 copper port, flash behind the shadow RAM
  ids )" + jq40 + R"(
  class 0x020000
  revision 0x01
  interrupt 2 11
  bar 0 mem32 128K
  bar 2 io 32
  bar 3 mem32 16K
  capability pm
  capability msi 1 64
  capability msix 10 3 0x0 3 0x2000
  capability pcie endpoint speed 2 width 4
  extended aer
  model gigabit-zv15
  setting nvm spi16
  setting shadow-words 4096
  setting mac-address 02:5a:1e:00:21:00
  setting link-mode copper
  setting phy-id 0x0e5a0db0
  setting flash yes
  setting firmware present
)" + flash;
}

} // namespace zkt::sim
