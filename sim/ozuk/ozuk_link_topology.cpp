// The 100-gigabit firmware peer's link-topology query (0x06E0): the handle
// and part number of a logical port's module cage (a port module's, or the
// plug-in module's), and of the two GPIO controllers (node type 1): the IO
// block in context 0 and the expander (part 0x21) in context 3.
#include "sim/ozuk/ozuk_firmware.h"

namespace zkt::sim {

namespace {

constexpr u8 kCageNode = 0x26; // context 2, node type 6
constexpr u8 kRcOutOfRange = 18;
constexpr u8 kGpioNode = 1;

} // namespace

u8 OzukFirmware::LinkTopology(QueueDescriptor &desc)
{
    const bool named = desc[17] & 1;
    const u32 port = named ? desc[16] : topology_own_port >= 0 ? (u32)topology_own_port : pf;
    if ((desc[18] & 0x0F) == kGpioNode) {
        for (const GpioController &controller : gpio_controllers) {
            if (controller.context != desc[18] >> 4)
                continue;
            DescPut16(desc, 20, controller.handle);
            desc[22] = controller.part;
            return ozuk_rc::kOk;
        }
        return ozuk_rc::kNoEntry;
    }
    // A cage node, in any context.
    if ((desc[18] & 0x0F) != (kCageNode & 0x0F))
        return ozuk_rc::kNoEntry;
    if (port >= topology_ports)
        return kRcOutOfRange;
    auto found = port_modules.find((u8)port);
    if (found == port_modules.end()) {
        // Without a module of its own the port's cage (where the link peer
        // has one) holds the plug-in module.
        if (!link.ports[port % OzukLinkPeer::kPorts].cage)
            return ozuk_rc::kNoEntry;
        DescPut16(desc, 20, kPlugInCageHandle);
        desc[22] = 17;
        return ozuk_rc::kOk;
    }
    DescPut16(desc, 20, found->second.node_handle);
    desc[22] = (u8)found->second.cage_type;
    return ozuk_rc::kOk;
}

} // namespace zkt::sim
