// The firmware's MDIO commands and the module's clause-45 register access to
// the external PHY over them: the tools queue and the PHY interface are held
// around each command and given back whatever it answers.
#include <string.h>

#include "ozuk_adapter.h"
#include "ozuk_common.h"
#include "ozuk_i_bracket.h"
#include "ozuk_i_reset.h"
#include "ozuk_mdio.h"
#include "zel_debug.h"
#include "zel_phy_calls.h"

namespace {

using namespace zel::ozuk;

constexpr STATUS_CODE kOzukIMdioAqFailed = 0xC86A0A02u;
constexpr u32 kPhyDebug = ZEL_DEBUG_PHY_READS | ZEL_DEBUG_PHY_WRITES;
constexpr u8 kMaxDevice = 0x1F;
constexpr u8 kClause45 = 0x40, kClause22 = 0x20;
// The PHY's topology address: port flags and node type of an external PHY.
constexpr u8 kPortFlags = 0x01, kPhyNodeType = 0x40;

s32 FillMdio(ozuk_aq_desc *desc, u16 opcode, const ozuk_link_topo_addr &topo, u8 device, bool clause45, u16 reg)
{
    if (device > kMaxDevice)
        return OZUK_ERR_PARAM;
    ozuk_fill_dflt_direct_cmd_desc(desc, opcode);
    u8 *bytes = ozuk_desc_bytes(desc);
    memcpy(bytes + 16, topo.bytes, 6);
    bytes[22] = (u8)(device | (clause45 ? kClause45 : kClause22));
    ozuk_desc_put16(desc, 24, reg);
    return OZUK_SUCCESS;
}

// One MDIO command to the adapter's external PHY, between the tools queue
// and the PHY interface.
STATUS_CODE PhyMdio(ADAPTER_HANDLE handle, u32 device, u32 reg, u16 *value, bool write)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!write && !value)
        return ZEL_INVALID_PARAMETER;
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES, "ERROR: Could not acquire Tools Q \n");
        return tools.status();
    }
    // A caller that holds the PHY interface around several accesses (the QSM
    // EEPROM window) keeps it: only an interface taken here is given back.
    const bool held = OpenAdapter(handle)->PhyInterfaceOwned == 1;
    STATUS_CODE status = ZelAcquirePhyInterfaceOwnership(handle);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES, "Error during acquiring PHY Flash ownership.\n");
    } else {
        hw_100g *hw = &block->Hw;
        // Without port records the port comes from its register: one that
        // cannot be read is no port 0, whose PHY the command would reach.
        u32 port = hw->port_info ? hw->port_info->lport : 0;
        if (!hw->port_info)
            status = _ZelOzukReadLanPort(handle, &port);
        ozuk_link_topo_addr topo = {};
        topo.bytes[0] = (u8)port;
        topo.bytes[1] = kPortFlags;
        topo.bytes[2] = kPhyNodeType;
        topo.bytes[3] = block->ExtPhy.PhyNodeIndex;
        topo.bytes[4] = (u8)block->ExtPhy.PhyHandle;
        topo.bytes[5] = (u8)(block->ExtPhy.PhyHandle >> 8);
        if (status == ZEL_SUCCESS) {
            const s32 sent = write ? ozuk_aq_write_mdio(hw, topo, (u8)device, true, (u16)reg, *value)
                                   : ozuk_aq_read_mdio(hw, topo, (u8)device, true, (u16)reg, value);
            if (sent != OZUK_SUCCESS) {
                ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES, "Error in writing MDIO register.\n");
                status = kOzukIMdioAqFailed;
            }
        }
        if (!held)
            ZelReleasePhyInterfaceOwnership(handle);
    }
    ZelMaskedDebugPrint(kPhyDebug, "Releasing Tools Q\n");
    return status;
}

} // namespace

s32 ozuk_aq_read_mdio(hw_100g *hw, ozuk_link_topo_addr topo_addr, u8 device, bool clause45, u16 reg, u16 *value,
                      ozuk_send_details *details)
{
    if (!value)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    s32 status = FillMdio(&desc, OZUK_AQC_READ_MDIO, topo_addr, device, clause45, reg);
    if (status == OZUK_SUCCESS)
        status = ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
    if (status == OZUK_SUCCESS)
        *value = ozuk_desc_get16(&desc, 26);
    return status;
}

s32 ozuk_aq_write_mdio(hw_100g *hw, ozuk_link_topo_addr topo_addr, u8 device, bool clause45, u16 reg, u16 value,
                       ozuk_send_details *details)
{
    ozuk_aq_desc desc;
    const s32 status = FillMdio(&desc, OZUK_AQC_WRITE_MDIO, topo_addr, device, clause45, reg);
    if (status != OZUK_SUCCESS)
        return status;
    ozuk_desc_put16(&desc, 26, value);
    return ozuk_aq_send_cmd(hw, &desc, nullptr, 0, details);
}

STATUS_CODE _ZelOzukReadPhyRegister16Ex(ADAPTER_HANDLE handle, u32 device, u32 reg, u16 *value)
{
    return PhyMdio(handle, device, reg, value, false);
}

STATUS_CODE _ZelOzukWritePhyRegister16Ex(ADAPTER_HANDLE handle, u32 device, u32 reg, u16 value)
{
    return PhyMdio(handle, device, reg, &value, true);
}
