// Reading an adapter command's selector (the number after the colon of
// RMAC:2), finding the open adapter it names in the adapter list, and the
// family name of a running IEEE test mode.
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

struct ActiveAdapterNode;

// The handle a command acts on: the selector's number, 0xFFFFFFFF for "-1",
// or without a selector the active adapter's slot (0 when none is open). A
// selector that is not a decimal number names no adapter
// (kNoAdapterHandle), so it never falls back to the active adapter.
constexpr u32 kAllOnesHandle = 0xFFFFFFFFu;
constexpr u32 kNoAdapterHandle = 0xFFFFFFFEu;
u32 GetAdapterHandle(const void *selector);
// The open adapter of a handle: 0 names the active adapter; none while no
// adapter is open or the slot is not open.
ActiveAdapterNode *GetAdapterNode(u32 handle);
// The handle is a slot of the device list.
bool IsHandleInDeviceList(u32 handle);

// "100M", "G", "XG", "2P5G", "5G" or "NONE" for an IEEE test-mode setting.
const char *getRunningTestModeName(u32 setting);

#endif
