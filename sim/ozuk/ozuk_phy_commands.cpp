// The 100-gigabit firmware peer's PHY and pin commands: autonegotiation
// restart, PHY and MAC loopback, DNL engine runs, clause-45 MDIO registers
// and GPIO pins.
#include "sim/ozuk/ozuk_firmware.h"

namespace zkt::sim {

u8 OzukFirmware::PhyCommand(QueueDescriptor &desc)
{
    const u16 opcode = DescGet16(desc, 2);
    switch (opcode) {
    case 0x0605:
        an_restarts++;
        break;
    case 0x0619:
        phy_loopback = desc[19];
        break;
    case 0x0620:
        mac_loopback = desc[16];
        break;
    case 0x0681:
        dnl_runs.push_back({desc[17], desc[18], desc[19]});
        break;
    case 0x06E4:
    case 0x06E5: {
        const auto key = std::make_pair((u8)(desc[22] & 0x1F), DescGet16(desc, 24));
        if (opcode == 0x06E5)
            mdio[key] = DescGet16(desc, 26);
        else
            DescPut16(desc, 26, mdio.count(key) ? mdio[key] : 0);
        break;
    }
    default: { // 0x06EC, 0x06ED
        const auto key = std::make_pair((u16)(desc[16] | (desc[17] & 1) << 8), desc[18]);
        for (const GpioController &controller : gpio_controllers)
            if (controller.handle == key.first && key.second >= controller.pins)
                return ozuk_rc::kNoEntry;
        if (opcode == 0x06EC)
            gpio[key] = desc[19] != 0;
        else
            desc[19] = gpio.count(key) && gpio[key] ? 1 : 0;
        break;
    }
    }
    return ozuk_rc::kOk;
}

} // namespace zkt::sim
