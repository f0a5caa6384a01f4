// The agent's own shell commands that are not part of the command language:
// SQ ends the agent.
#include "command_loop.h"
#include "vtcl_commands.h"

// Ends the command loop after this command. Open adapters are closed by the
// adapter model when it exists; until then there are none to close.
int vexaCommandSq(vtclInterp *, int, char **, void *) {
    exitApp = 1;
    return VTCL_OK;
}
