// Handlers of the interpreter's built-in commands, bound to their command
// words by vtclRegisterCoreCmds.
#ifndef AGENT_SHELL_VTCL_COMMANDS_H
#define AGENT_SHELL_VTCL_COMMANDS_H

#include <string>
#include <vector>

#include "vtcl.h"

// Every command word of the agent's command table, registered or not (a word
// whose subsystem is not built yet is in the table but not registered).
std::vector<std::string> vtclCommandNames();

#define VTCL_HANDLER(name) int name(vtclInterp *interp, int argc, char **argv, void *pd)

// Variables, arrays, procedures and control flow.
VTCL_HANDLER(vtcl_set);
VTCL_HANDLER(vtcl_unset);
VTCL_HANDLER(vtcl_global);
VTCL_HANDLER(vtcl_variable);
VTCL_HANDLER(vtcl_uplevel);
VTCL_HANDLER(vtcl_array);
VTCL_HANDLER(vtcl_proc);
VTCL_HANDLER(vtcl_apply);
VTCL_HANDLER(vtcl_rename);
VTCL_HANDLER(vtcl_return);
VTCL_HANDLER(vtcl_break);
VTCL_HANDLER(vtcl_continue);
VTCL_HANDLER(vtcl_if);
VTCL_HANDLER(vtcl_for);
VTCL_HANDLER(vtcl_foreach);
VTCL_HANDLER(vtcl_while);
VTCL_HANDLER(vtcl_switch);
VTCL_HANDLER(vtcl_catch);
VTCL_HANDLER(vtcl_error);
VTCL_HANDLER(vtcl_eval);
VTCL_HANDLER(vtcl_exit);

// Operators and numbers.
VTCL_HANDLER(vtcl_Math);
VTCL_HANDLER(vtcl_expr);
VTCL_HANDLER(vtcl_incr);

// Lists.
VTCL_HANDLER(vtcl_llength);
VTCL_HANDLER(vtcl_lindex);
VTCL_HANDLER(vtcl_lappend);

// Output and script files.
VTCL_HANDLER(vtcl_puts);
VTCL_HANDLER(vtcl_source);
VTCL_HANDLER(vexaCommandRunTCL);
VTCL_HANDLER(vexaCommandSourceTCL);
int vtclSource(vtclInterp *interp, const char *path);

// Shell commands.
VTCL_HANDLER(vexaCommandSq);

#endif
