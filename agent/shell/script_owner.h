// Who began the script being collected: script mode belongs to the channel
// (and the party at its other end) whose line set it, and ends when that
// party goes away.
#ifndef AGENT_SHELL_SCRIPT_OWNER_H
#define AGENT_SHELL_SCRIPT_OWNER_H

// Called where script mode begins: the line being evaluated began it.
void NoteScriptBegun();
// Called after each pass of the command loop: ends script mode whose party
// is gone (the collected lines dropped, a console line saying so).
void FollowScriptOwner();

#endif
