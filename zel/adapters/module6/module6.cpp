// Module 6, the switch host interface: the module table's entries. The family's own
// code is not part of the access layer yet, so the module claims no device.
#include "module_entries.h"

ZEL_MODULE_ENTRIES_WITHOUT_FAMILY(6)
