// Configuration data of the 100-gigabit family shared by the agent and the
// simulated device: the highest PCI device ID of the eight-SerDes variant
// (higher IDs are the two-SerDes variant; the same boundary decides whether
// the DFX transmit FFE takes a fourth tap), and the firmware interface data
// of the PHY's DFX lane commands: the service value every DFX command
// carries and how many times a busy temperature reading is asked again.
#ifndef AGENT_PHY_OKL_CONFIG_H
#define AGENT_PHY_OKL_CONFIG_H

#include <cstdint>

namespace okl_config {

inline constexpr std::uint32_t kEightSerdesLastDeviceId = 0x1595;

} // namespace okl_config

namespace okl_dfx {

inline constexpr std::uint16_t kOpcode = 0x0682;
inline constexpr std::uint16_t kFlags = 0x1400;
inline constexpr std::uint16_t kServiceValue = 0x0D0F;
inline constexpr std::uint32_t kFourthTapDeviceIdLimit = okl_config::kEightSerdesLastDeviceId;
inline constexpr unsigned kTemperaturePollLimit = 100;
inline constexpr std::uint32_t kBusy = 0xFF00;

} // namespace okl_dfx

#endif
