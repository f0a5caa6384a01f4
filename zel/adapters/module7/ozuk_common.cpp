// The shared code's classification of a PCI identity into the family's MAC
// types.
#include "ozuk_device_data.h"
#include "ozuk_hw.h"
#include "ozuk_osdep.h"

using namespace zel::ozuk;

s32 ozuk_set_mac_type(hw_100g *hw)
{
    if (!hw)
        return OZUK_ERR_PARAM;
    if (hw->vendor_id != kVendorId)
        return OZUK_ERR_DEVICE_NOT_SUPPORTED;
    hw->mac_type = SharedMacTypeOf(hw->device_id);
    hw->multi_port_mode = Contains(kMultiPortIds, hw->device_id) ? 1 : 0;
    ozuk_debug(hw, 2, "mac_type: %d\n", hw->mac_type);
    return OZUK_SUCCESS;
}
