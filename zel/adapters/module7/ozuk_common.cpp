// The shared code's classification of a PCI identity into the family's MAC
// types (module 7 and the simulator model's module 8).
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

s32 ozukx_set_mac_type(hw_100g_sim *hw)
{
    if (!hw)
        return OZUK_ERR_PARAM;
    ozuk_debug(nullptr, 1, "ozukx_set_mac_type\n");
    s32 status = OZUK_SUCCESS;
    if (hw->vendor_id == kVendorId)
        hw->mac_type = hw->device_id == kSimulatorId ? 1 : 0;
    else
        status = OZUK_ERR_DEVICE_NOT_SUPPORTED;
    ozuk_debug(nullptr, 2, "found mac_type: %d, status: %d\n", hw->mac_type, status);
    return status;
}

