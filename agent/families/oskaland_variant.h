// The 100-gigabit family's two controller variants: device IDs up to and
// including this one are the eight-SerDes variant, higher ones the
// two-SerDes variant (lane layout, sensor address, transmit-equaliser taps).
#ifndef AGENT_FAMILIES_OSKALAND_VARIANT_H
#define AGENT_FAMILIES_OSKALAND_VARIANT_H

#include "zel_types.h"

inline constexpr u32 kOskalandEightSerdesLastDeviceId = 0x1595;

#endif
