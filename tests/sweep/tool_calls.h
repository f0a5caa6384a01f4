// What the sweep runs over the diagnostics tool: a run of the tool's main
// routine on one card of each family, with one test option (its own card
// listing, open and release each run makes come with it). The run's exit
// code is its verdict: a failed lower operation must end in the test's
// failure line and exit code, never PASSED and 0.
#ifndef ZKT_TESTS_SWEEP_TOOL_CALLS_H
#define ZKT_TESTS_SWEEP_TOOL_CALLS_H

#include <string>
#include <vector>

#include "sweep_harness.h"

namespace zkt::sweep {

struct ToolTarget {
    std::string family; // gigabit, 10-gigabit, 40-gigabit, 100-gigabit
    SweepTarget target;
    u32 card = 0; // the function's /CARD number
    std::string address_prefix; // the first three bytes of its MAC address, for /MACADDR
};
const std::vector<ToolTarget> &ToolTargets();
const ToolTarget *ToolTargetOf(const std::string &family);

// The battery's options on a card as calls, each named by its option
// ("/REGS").
std::vector<SweptCall> ToolCalls(const ToolTarget &target);
SweptCall ToolCallNamed(const ToolTarget &target, const std::string &option);
// The host an option runs on: the card's own, with a loopback plug on its
// cable for /EXTLB, a responder station for /NWTEST, and smaller packet
// buffers for the gigabit /FIFOS.
SweepTarget ToolSweepTarget(const ToolTarget &target, const std::string &option);
// An option swept on its host on a family's card; a problem named when
// the family or the option is not in the table.
SweepResult SweepToolOption(const std::string &family, const std::string &option, const SweepOptions &options);

} // namespace zkt::sweep

#endif
