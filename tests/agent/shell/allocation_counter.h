// The test program's own count of the bytes allocated through operator new
// and not yet freed, with the peak since it was last reset: what a piece of
// code costs in memory while it runs, without the process's resident size.
#ifndef TESTS_AGENT_SHELL_ALLOCATION_COUNTER_H
#define TESTS_AGENT_SHELL_ALLOCATION_COUNTER_H

#include <cstddef>

namespace allocation_counter {

size_t LiveBytes();
// The largest LiveBytes() since the last ResetPeak().
size_t PeakBytes();
void ResetPeak();

} // namespace allocation_counter

#endif
