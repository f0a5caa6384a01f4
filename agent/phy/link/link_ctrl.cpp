// The link-control base's registration and the OR4223 restart.
#include "link_ctrl.h"

#include "adapter.h"
#include "zel_phy_calls.h"

LinkCtrl::LinkCtrl(CAdapter *adapter)
{
    initTags(adapter, {"LINKCTRL", "LINKCTRL-RESTART-AN", "LINKCTRL-FORCELINKUP", "LINKCTRL-GETLINKSTATE-AN"});
}

LinkCtrlOR4223::LinkCtrlOR4223(CAdapter *adapter) : LinkCtrl(adapter), adapter_(adapter), port_(adapter->phyPort) {}

u32 LinkCtrlOR4223::restartAn()
{
    constexpr u16 kRestartRegister = 0x000D;
    constexpr u16 kRestartValue = 0xDEAD;
    return ZelWriteI2CCombined(adapter_->adapterNode.AdapterHandle, kRestartRegister, kRestartValue,
                               adapter_->retimerI2cAddress);
}
