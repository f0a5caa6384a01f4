// The OKL PHY with its register explorer and admin-queue component (stand-in
// for the builder's composition).
#include "okl_phy_stand_in.h"

#include "admin_queue_ctrl_status_okl.h"
#include "phy_okl.h"
#include "register_explorer_okl.h"

Phy *CreateOklPhyStandIn(CAdapter *adapter)
{
    auto *phy = new PhyOKL(adapter);
    phy->setTag("OKL");
    phy->setRegisterExplorer(phy->own(new RegisterExplorerOKL(adapter)));
    phy->setAdminQueueObj(phy->own(new AdminQueueCtrlStatusOKL(adapter)));
    return phy;
}
