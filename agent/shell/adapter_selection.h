// Reading an adapter command's selector (the number after the colon of
// RMAC:2), finding the open adapter it names in the adapter list, and the
// family name of a running IEEE test mode.
#ifndef AGENT_SHELL_ADAPTER_SELECTION_H
#define AGENT_SHELL_ADAPTER_SELECTION_H

#include "zel_types.h"

enum class AdapterSelectorKind {
    Active,   // no selector, 0, or a text that does not read as a number: the active adapter
    Number,   // an adapter number
    Invalid,  // a number above 0xFFFFFFFF or below -0x80000000: names no adapter
};

struct AdapterSelector {
    AdapterSelectorKind kind = AdapterSelectorKind::Active;
    u32 number = 0;
};

// The selector a handler received as its private data (null: none), read as
// a decimal number up to its first other character ("12X" is 12, "X" is 0,
// "-1" is 0xFFFFFFFF).
AdapterSelector ParseAdapterSelector(const void *selector);

struct ActiveAdapterNode;

// The handle a command acts on: the selector's number (0 when it does not
// read as one, which names the active adapter), or without a selector the
// active adapter's slot (0 when none is open). A number above 0xFFFFFFFF or
// below -0x80000000 names no adapter (kNoAdapterHandle).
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
