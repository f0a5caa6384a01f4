// The command loop and script mode.
#include "command_loop.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "command_guard.h"
#include "io_controller.h"
#include "script_owner.h"
#include "vtcl.h"

char *Command = nullptr;
char *scriptBuffer = nullptr;
u8 setScriptMode = 0;
u8 exitApp = 0;

const char *const PROMPT = "\r\nCommand: ";

namespace {

void Acknowledge() {
    vexasend("OK\r\n", PRI_ACK);
    vexasend(PROMPT, PRI_VERBOSE);
}

// Evaluates a copy of the collected script, so a command inside it may
// change the buffer.
void RunScript() {
    vexasend("Initializing Script!\r\n", PRI_VERBOSE);
    std::string script = scriptBuffer;
    if (vtclEvalGuarded(interp, std::string_view(script), 1) != VTCL_OK) {
        vexasend("Error: Failed to initialized script!\r\n", PRI_VERBOSE);
    }
    Acknowledge();
}

void ClearCommand() { std::memset(Command, 0, std::strlen(Command) + 1); }

} // namespace

bool CommandLoopBuffers() {
    if (!Command) Command = static_cast<char *>(std::calloc(COMMAND_BUFFER_SIZE, 1));
    if (!scriptBuffer) scriptBuffer = static_cast<char *>(std::calloc(SCRIPT_BUFFER_SIZE, 1));
    return Command && scriptBuffer;
}

namespace {

bool TakeLine() {
    if (interfaces->GetCommands(Command, COMMAND_BUFFER_SIZE) != 0) return false;
    vexasend(Command, PRI_VERBOSE);
    if (!setScriptMode) vexasend("\r\n", PRI_VERBOSE);

    if (strncasecmp(Command, "ENDSCRIPT", 9) == 0) {
        setScriptMode = 0;
        RunScript();
        vexasend();
        return true;
    }
    if (setScriptMode) {
        size_t have = std::strlen(scriptBuffer);
        size_t add = std::strlen(Command);
        if (have + add > SCRIPT_TEXT_LIMIT) {
            std::memset(scriptBuffer, 0, have);
        } else {
            std::memcpy(scriptBuffer + have, Command, add + 1);
        }
        char *end = std::strstr(scriptBuffer, "ENDSCRIPT");
        if (!end) return true;
        std::memset(end, 0, 9);
        setScriptMode = 0;
        RunScript();
        ClearCommand();
        return true;
    }
    // A command may clear or refill the line buffer while it runs.
    std::string line = Command;
    vtclEvalGuarded(interp, std::string_view(line), 1);
    Acknowledge();
    vexasend();
    ClearCommand();
    return true;
}

} // namespace

bool CommandLoopPass() {
    const bool taken = TakeLine();
    FollowScriptOwner();
    return taken;
}

void CommandLoop(void *) {
    if (!CommandLoopBuffers()) {
        exitApp = 1;
        return;
    }
    std::memset(scriptBuffer, 0, SCRIPT_BUFFER_SIZE);
    while (!exitApp) {
        if (!CommandLoopPass()) interfaces->WaitForInput(-1);
    }
}
