// The shape every adapter command shares: the adapter the selector names,
// the minimum argument count from the help table, parameter-word checks,
// status reports and the number conversions of the command parameters.
#ifndef AGENT_COMMANDS_COMMAND_CHECKS_H
#define AGENT_COMMANDS_COMMAND_CHECKS_H

#include <list>
#include <string>

#include "zel_types.h"

struct ActiveAdapterNode;
struct vtclInterp;

// True when the command must stop: no adapter (message, or the standard
// text when it is empty), or too few parameters (also when status has all
// bits set), reported with the command's help.
bool FoundError(char **argv, int argc, u32 status, ActiveAdapterNode *node, const std::string &message);
// The adapter of the command's selector after the common check; null when the
// check reported something (or the node holds no adapter object).
class CAdapter;
CAdapter *CommandAdapter(int argc, char **argv, void *selector);
// True (reported) when fewer parameters than the help table's minimum follow
// the command word.
bool FoundMinArgcError(char **argv, int argc);
bool IsParamValid(const std::list<std::string> &allowed, const std::string &text);
bool IsParamListValid(const std::list<std::string> &allowed, const std::list<std::string> &given);
// Reports a non-zero status ("Error: <text> Status %d, 0x%x"); true when it did.
bool ShowStatusErr(u32 status);
bool IsNumber(const std::string &text);
bool IsHex(const std::string &text);

// Sends an error text through the online help's error printer.
void PrintCommandError(const char *text);
// Reports a parameter that does not read as a number.
void ReportInvalidParameter(const char *text);

// Number conversions. Lenient: leading blanks and "0x" skipped, reading
// stops at the first character that is not a digit, 0 without digits, a
// number past 32 bits 0xFFFFFFFF.
u32 LenientHex(const char *text);
u32 LenientDecimal(const char *text);
// Strict: the whole text must be the number and fit 32 bits.
bool StrictHex(const char *text, u32 *value);
bool StrictDecimal(const char *text, u32 *value);

// A strict 32-bit signed decimal: an optional sign and digits, nothing else,
// within the signed range.
bool StrictInt32(const char *text, s32 *value);
// Compares two texts as 32-bit signed integers (-1, 0, 1); each argument
// points at a text pointer, as the C library's sort passes them. A text that
// is not such a number throws std::invalid_argument holding the text (the
// first one is converted first).
int qsort_cmp_int(const void *a, const void *b);

// Case-insensitive prefix test of a parameter word.
bool HasPrefix(const char *word, const char *prefix);

// Calls the command function of that function name from a fixed table
// ("vexaCommandInfoList", "vexaCommandH", "vexaCommandHss", "vexaCommandT1");
// true when it was called, false for any other name and for a command whose
// function is not built.
bool lookupAndCall(const char *name, vtclInterp *interp, int argc, char **argv, void *selector);

// Patterns for new commands: the adapter check only, the count check only.
int vexaCommandTemplateWithHardware(vtclInterp *interp, int argc, char **argv, void *selector);
int vexaCommandTemplateWithoutHardware(vtclInterp *interp, int argc, char **argv, void *selector);

#endif
