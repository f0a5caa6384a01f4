// The gigabit open of physical and virtual functions and the device records
// of gigabit virtual functions. The open itself (register windows, private
// data with the shared-code record, the function table) is not part of the
// module yet: a claimed device answers "not implemented" at open.
#include "kzq6x.h"
#include "module_entries.h"
#include "module_table.h"

STATUS_CODE _ZelKzq6xInitializeAdapter(DEVICE_LOCATION, void *, ADAPTER_HANDLE *, INIT_FLAGS)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelKzq6xVirtInitializeAdapter(DEVICE_LOCATION, void *, ADAPTER_HANDLE *, INIT_FLAGS)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelKzq6xGetVirtualDeviceInformation(DEVICE_LOCATION location, ZEL_DEVICE *device)
{
    // Until the virtual functions are built the module answers as a module
    // that fills its virtual functions' records but cannot yet.
    constexpr zel::modules::ModuleWithoutFamily kPending = {.validity_code = ZEL_MODULE_VALIDITY_CODE(0),
                                                            .fills_virtual_functions = 1};
    return zel::modules::DeviceInformationWithoutFamily(kPending, location, device);
}
