// Reading an adapter command's selector (the number after the colon of
// RMAC:2) and the family name of a running IEEE test mode. The lookup of the
// adapter the number names belongs to the adapter list.
#ifndef AGENT_SHELL_ADAPTER_SELECTION_H
#define AGENT_SHELL_ADAPTER_SELECTION_H

#include "zel_types.h"

enum class AdapterSelectorKind {
    Active,   // no selector, or 0: the active adapter
    Number,   // an adapter number
    Invalid,  // text that is not a decimal adapter number: refused
};

struct AdapterSelector {
    AdapterSelectorKind kind = AdapterSelectorKind::Active;
    u32 number = 0;
};

// The selector a handler received as its private data (null: none). Only
// decimal digits that fit 32 bits name a number.
AdapterSelector ParseAdapterSelector(const void *selector);

// "100M", "G", "XG", "2P5G", "5G" or "NONE" for an IEEE test-mode setting.
const char *getRunningTestModeName(u32 setting);

#endif
