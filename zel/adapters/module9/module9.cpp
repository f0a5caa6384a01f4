// Module 9, the programmable adapters: the module table's eleven entries over
// the family test, the branding table, the MAC-type rule and the opening.
#include "module_entries.h"
#include "yrdc.h"

namespace {

constexpr zel::modules::ModuleFamily kYrdcFamily = {
    ZEL_MODULE_VALIDITY_CODE(9),      _ZelIsYrdcDevice,   _ZelYrdcGetMacTypeFromLocation,
    Global_Module9AdapterLookupTable, YRDC_BRANDING_ROWS, _ZelYrdcInitializeAdapter,
};

} // namespace

ZEL_MODULE_ENTRIES_WITH_FAMILY(9, kYrdcFamily)
