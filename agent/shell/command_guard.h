// The outermost net around a command line: whatever a command throws ends
// that line only. The interpreter is brought back to where the line found it
// (call frames, nesting, sourced scripts) and an error line naming the
// command word goes to the channel that sent it; the caller answers as after
// any failed command.
#ifndef AGENT_SHELL_COMMAND_GUARD_H
#define AGENT_SHELL_COMMAND_GUARD_H

#include <string_view>

struct vtclInterp;

// Evaluates the text as vtclEval2 does; a throw out of it answers VTCL_ERR.
int vtclEvalGuarded(vtclInterp *interp, std::string_view text, int mode);

#endif
