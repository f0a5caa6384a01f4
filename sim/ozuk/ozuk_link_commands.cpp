// The 100-gigabit firmware peer's link commands: link status (0x0607), PHY
// capabilities (0x0600) and PHY configuration (0x0601).
#include <algorithm>

#include "sim/ozuk/ozuk_firmware.h"

namespace zkt::sim {

u8 OzukFirmware::LinkCommand(QueueDescriptor &desc, std::vector<u8> &buffer)
{
    if (link_rc != 0)
        return link_rc;
    const u16 opcode = DescGet16(desc, 2);
    if (opcode == 0x0601) {
        phy_config = buffer;
        return ozuk_rc::kOk;
    }
    const u8 *source = opcode == 0x0607 ? link_status.data() : phy_caps.data();
    const size_t size = opcode == 0x0607 ? link_status.size() : phy_caps.size();
    if (opcode == 0x0600)
        phy_caps_modes.push_back(DescGet16(desc, 18));
    std::fill(buffer.begin(), buffer.end(), 0);
    std::copy(source, source + std::min(size, buffer.size()), buffer.begin());
    return ozuk_rc::kOk;
}

} // namespace zkt::sim
