// The loopback plug and the refused loopback modes of the simulated
// 40-gigabit port. The plug (setting "cable loopback") carries frames back
// only at the speeds it is made for; a refused loopback mode is one the
// port never loops in: the firmware's set-loopback command for it answers
// "not permitted", and whatever register or PHY bit asks for it sends no
// frame back.
//
// Settings: loopback-plug-speeds (the plug's speeds, a comma list of 100m,
// 1g, 10g, 20g, 25g, 40g, or all; default all), refuse-loopback (a comma
// list of the modes mac, phy, external, switch, pcs, or none; default none).
#ifndef ZKT_SIM_BRENMOOR_LOOPBACK_PLUG_H
#define ZKT_SIM_BRENMOOR_LOOPBACK_PLUG_H

#include <string>

#include "zel_types.h"

namespace zkt::sim {

class BrenmoorLoopbackPlug {
public:
    static constexpr const char *kSettings[] = {"loopback-plug-speeds", "refuse-loopback"};
    // The loopback modes by the bit of their test-side number (1 MAC, 2 PHY,
    // 4 external, 6 switch, 7 PCS).
    static constexpr u32 kMac = 1u << 1, kPhy = 1u << 2, kExternal = 1u << 4, kSwitch = 1u << 6, kPcs = 1u << 7;

    // False when the key is not one of these settings; else its verdict.
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    // Whether the plug carries frames at a firmware speed bit (0x02 100M,
    // 0x04 1G, 0x08 10G, 0x10 40G, 0x20 20G, 0x40 25G).
    bool Carries(u8 speed_bit) const { return (speeds_ & speed_bit) != 0; }
    bool Refused(u32 mode_bits) const { return (refused_ & mode_bits) != 0; }
    // Whether the firmware refuses a set-loopback command value (1 MAC, 5 PHY
    // or PCS, 6 and 8 external; 0 and 16 switch a loopback off).
    bool RefusesCommand(u8 value) const;

private:
    u8 speeds_ = 0x7E;
    u32 refused_ = 0;
};

} // namespace zkt::sim

#endif
