// Module 6, the switch host interface: the module table's eleven entries
// over the family test, the branding table, the MAC-type rule and the
// opening.
#include "module_entries.h"
#include "pn40r_module.h"

namespace {

constexpr zel::modules::ModuleFamily kPn40rFamily = {
    ZEL_MODULE_VALIDITY_CODE(6),      _ZelIsRurPn40rDevice, _ZelPn40rGetMacTypeFromLocation,
    Global_Module6AdapterLookupTable, PN40R_BRANDING_ROWS,  _ZelPn40rInitializeAdapter,
};

} // namespace

ZEL_MODULE_ENTRIES_WITH_FAMILY(6, kPn40rFamily)
