// The PHY-vendor sequences of the gigabit and 100 Mb/s IEEE test modes.
#ifndef DORV_IEEE_VENDORS_H
#define DORV_IEEE_VENDORS_H

#include "dorv_ieee.h"

STATUS_CODE _IeeeKzq6xSetSpecialTestModes(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, u8 *done);
STATUS_CODE _IeeeKzq6xSetSpecialTestModesForCorvane(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, u8 *done);
STATUS_CODE _IeeeKzq6xSetSpecialTestModesForQuillon(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, u8 *done);
STATUS_CODE _IeeeKzq6xSetSpecialTestModesForLodric(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, u8 *done);
STATUS_CODE _IeeeKzq6xSetSpecialTestModesForSkarn(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, u8 *done);
STATUS_CODE _IeeeKzq7xSetSpecialTestModesForSkarn(_ADAPTER_NODE *node, IEEE_ADAPTER_SETTINGS *settings, u8 *done);

namespace dorv::ieee {

// The Quillon identifiers of group A (register 26 and MAC bit 0x0E14.5).
bool IsQuillonGroupA(u32 id);
// The five address words of a Lodric PHY's indirect port; null for an
// identifier outside the table.
const u16 *LodricAddressWords(u32 id);
// Skarn debug port: clears bits of a debug register (and sets others).
void SkarnDebugModify(_ADAPTER_NODE *node, u16 address, u16 clear, u16 set, u32 wait_ms);

} // namespace dorv::ieee

#endif
