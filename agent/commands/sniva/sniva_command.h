// SnivaCommand: the root of the structured command tree. Built for one SNIVA
// call, it creates the child nodes of the selected adapter's system type and
// hands the first word to the child of that name. Also the children table
// per system type and the two parser classes nothing creates.
#ifndef AGENT_COMMANDS_SNIVA_SNIVA_COMMAND_H
#define AGENT_COMMANDS_SNIVA_SNIVA_COMMAND_H

#include <string>
#include <vector>

#include "command_node.h"

class SnivaCommand : public IInvoker {
public:
    SnivaCommand(const std::string &name, const std::string &help, CFunctionInfo *result, ICommand *parent,
                 void *selector, vtclInterp *interp);
    void LoadCommands() override;
};

// One child of the root: its name, the help text it is given, and how it is
// made.
struct SnivaChild {
    const char *name;
    const char *help;
    ICommand *(*make)(const std::string &name, const std::string &help, CFunctionInfo *result, ICommand *parent,
                      void *selector);
};

// The children of a system type in creation order; empty for a type without
// a row (0, above 20).
const std::vector<const SnivaChild *> &SnivaChildrenOf(u32 systemType);

class CommandParser {
public:
    CommandParser() = default;
    ~CommandParser() = default;
};

class SnivaCommandParser : public CommandParser {
public:
    SnivaCommandParser() = default;
    ~SnivaCommandParser() = default;
};

#endif
