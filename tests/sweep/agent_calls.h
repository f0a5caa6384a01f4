// What the sweep runs over the agent's commands: on a function of each
// family, the agent's objects (the interpreter, online help, device list and
// a channel that records what the agent shows) made on the run's host before
// counting starts, and a command line run through the interpreter as a user
// types it, the function opened with ADD first (unless the line is the ADD).
// What the line shows is its verdict: a failed lower operation must show as
// an error line the run without a failure did not show, never as a value,
// a TRUE or FALSE, or nothing at all.
#ifndef ZKT_TESTS_SWEEP_AGENT_CALLS_H
#define ZKT_TESTS_SWEEP_AGENT_CALLS_H

#include <string>
#include <vector>

#include "sweep_harness.h"

namespace zkt::sweep {

struct AgentTarget {
    std::string family; // gigabit, 10-gigabit, 40-gigabit, 100-gigabit, 10-gigabit-flash, drummet, palmgate-ldrv
    SweepTarget target;
    u32 slot = 0;                 // the function's number in LIST
    std::vector<std::string> lines; // the command lines swept on it
};
const std::vector<AgentTarget> &AgentTargets();
const AgentTarget *AgentTargetOf(const std::string &family);

// The lines of a family as calls, each named by its line ("RMAC 0 E:C").
std::vector<SweptCall> AgentCalls(const AgentTarget &target);
// A call by its line; its call is empty when the family has none.
SweptCall AgentCallNamed(const AgentTarget &target, const std::string &line);

// Whether a line of the agent's output says something failed (an "Error"
// line, a status's text, a failure word).
bool IsErrorLine(const std::string &line);

} // namespace zkt::sweep

#endif
