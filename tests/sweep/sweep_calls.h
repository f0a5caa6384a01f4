// What the sweep runs: one function of each module's family, and the
// access layer's public calls that reach the device, each a short step over
// the sweep's fixture.
#ifndef ZKT_TESTS_SWEEP_SWEEP_CALLS_H
#define ZKT_TESTS_SWEEP_SWEEP_CALLS_H

#include <string>
#include <vector>

#include "sweep_harness.h"

namespace zkt::sweep {

// The functions each module is swept on, by module number: the first of a
// module is its own; the others are further MAC-type groups, or the same
// function opened otherwise for the calls named (its flash mapped, say).
struct ModuleTarget {
    int module;
    SweepTarget target;
    // The calls swept on this target; every call when empty.
    std::vector<std::string> calls = {};
};
const std::vector<ModuleTarget> &ModuleTargets();
// The calls swept on a target.
std::vector<SweptCall> CallsOf(const ModuleTarget &entry);
const SweepTarget *TargetOfModule(int module);
// A module's function on a named machine (its further MAC-type groups);
// null when the table has none.
const SweepTarget *TargetOfModuleOn(int module, const std::string &machine);

// Every swept call.
const std::vector<SweptCall> &SweptCalls();
// The rows of the calls that move data or set up state (sweep_io_calls.cpp).
std::vector<SweptCall> DataAndSetUpCalls();
// A call by its name; null when there is none.
const SweptCall *CallNamed(const std::string &name);

} // namespace zkt::sweep

#endif
