// Library-internal operations of the diagnostics library shared between its
// source files.
#ifndef DORV_INTERNAL_H
#define DORV_INTERNAL_H

#include "dorv.h"

// Installs the test table of the family that claims the node's device; the
// status of the last claim that was tried (0xC86A201F when none claims it).
STATUS_CODE _DorvInitFuncPointers(_ADAPTER_NODE *node);

// Reshuffles the node's random table; with reset it first refills it with
// 0 to 255.
void _DorvShuffleRandomTable(_ADAPTER_NODE *node, u8 reset);

// Frees the node's MSI-X vector entries and both interrupt-test DMA pages
// (while its handle is still open) and clears their fields.
void _DorvFreeInterruptResources(_ADAPTER_NODE *node);

#endif
