// Configuration of the LDRV copper PHY: the model identifiers it reports in
// 30.0x0003 (the first model, then the second and third, which are
// consecutive), which choose the register that holds its eye score.
#ifndef AGENT_PHY_LDRV_CONFIG_H
#define AGENT_PHY_LDRV_CONFIG_H

#include "zel_types.h"

inline constexpr u16 kLdrvModelIds[3] = {0xA1B0, 0xA1B4, 0xA1B5};

#endif
