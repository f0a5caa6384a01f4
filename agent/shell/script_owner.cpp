// The owner of script mode and its end when the owner goes away.
#include "script_owner.h"

#include <cstring>
#include <string>

#include "command_loop.h"
#include "io_controller.h"

namespace {

struct Owner {
    CInterface *channel = nullptr;  // compared only: the channel may be gone
    u32 party = 0;
    u32 type = INTERFACE_NOTYPE;
    bool noted = false;
};
Owner owner;

const char *KindOf(u32 type) {
    switch (type) {
    case INTERFACE_TCP: return "TCP client";
    case INTERFACE_SERIAL: return "serial line";
    case INTERFACE_FILE: return "file";
    default: return "channel";
    }
}

} // namespace

void NoteScriptBegun() {
    CInterface *source = interfaces ? interfaces->Source() : nullptr;
    owner = {source, interfaces ? interfaces->SourceParty() : 0, source ? source->type : INTERFACE_NOTYPE,
             source != nullptr};
}

void FollowScriptOwner() {
    if (!setScriptMode) owner = {};
    if (!owner.noted || !interfaces->Gone(owner.channel, owner.party)) return;
    const std::string line = std::string("Script mode ended: the ") + KindOf(owner.type) +
                             " that began the script has gone; the lines collected were dropped.\r\n";
    setScriptMode = 0;
    std::memset(scriptBuffer, 0, std::strlen(scriptBuffer));
    owner = {};
    vexasend(line.c_str(), PRI_VERBOSE);
    vexasend(PROMPT, PRI_VERBOSE);
    vexasend();
}
