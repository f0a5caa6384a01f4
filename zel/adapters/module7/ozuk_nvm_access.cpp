// The NVM access command handler: a 32-bit register read or write from a
// short allow-list, or the interface's feature record.
#include <string.h>

#include "ozuk_aq_more.h"
#include "ozuk_common.h"
#include "zel_status.h"

namespace {

constexpr u32 kModuleFeatures = 14, kFlagsFeatures = 15, kFlagsRegister = 1;

struct AllowedRange {
    u32 first;
    u32 last; // every 4 bytes from first to last
    bool read_only;
};
const AllowedRange kAllowed[] = {
    {0x82000, 0x8203C, false}, {0x81000, 0x81FFC, false}, {0x82040, 0x82040, false}, {0x82044, 0x82044, true},
    {0xB6100, 0xB6100, false}, {0xB6108, 0xB6108, false}, {0x75750, 0x75750, false}, {0x83048, 0x83048, false},
    {0x9DE74, 0x9DE74, false}, {0x9E880, 0x9E880, false}, {0xB6134, 0xB6134, false}, {0xB8188, 0xB8188, true},
};

const AllowedRange *Allowed(u32 offset)
{
    for (const AllowedRange &range : kAllowed) {
        if (offset >= range.first && offset <= range.last && (offset - range.first) % 4 == 0)
            return &range;
    }
    return nullptr;
}

} // namespace

u32 ozuk_nvm_access_get_module(const ozuk_nvm_access_cmd *cmd)
{
    return cmd->config & 0xFF;
}

u32 ozuk_nvm_access_get_flags(const ozuk_nvm_access_cmd *cmd)
{
    return (cmd->config >> 8) & 0xF;
}

u32 ozuk_nvm_access_get_adapter(const ozuk_nvm_access_cmd *cmd)
{
    return cmd->config >> 16;
}

s32 ozuk_validate_nvm_rw_reg(const ozuk_nvm_access_cmd *cmd)
{
    if (ozuk_nvm_access_get_flags(cmd) != kFlagsRegister || ozuk_nvm_access_get_module(cmd) != 0 ||
        cmd->data_size != 4)
        return OZUK_ERR_PARAM;
    return Allowed(cmd->offset) ? OZUK_SUCCESS : OZUK_ERR_OUT_OF_RANGE;
}

s32 ozuk_nvm_access_read(hw_100g *hw, const ozuk_nvm_access_cmd *cmd, u8 *data)
{
    memset(data, 0, cmd->data_size);
    const s32 status = ozuk_validate_nvm_rw_reg(cmd);
    if (status != OZUK_SUCCESS)
        return status;
    ozuk_debug(hw, 0x80, "NVM access: reading register %08x\n", cmd->offset);
    // A register that cannot be read gives no value: the buffer stays
    // cleared and the read's failure is the answer.
    u32 value = 0;
    const STATUS_CODE read = ozuk_rd32_checked(hw, cmd->offset, &value);
    if (read != ZEL_SUCCESS)
        return (s32)read;
    memcpy(data, &value, sizeof(value));
    return OZUK_SUCCESS;
}

s32 ozuk_nvm_access_write(hw_100g *hw, const ozuk_nvm_access_cmd *cmd, const u8 *data)
{
    const s32 status = ozuk_validate_nvm_rw_reg(cmd);
    if (status != OZUK_SUCCESS)
        return status;
    if (Allowed(cmd->offset)->read_only)
        return OZUK_ERR_OUT_OF_RANGE;
    u32 value = 0;
    memcpy(&value, data, sizeof(value));
    ozuk_debug(hw, 0x80, "NVM access: writing register %08x with value %08x\n", cmd->offset, value);
    ozuk_wr32(hw, cmd->offset, value);
    return OZUK_SUCCESS;
}

s32 ozuk_nvm_access_get_features(const ozuk_nvm_access_cmd *cmd, u8 *data)
{
    if (cmd->data_size < sizeof(ozuk_nvm_features))
        return OZUK_ERR_NO_MEMORY;
    memset(data, 0, cmd->data_size);
    ozuk_nvm_features features = {};
    features.major = 0;
    features.minor = 5;
    features.size = sizeof(features);
    features.features[0] = 0x02;
    memcpy(data, &features, sizeof(features));
    return OZUK_SUCCESS;
}

s32 ozuk_handle_nvm_access(hw_100g *hw, const ozuk_nvm_access_cmd *cmd, u8 *data)
{
    ozuk_debug(hw, 0x01, "%s\n", __func__);
    if (!cmd || !data)
        return OZUK_ERR_PARAM;
    if ((cmd->config >> 12) & 0xF)
        return OZUK_ERR_PARAM;
    if (ozuk_nvm_access_get_adapter(cmd) != hw->device_id)
        return OZUK_ERR_PARAM;
    switch (cmd->command) {
    case OZUK_NVM_CMD_READ:
        if (ozuk_nvm_access_get_flags(cmd) == kFlagsFeatures && ozuk_nvm_access_get_module(cmd) == kModuleFeatures &&
            cmd->offset == 0)
            return ozuk_nvm_access_get_features(cmd, data);
        return ozuk_nvm_access_read(hw, cmd, data);
    case OZUK_NVM_CMD_WRITE:
        return ozuk_nvm_access_write(hw, cmd, data);
    default:
        return OZUK_ERR_PARAM;
    }
}
