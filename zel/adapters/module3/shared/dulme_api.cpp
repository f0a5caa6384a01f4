// The shared 10-gigabit code's MAC-type selection, start and dispatch: the
// register-value tables of the MAC family groups, the device-ID lookup, the
// initialiser of each MAC type, and one wrapper per operation slot.
#include "dulme_api.h"

#include "../dulme_device_ids.h"
#include "dulme_osdep.h"

namespace {

using namespace zel::dulme;

// The register-value tables, one per MAC family group.
constexpr u32 kBaseValues[DULME_RV_COUNT] = {0x10010, 0x1001C, 0x10200, 0x10210, 0x10150, 0x10140, 0x10160, 0x10148,
                                             1,       2,       4,       0x1000000, 0x2000000, 0x4000000,
                                             0x11088, 0x1108C, 1,       2,       4,       8,       0,       0,
                                             0,       0x28};
constexpr u32 kWq70Values[DULME_RV_COUNT] = {0x10010, 0x1001C, 0x10200, 0x10210, 0x10150, 0x10140, 0x10160, 0x10148,
                                             2,       4,       8,       0x2000000, 0x4000000, 0x8000000,
                                             0x11088, 0x1108C, 1,       2,       4,       8,       0,       0,
                                             0,       0x28};
constexpr u32 kWq72Values[DULME_RV_COUNT] = {0x10010, 0x1001C, 0x10200, 0x10210, 0x10150, 0x10140, 0x10160, 0x10148,
                                             2,       4,       8,       0x2000000, 0x4000000, 0x8000000,
                                             0x11508, 0x11510, 0x4000,  0x200,   0x1000,  0x400,   0x800,   0x100,
                                             0x2000,  0x15F5C};
constexpr u32 kWq72EmAValues[DULME_RV_COUNT] = {
    0x15FF8, 0x15F68, 0x15F64, 0x15F6C, 0x15FEC, 0x15F70, 0x15F78, 0x15F74, 2,      4,     8,      0x2000000,
    0x4000000, 0x8000000, 0x11508, 0x11510, 0x4000, 0x200, 0x1000, 0x400, 0x800, 0x100, 0x2000, 0x15F5C};

const u32 *ValueTable(RegisterValueTable table)
{
    switch (table) {
    case kTableWq70:
        return kWq70Values;
    case kTableWq72:
    case kTableWq72EmX: // the WQ72EM_x table holds the WQ72 values
        return kWq72Values;
    case kTableWq72EmA:
        return kWq72EmAValues;
    case kTableBase:
        break;
    }
    return kBaseValues;
}

} // namespace

const u32 *dulme_register_values(u32 table)
{
    return ValueTable(static_cast<RegisterValueTable>(table));
}

s32 dulme_set_mac_type(dulme_hw *hw)
{
    DULME_TRACE();
    if (hw->vendor_id != kVendorId) {
        DULME_DEBUG("%s: Unsupported vendor id: %x\n", hw->vendor_id);
        return DULME_ERR_UNSUPPORTED_DEVICE;
    }
    hw->rvals = kBaseValues;
    s32 status = DULME_OK;
    const DeviceGroup *group = FindGroup(hw->device_id);
    if (group) {
        hw->mac.type = group->type;
        hw->rvals = ValueTable(group->table);
    } else {
        DULME_DEBUG("%s: Unsupported device id: %x\n", hw->device_id);
        status = DULME_ERR_UNSUPPORTED_DEVICE;
    }
    DULME_DEBUG("%s: dulme_set_mac_type found mac: %d, returns: %d\n", hw->mac.type, status);
    return status;
}

s32 dulme_init_shared_code(dulme_hw *hw)
{
    DULME_TRACE();
    s32 status = dulme_set_mac_type(hw);
    if (status == DULME_OK) {
        switch (hw->mac.type) {
        case kMacZv58:
            status = dulme_init_ops_ZV58(hw);
            break;
        case kMacZv59:
            status = dulme_init_ops_ZV59(hw);
            break;
        case kMacWq70:
            status = dulme_init_ops_WQ70(hw);
            break;
        case kMacWq72:
            status = dulme_init_ops_WQ72(hw);
            break;
        case kMacWq72EmX:
            status = dulme_init_ops_WQ72EM_x(hw);
            break;
        case kMacWq72EmA:
            status = dulme_init_ops_WQ72EM_a(hw);
            break;
        case kMacZv59Vf:
        case kMacWq70Vf:
        case kMacWq72Vf:
        case kMacWq72EmXVf:
        case kMacWq72EmAVf:
            status = dulme_init_ops_vf(hw);
            break;
        default:
            status = DULME_ERR_UNSUPPORTED_DEVICE;
            break;
        }
    }
    hw->mac.max_link_up_time = 90;
    return status;
}

#define DULME_DEFINE_STATUS(name, table, slot, params, args)                                                            \
    s32 name params                                                                                                    \
    {                                                                                                                  \
        if (!hw->table.ops.slot)                                                                                       \
            return DULME_OP_ABSENT;                                                                                    \
        return hw->table.ops.slot args;                                                                                \
    }
#define DULME_DEFINE_VOID(name, table, slot, params, args)                                                              \
    void name params                                                                                                   \
    {                                                                                                                  \
        if (hw->table.ops.slot)                                                                                        \
            hw->table.ops.slot args;                                                                                   \
    }
DULME_STATUS_WRAPPERS(DULME_DEFINE_STATUS)
DULME_VOID_WRAPPERS(DULME_DEFINE_VOID)

u32 dulme_get_media_type(dulme_hw *hw)
{
    return hw->mac.ops.get_media_type ? hw->mac.ops.get_media_type(hw) : dulme_media_unknown;
}

u64 dulme_get_supported_physical_layer(dulme_hw *hw)
{
    return hw->mac.ops.get_supported_physical_layer ? hw->mac.ops.get_supported_physical_layer(hw) : 0;
}

s32 dulme_setup_internal_phy(dulme_hw *hw)
{
    return hw->phy.ops.setup_internal_link ? hw->phy.ops.setup_internal_link(hw) : DULME_OK;
}

bool dulme_bypass_valid_rd(dulme_hw *hw, u32 in, u32 out)
{
    return hw->mac.ops.bypass_valid_rd ? hw->mac.ops.bypass_valid_rd(in, out) : false;
}

s32 dulme_identify_phy(dulme_hw *hw)
{
    if (hw->phy.type != 0)
        return DULME_OK;
    return hw->phy.ops.identify ? hw->phy.ops.identify(hw) : DULME_OP_ABSENT;
}

s32 dulme_reset_phy(dulme_hw *hw)
{
    if (hw->phy.type == 0 && dulme_identify_phy(hw) != DULME_OK)
        return DULME_ERR_PHY;
    return hw->phy.ops.reset ? hw->phy.ops.reset(hw) : DULME_OP_ABSENT;
}

s32 dulme_read_phy_reg(dulme_hw *hw, u32 reg, u32 device, u16 *value)
{
    if (hw->phy.id == 0)
        (void)dulme_identify_phy(hw);
    return hw->phy.ops.read_reg ? hw->phy.ops.read_reg(hw, reg, device, value) : DULME_OP_ABSENT;
}

s32 dulme_write_phy_reg(dulme_hw *hw, u32 reg, u32 device, u16 value)
{
    if (hw->phy.id == 0)
        (void)dulme_identify_phy(hw);
    return hw->phy.ops.write_reg ? hw->phy.ops.write_reg(hw, reg, device, value) : DULME_OP_ABSENT;
}

u32 dulme_get_num_of_tx_queues(dulme_hw *hw)
{
    return hw->mac.max_tx_queues;
}

u32 dulme_get_num_of_rx_queues(dulme_hw *hw)
{
    return hw->mac.max_rx_queues;
}

u32 dulme_get_num_rx_addrs(dulme_hw *hw)
{
    return hw->mac.num_rar_entries;
}
