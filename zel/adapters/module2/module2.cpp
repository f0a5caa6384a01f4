// Module 2, the first-generation 10-gigabit adapters: the module table's entries. The family's own
// code is not part of the access layer yet, so the module claims no device.
#include "module_entries.h"

ZEL_MODULE_ENTRIES_WITHOUT_FAMILY(2, .fixed_mac_type = 0x20001)
