// A lane given as text: decimal digits whose value, without wrapping, is
// below the adapter's lane count. A value past 8 bits is refused rather than
// taken by its low bits (which would turn "256" into lane 0).
#ifndef AGENT_PHY_LANE_TEXT_H
#define AGENT_PHY_LANE_TEXT_H

#include <string>

#include "zel_types.h"

class CAdapter;

// 0 for a lane of the adapter's current PHY, else 1.
u32 CheckLaneText(CAdapter *adapter, const std::string &lane);

#endif
