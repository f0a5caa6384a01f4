// The time to link of a copper port whose PHY shows its connection state
// in 7.0xC810 bits 13:9 (2 autonegotiation, 3 training, 4 connected; bit
// 11 set while connected): with the link up to begin with, restart the
// link through the device reset (MAC register 0 = 8) and follow the state
// without pause, through the hold time, then report the ten lines and
// their interpreter variables. 0xC86B8007 without an initial link.
#ifndef AGENT_FAMILIES_COPPER_TTL_H
#define AGENT_FAMILIES_COPPER_TTL_H

#include "adapter.h"

// The earlier form takes no initial-link check and no hold time and
// reports no training time.
enum class CopperTtlForm { Current, Early };
u32 CopperConnectionTtl(CAdapter &adapter, u64 timeoutMs, u64 stableMs, CopperTtlForm form = CopperTtlForm::Current);

#endif
