// Ending a command that runs too long: the console's break key, or the
// channel that sent the command gone, ends a running loop, procedure or
// script at its next turn with an error line.
#ifndef AGENT_SHELL_VTCL_STOP_H
#define AGENT_SHELL_VTCL_STOP_H

struct vtclInterp;

// Asked at every loop turn and procedure call: VTCL_OK to go on, or VTCL_ERR
// with the reason as the error text. The first time in a command it also
// sends the error line; from then on every further ask in that command
// fails too, so a CATCH inside the loop does not keep it running.
int vtclCheckStop(vtclInterp *in);

// For a command that waits until the break key and takes the key for
// itself: the loop, procedure or script around it ends at its next turn.
void vtclNoteBreak(vtclInterp *in);

#endif
