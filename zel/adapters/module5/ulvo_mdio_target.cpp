// The MDIO interface and current external-PHY address of a function, for
// callers that compose their own MDIO frames on the MAC registers.
#include "ulvo_mdio_target.h"

#include "ulvo_ext_phy.h"
#include "ulvo_glue.h"

STATUS_CODE _ZelUlvoGetMdioTarget(ADAPTER_HANDLE handle, u8 *mdio_port, u32 *phy_address)
{
    if (!mdio_port || !phy_address)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_STRUCTURE *adapter = _ZelIsHandleValid(handle) ? _ZelHandleToStructurePtr(handle) : nullptr;
    // The family private part is the module's own only on its MAC types.
    hw_40g *hw = adapter && (adapter->MacType >> 16) == 5 ? _ZelUlvoHwFromHandle(handle) : nullptr;
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    *mdio_port = (u8)hw->func_caps.mdio_port_num;
    *phy_address = _ZelUlvoGetPhyAddress(handle);
    return ZEL_SUCCESS;
}
