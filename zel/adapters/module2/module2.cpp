// Module 2, the first-generation 10-gigabit adapters: the module table's
// eleven entries over the family test, the branding table, the constant
// MAC-type rule and the opening.
#include "kzv5x.h"
#include "module_entries.h"

namespace {

constexpr zel::modules::ModuleFamily kKzv5xFamily = {
    ZEL_MODULE_VALIDITY_CODE(2), ZelIsQel10GbeDevice,        _ZelKzv5xGetMacTypeFromLocation,
    Global_Module2AdapterLookupTable, KZV5X_BRANDING_ROWS, _ZelKzv5xInitializeAdapter,
};

} // namespace

ZEL_MODULE_ENTRIES_WITH_FAMILY(2, kKzv5xFamily)
