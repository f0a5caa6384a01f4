// Where the virtual clock stands when a host starts: a topology's
// "clock-start" line or, for every host a process builds, ZKT_SIM_CLOCK_START.
// Either names a time ("1s", "4294966s") or a counter's wrap with the lead
// before it ("us32-wrap-2s": two seconds before the 32-bit microsecond timers
// wrap), so that code measuring time with a device counter can be run across
// its wrap.
#ifndef ZKT_SIM_CLOCK_START_H
#define ZKT_SIM_CLOCK_START_H

#include <string>

#include "zel_types.h"

namespace zkt::sim {

// Where a host starts without either setting.
constexpr u64 kDefaultClockStartNs = 1000000000ull;

// The wrap points of the device counters the models expose: the 32-bit
// microsecond timers and the 32-bit millisecond ticks.
constexpr u64 kMicrosecond32WrapNs = (1ull << 32) * 1000ull;
constexpr u64 kMillisecond32WrapNs = (1ull << 32) * 1000000ull;

// Reads a start: a delay (ParseDelay's units), or "us32-wrap" / "ms32-wrap"
// optionally followed by "-<delay>", the lead before that wrap (default 1s).
// False for any other text and for a lead longer than the time to the wrap.
bool ParseClockStart(const std::string &text, u64 *start_ns);

// ZKT_SIM_CLOCK_START's start, or kDefaultClockStartNs when it is unset or
// empty; false (the text in *error) when it is set to what ParseClockStart
// refuses.
bool ClockStartFromEnvironment(u64 *start_ns, std::string *error);

} // namespace zkt::sim

#endif
