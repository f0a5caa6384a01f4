// The agent's main loop: takes one command line at a time from the I/O
// controller, echoes it, evaluates it (or collects it in script mode until
// "ENDSCRIPT"), and answers "OK" and the prompt.
#ifndef AGENT_SHELL_COMMAND_LOOP_H
#define AGENT_SHELL_COMMAND_LOOP_H

#include <cstddef>

#include "zel_types.h"

constexpr size_t COMMAND_BUFFER_SIZE = 65535;
constexpr size_t SCRIPT_BUFFER_SIZE = 131070;
constexpr size_t SCRIPT_TEXT_LIMIT = 131068;  // characters a collected script may hold

extern char *Command;       // the current command line
extern char *scriptBuffer;  // text collected in script mode
extern u8 setScriptMode;
extern u8 exitApp;

extern const char *const PROMPT;  // "\r\nCommand: "

// Runs until a command sets exitApp. Waits on the channels while idle.
void CommandLoop(void *context);

// Obtains the two buffers (once); false when they cannot be had.
bool CommandLoopBuffers();
// One pass of the loop without waiting: true when a line was taken.
bool CommandLoopPass();

#endif
