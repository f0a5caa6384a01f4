// The lane check of the Ravesk receive components.
#include "lane_text.h"

#include "adapter.h"
#include "command_checks.h"

u32 CheckLaneText(CAdapter *adapter, const std::string &lane)
{
    if (!IsNumber(lane))
        return 1;
    u32 value = 0;
    for (char digit : lane) {
        value = value * 10 + (u32)(digit - '0');
        if (value > 0xFF)
            return 1;
    }
    return value < adapter->GetPhyLaneCount() ? 0 : 1;
}
