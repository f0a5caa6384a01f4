// Identity data of the KestrolmDE family shared by the agent and the
// simulated host: the family's PHY ID (the ADD command's choice when the
// MAC type is not recognised), the device ID of its MeroPhy variant (every
// other device of the family is the Ravesk variant), and the family's
// devices the eye-height monitor may run on.
#ifndef AGENT_FAMILIES_KESTROLM_CONFIG_H
#define AGENT_FAMILIES_KESTROLM_CONFIG_H

#include <cstdint>

namespace kestrolm_config {

inline constexpr std::uint32_t kFamilyPhyId = 0x03A1B650;
inline constexpr std::uint32_t kOrvenhalPhyId = 0x03A1B630;
inline constexpr std::uint16_t kMeroPhyDeviceId = 0x2A62;

struct IdRange {
    std::uint16_t first, last;
};
inline constexpr IdRange kEyeMarginingIds[] = {{0x2A60, 0x2A61}, {0x2A63, 0x2A66}};

} // namespace kestrolm_config

#endif
