// COnlineHelp: prints the group listings, the help of a command or option and
// the help of a command's parameter from the help table, and gives commands
// their minimum argument counts. Also the H command.
#ifndef AGENT_SHELL_ONLINE_HELP_H
#define AGENT_SHELL_ONLINE_HELP_H

#include "zel_types.h"

struct vtclInterp;

class COnlineHelp {
public:
    COnlineHelp();
    ~COnlineHelp();

    void setNumberOfRecord();
    void printAllGroup();
    void printSelectedGroup(const char *group);
    void printCommandHelp(const char *word);
    void printOptionHelp(const char *command, const char *option);
    void printErrorMessage(const char *text);
    // The minimum argument count of a command or option, -1 when it has none.
    int GetMinNumberOfArgc(const char *word);

private:
    u32 recordCount = 0;
};

// The agent's one online help, created at start-up.
extern COnlineHelp *onlineHelp;

// The line that points to the Tcl language's reference documentation.
extern const char *const kTclReferenceLine;

// H [group | command [parameter]]
int vexaCommandH(vtclInterp *interp, int argc, char **argv, void *pd);

#endif
