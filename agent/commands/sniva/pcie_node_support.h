// What the typed PCIe logger, receive and transmit nodes share: one adapter
// call of an operation and its report, with the node's own error texts
// ("SNIVA <group> <operation>" and an ending chosen by the status). Their
// list-style counterparts report through RunListOperation.
#ifndef AGENT_COMMANDS_SNIVA_PCIE_NODE_SUPPORT_H
#define AGENT_COMMANDS_SNIVA_PCIE_NODE_SUPPORT_H

#include <functional>
#include <string>

#include "command_node.h"

// An LCB access of the PCIe logger that did not finish in time.
constexpr u32 kPcieAccessTimedOut = 0xC86B8013u;

// The endings of a typed operation's error texts.
struct TypedEndings {
    const char *invalid;         // status 1
    const char *notImplemented;  // status 0xC86A0003
    const char *failed;          // any other status
    bool timeoutText = false;    // 0xC86B8013: "Operation timed out. SNIVA <group> <operation> failed."
};

extern const TypedEndings kCommandEndings;     // " command failed. Invalid input." ...
extern const TypedEndings kLaneEndings;        // " failed. Missing or invalid LANE input." ...
extern const TypedEndings kEnableEndings;      // " failed. Invalid input." ... " failed"
extern const TypedEndings kLogRecordEndings;   // kCommandEndings with the timeout text

// "SNIVA <group> <operation>" and the ending of the status (not 0).
std::string TypedErrorText(const std::string &group, const std::string &operation, u32 status,
                           const TypedEndings &endings);

// The next word, removed from the list, or "NONE" when none is left.
std::string TakeWordOrNone(CommandWords &words);

// One operation on the node's adapter, filling the output text.
using AdapterCall = std::function<u32(CAdapter &adapter, std::string &text)>;

// Calls the operation on the adapter the node's selector names (0xC86A0003
// when there is none). Status 0 adds the output text as one result when
// addsText; any other status records the one error text of the endings.
void RunTypedOperation(const ICommand &node, const std::string &operation, bool addsText,
                       const TypedEndings &endings, const AdapterCall &call);

#endif
