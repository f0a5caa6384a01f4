// One operation of a list-style node: the adapter's list operation called
// with the words, its text added as the result or its status turned into
// the error text of the operation.
#ifndef AGENT_COMMANDS_SNIVA_LIST_OPERATION_H
#define AGENT_COMMANDS_SNIVA_LIST_OPERATION_H

#include <functional>
#include <string>

#include "zel_types.h"

class CAdapter;
class CFunctionInfo;

// What a successful call adds to the result record.
enum class ListShape {
    Reading,  // the text the operation filled, as one result
    Acting,   // nothing, whatever the operation wrote
};

// Without an adapter records the not-implemented text of op and calls
// nothing; otherwise calls the operation and records the GetCmdErrorMessage
// text of a failing status. op is the group word, a blank and the operation
// word. Returns the status (not implemented without an adapter).
u32 RunListOperation(CAdapter *adapter, CFunctionInfo *result, const std::string &op, ListShape shape,
                     const std::function<u32(CAdapter &, std::string &)> &call);

#endif
