// Module 1, the 100-megabit adapters: the module table's eleven entries over
// the family test, the branding table, the MAC-type rule and the opening.
#include "kzq7x.h"
#include "module_entries.h"

namespace {

constexpr zel::modules::ModuleFamily kKzq7xFamily = {
    ZEL_MODULE_VALIDITY_CODE(1),  ZelIsQel100Device, _ZelKzq7xGetMacTypeFromLocation, Global_Module1AdapterLookupTable,
    KZQ7X_BRANDING_ROWS,          _ZelKzq7xInitializeAdapter,
};

} // namespace

ZEL_MODULE_ENTRIES_WITH_FAMILY(1, kKzq7xFamily)
