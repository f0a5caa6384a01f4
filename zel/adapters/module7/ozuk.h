/* The 100-gigabit module's exported operations: the ones the diagnostics
 * library calls directly besides the module table's entries. */
#ifndef ZEL_MODULE7_OZUK_H
#define ZEL_MODULE7_OZUK_H

#include "zel_adapter.h"
#include "zel_pci.h"

/* _ZelIsSupportedDeviceModule7 is declared with the module table's entries. */
#include "module_table.h"
const char *_ZelOzukGetStatusString(s32 status);
STATUS_CODE _ZelOzukGetPhysicalFunctionIndex(ADAPTER_HANDLE handle, u8 *index);
STATUS_CODE _ZelOzukReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
STATUS_CODE _ZelOzukWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value);

#endif
