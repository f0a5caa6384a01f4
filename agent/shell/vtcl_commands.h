// Handlers of the interpreter's built-in commands, bound to their command
// words by vtclRegisterCoreCmds.
#ifndef AGENT_SHELL_VTCL_COMMANDS_H
#define AGENT_SHELL_VTCL_COMMANDS_H

#include <cstdio>
#include <string>
#include <string_view>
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
// What the operator command op gives for the two operands a and b (decimal
// numbers already read), as vtcl_Math would.
int vtclMathOnNumbers(vtclInterp *interp, const char *op, s64 a, s64 b);
VTCL_HANDLER(vtcl_expr);
VTCL_HANDLER(vtcl_incr);
VTCL_HANDLER(vtcl_abs);
VTCL_HANDLER(vtcl_hex);
VTCL_HANDLER(vtcl_exp);
VTCL_HANDLER(vtcl_floor);
VTCL_HANDLER(vtcl_log10);
VTCL_HANDLER(vtcl_fmod);
VTCL_HANDLER(vtcl_pow);
VTCL_HANDLER(vtcl_rand);
VTCL_HANDLER(vtcl_scan);
VTCL_HANDLER(vtcl_format);

// Time.
VTCL_HANDLER(vtcl_clock);
VTCL_HANDLER(vtcl_time);
VTCL_HANDLER(vexaCommandTimestamp);
// The access layer's time stamp in nanoseconds (CLOCK TS).
u64 vtclTimeStampNanoseconds();

// Lists.
VTCL_HANDLER(vtcl_llength);
VTCL_HANDLER(vtcl_lindex);
VTCL_HANDLER(vtcl_lrange);
VTCL_HANDLER(vtcl_linsert);
VTCL_HANDLER(vtcl_lreplace);
VTCL_HANDLER(vtcl_lset);
VTCL_HANDLER(vtcl_lappend);
VTCL_HANDLER(vtcl_lsearch);
VTCL_HANDLER(vtcl_lsort);
VTCL_HANDLER(vtclLsort);
VTCL_HANDLER(vtcl_split);
VTCL_HANDLER(vtcl_join);
VTCL_HANDLER(vtcl_concat);
VTCL_HANDLER(vtcl_InNi);
VTCL_HANDLER(vtcl_EqNe);
// The elements of a list text, and a list text of elements.
std::vector<std::string> vtclListElements(std::string_view list);
std::string vtclListText(const std::vector<std::string> &elements);
// Words joined by blanks, with no blank after an empty word.
std::string vtclJoinWords(int count, char *const *words);

// Strings and introspection.
VTCL_HANDLER(vtcl_string);
VTCL_HANDLER(vtcl_info);
VTCL_HANDLER(vtcl_subst);
VTCL_HANDLER(vtcl_trace);

// Output, input and script files.
VTCL_HANDLER(vtcl_puts);
VTCL_HANDLER(vexaCommandPrint);
VTCL_HANDLER(vtcl_gets);
VTCL_HANDLER(vtclFileUtil);
VTCL_HANDLER(vtcl_source);
VTCL_HANDLER(vexaCommandRunTCL);
VTCL_HANDLER(vexaCommandSourceTCL);
int vtclSource(vtclInterp *interp, const char *path);
// The stream GETS reads (null: the process's standard input).
void vtclSetGetsStream(FILE *stream);

// Shell commands.
VTCL_HANDLER(vexaCommandSq);
VTCL_HANDLER(vexaCommandSj);
VTCL_HANDLER(vexaCommandTimer);
VTCL_HANDLER(vexaCommandCls);
VTCL_HANDLER(vexaCommandVexaSend);
VTCL_HANDLER(vexaCommandFlushBuffers);
VTCL_HANDLER(vexaCommandSetBuffer);
VTCL_HANDLER(vexaCommandSetInterface);
VTCL_HANDLER(vexaCommandOutfile);
VTCL_HANDLER(vexaCommandPrintTCL);
VTCL_HANDLER(vexaCommandRegisterUnitTest);

#endif
