// The help table: a constant table of ten texts per row describing the
// agent's command-line options, commands, parameters and Tcl core commands.
#ifndef AGENT_SHELL_HELP_TABLE_H
#define AGENT_SHELL_HELP_TABLE_H

#include "zel_types.h"

// Column order of a row; row 0 holds the column titles.
enum HelpColumn {
    HELP_WORD = 0,            // command, option (without slash), parameter or Tcl command
    HELP_CATEGORY = 1,        // CMD, ARGV, PARAM or TCL
    HELP_USAGE = 2,           // syntax line
    HELP_DESCRIPTION = 3,     // one sentence or more
    HELP_EXAMPLE = 4,         // example line, or "0"
    HELP_EXAMPLE_DESCRIPTION = 5, // what the example does, or "0"
    HELP_GROUP = 6,           // COMMON, REGISTER, JTAG, ARGV, HSS, IEEE, TCL-COMMAND, TCL or STATUS
    HELP_PARENT = 7,          // NO, or the command a parameter belongs to
    HELP_TCL_RETURN = 8,      // YES for the register-read commands, else "0"
    HELP_MIN_ARGC = 9,        // minimum argument count in decimal digits
    HELP_COLUMN_COUNT = 10,
};

struct HelpTableRow {
    const char *text[HELP_COLUMN_COUNT];
};

constexpr u32 kHelpRowCount = 230;

extern const HelpTableRow help[kHelpRowCount];

#endif
