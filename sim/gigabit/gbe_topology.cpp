// The gigabit ports of the built-in simulated host: the functions of the
// network device in slot 1 from the given one to the third, with the IDs from
// the gigabit module's device table; one such port at any location.
#include <stdio.h>

#include <string>

#include "sim/gigabit/gbe_model.h"
#include "zel/adapters/module0/gbe_device_ids.h"

namespace zkt::sim {

std::string GigabitPortFunction(const std::string &location, const std::string &comment, int interrupt_pin,
                                const std::string &mac_address)
{
    char ids[64];
    snprintf(ids, sizeof(ids), "0x%04x 0x%04x 0x%04x 0x%04x", zel::gbe::kVendorId, zel::gbe::kDefaultDeviceId,
             zel::gbe::kVendorId, zel::gbe::kDefaultSubsystemId);
    std::string text = "\nfunction " + location + (comment.empty() ? "" : "                      # " + comment) + "\n";
    text += std::string("  ids ") + ids + "\n";
    text += "  interrupt " + std::to_string(interrupt_pin) + " 11\n";
    text += R"(  class 0x020000
  revision 0x01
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
  setting link 1000-full
  setting phy-id 0x01410cc0
  setting firmware present
)";
    text += "  setting mac-address " + mac_address + "\n";
    return text;
}

std::string GigabitDefaultTopology(int first_port)
{
    // One port a function; the third keeps the address it has always had.
    static const char *const kMacs[] = {"02:5a:1e:00:0f:fe", "02:5a:1e:00:0f:ff", "02:5a:1e:00:10:00"};
    std::string text;
    for (int port = first_port; port < 3; port++) {
        text += GigabitPortFunction("01:00." + std::to_string(port),
                                    "gigabit port " + std::to_string(port) + " of the network device in slot 1",
                                    port + 1, kMacs[port]);
        // The first two ports carry a serial flash behind a window on BAR 1
        // (the third stays as the tests have always known it).
        if (port < 2)
            text += R"(  bar 1 mem32 1M
  setting mac-flash-chip spi
  setting mac-flash-jedec 0xef4014
  setting mac-flash-size 1M
  setting mac-flash-window bar:1
)";
    }
    return text;
}

} // namespace zkt::sim
