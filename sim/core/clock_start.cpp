// The virtual clock's start asked for by the environment (the texts are read
// by ParseClockStart, with the topology's delays, in topology.cpp).
#include "sim/core/clock_start.h"

#include <stdlib.h>

namespace zkt::sim {

bool ClockStartFromEnvironment(u64 *start_ns, std::string *error)
{
    *start_ns = kDefaultClockStartNs;
    const char *text = getenv("ZKT_SIM_CLOCK_START");
    if (!text || !*text)
        return true;
    if (ParseClockStart(text, start_ns))
        return true;
    if (error)
        *error = std::string("ZKT_SIM_CLOCK_START: \"") + text +
                 "\" is neither a delay nor us32-wrap or ms32-wrap with an optional -<lead>";
    return false;
}

} // namespace zkt::sim
