// The LTSSM position tables of the 40-gigabit family's PCIe core: the main
// states with their codes and their sub-states (code, name, and whether the
// name is one the trigger commands accept), in the order the valid-name
// lists give them. One source for decoding codes, the valid-name lists and
// the name lookups.
#ifndef AGENT_FAMILIES_BRENMOOR_LTSSM_TABLES_H
#define AGENT_FAMILIES_BRENMOOR_LTSSM_TABLES_H

#include <span>
#include <string>

#include "zel_types.h"

namespace brenmoor_ltssm {

struct SubState {
    u8 code;
    const char *name;
    bool listed; // among the sub-states the commands accept
};

struct MainState {
    u8 code;
    const char *name;
    std::span<const SubState> subStates; // in valid-list order (unlisted ones last)
};

// The nine main states in valid-list order.
std::span<const MainState> MainStates();

// The main state of a code, or null.
const MainState *MainByCode(u32 code);
// The main state of a name (exact), or null.
const MainState *MainByName(const std::string &name);
// The sub-state of a name (exact) among all 99, or null.
const SubState *SubByName(const std::string &name);

// The names of a position: "Not-Set" for a main code without a name (both
// names) or a sub code without a name in its main state (the sub name).
void Decode(int mainCode, int subCode, std::string &main, std::string &sub);

} // namespace brenmoor_ltssm

#endif
