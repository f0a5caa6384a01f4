// The 40-gigabit family's shared SerDes block as both the agent and the
// simulated host know it: the two 20-gigabit KR2 devices, the multiplexer
// and lane-enable registers, the PCS blocks and the per-port MAC registers.
#ifndef ZKT_SIM_BRENMOOR_SERDES_CONFIG_H
#define ZKT_SIM_BRENMOOR_SERDES_CONFIG_H

#include "zel_types.h"

namespace brenmoor_serdes {

// The device IDs of the two 20-gigabit KR2 devices.
constexpr u32 kKr2DeviceIds[] = {0x4E12, 0x4E13};

constexpr u32 kLanes = 8;
constexpr u32 kLaneSpan = 0x1000;   // lane L at L * 0x1000 + offset
constexpr u32 kMux0 = 0xC000;
constexpr u32 kMux1 = 0xC004;       // also the enable bits of lanes 0 to 3 (0 enabled)
constexpr u32 kLaneReg2 = 0xC008;
constexpr u32 kLaneReg3 = 0xC00C;   // enable bits of lanes 4 to 7
constexpr u32 kPcsBase = 0xC000;    // PCS block of port p at kPcsBase + p * kPcsSpan
constexpr u32 kPcsSpan = 0x800;

// Per-port MAC registers (port p at + 4 * p).
constexpr u32 kAnState = 0x8C200;     // bits 3:0 arbitration state, 30 and 29 link
constexpr u32 kLinkConfig = 0x8C260;  // the port's link-mode configuration
constexpr u32 kLinkUpState = 0x60000009;

// Lane registers.
constexpr u32 kLaneMode = 0x814;
constexpr u32 kLaneOverride = 0xA04;
constexpr u32 kCapOff = 0x878;
constexpr u32 kCapControl = 0x8AC;
constexpr u32 kTxffeLoad = 0x8A0;

} // namespace brenmoor_serdes

#endif
