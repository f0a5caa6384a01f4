// The 10-gigabit functions of the built-in simulated host, on a segment of
// their own after every other device: the two ports of a ZV59 adapter and a
// WQ70 function, with the IDs from the module's device data.
#include <stdio.h>

#include <string>

#include "sim/blocks/link_retrain.h"
#include "sim/dulme/dulme_model.h"
#include "zel/adapters/module3/dulme_device_ids.h"

namespace zkt::sim {

std::string DulmeDefaultTopology(bool linked)
{
    struct Port {
        const char *location;
        u16 device;
        const char *comment;
        const char *mac;
        int pin;
    };
    static const Port kPorts[] = {
        {"0002:00:00.0", zel::dulme::kDefaultZv59Id, "ZV59 adapter, port 0", "02:5a:1e:2a:10:00", 1},
        {"0002:00:00.1", zel::dulme::kDefaultZv59Id, "ZV59 adapter, port 1", "02:5a:1e:2a:10:01", 2},
        {"0002:00:01.0", zel::dulme::kDefaultWq70Id, "WQ70 function", "02:5a:1e:2a:40:00", 1},
    };
    std::string text;
    for (const Port &port : kPorts) {
        char ids[64];
        snprintf(ids, sizeof(ids), "0x%04x 0x%04x 0x%04x 0x0001", zel::dulme::kVendorId, port.device,
                 zel::dulme::kVendorId);
        text += std::string("\nfunction ") + port.location + "                 # " + port.comment + "\n";
        text += std::string("  ids ") + ids + "\n";
        text += "  interrupt " + std::to_string(port.pin) + " 13\n";
        // The WQ70's memory BAR holds its 2 MiB flash window after the
        // 128 KiB of registers.
        text += std::string("  class 0x020000\n  revision 0x01\n  bar 0 mem64 ") +
                (port.device == zel::dulme::kDefaultWq70Id ? "4M" : "128K") + "\n";
        text += R"(  bar 2 io 32
  bar 3 mem32 16K
  capability pm
  capability msix 64 3 0x0 3 0x2000
  model dulme
)";
        text += std::string("  setting mac-address ") + port.mac + "\n";
        if (!linked)
            continue;
        // A switch port at the other end of the cable, the link up from the start.
        text += "  setting link-partner 10g-1g\n  setting link-at-start on\n";
        if (port.device == zel::dulme::kDefaultWq70Id) {
            // The 10GBASE-T PHY's connection after a reset: autonegotiation,
            // then training, for the copper retrain time at 10 Gb/s.
            const u64 total = LinkRetrainMs(LinkMedia::Copper, 10000), training = total / 3;
            text += "  setting connection-script 2:" + std::to_string(total - training) + ",3:" +
                    std::to_string(training) + ",4\n";
        }
    }
    return text;
}

} // namespace zkt::sim
