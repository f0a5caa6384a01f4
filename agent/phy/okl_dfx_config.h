// Firmware interface data of the 100-gigabit PHY's DFX lane commands, shared
// by the agent and the simulated firmware: the service value every DFX
// command carries, the highest device ID whose SerDes take a fourth transmit
// FFE tap, and how many times a busy temperature reading is asked again.
#ifndef AGENT_PHY_OKL_DFX_CONFIG_H
#define AGENT_PHY_OKL_DFX_CONFIG_H

#include <cstdint>

namespace okl_dfx {

inline constexpr std::uint16_t kOpcode = 0x0682;
inline constexpr std::uint16_t kFlags = 0x1400;
inline constexpr std::uint16_t kServiceValue = 0x0D0F;
inline constexpr std::uint32_t kFourthTapDeviceIdLimit = 0x1593;
inline constexpr unsigned kTemperaturePollLimit = 100;
inline constexpr std::uint32_t kBusy = 0xFF00;

} // namespace okl_dfx

#endif
