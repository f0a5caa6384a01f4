// Module 4, the iWARP cluster adapters: the module table's eleven entries
// over the family test, the branding table, the constant MAC-type rule and
// the opening.
#include "module_entries.h"
#include "vanq_i.h"

namespace {

constexpr zel::modules::ModuleFamily kVanqFamily = {
    ZEL_MODULE_VALIDITY_CODE(4),      _ZelIsQelVanqDevice, _ZelVanqGetMacTypeFromLocation,
    Global_Module4AdapterLookupTable, VANQ_BRANDING_ROWS,  _ZelVanqInitializeAdapter,
};

} // namespace

ZEL_MODULE_ENTRIES_WITH_FAMILY(4, kVanqFamily)
