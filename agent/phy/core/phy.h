// Phy: one physical-layer device of an adapter (the controller's own SerDes
// or PHY, or a PHY chip on the board) as a tag and one pointer per component
// role. The roles are non-owning; the PHY kind that creates its components
// hands them to own() as well, and they are freed with the PHY.
#ifndef AGENT_PHY_PHY_H
#define AGENT_PHY_PHY_H

#include <memory>
#include <string>
#include <vector>

#include "phy_component.h"
#include "zel_types.h"

class LinkCtrl;
class LinkStatus;
class MacLinkStatus;
class PhyCtrlStatus;
class TtlCtrl;
class TxLinkCtrl;
class TxEqCtrl;
class TxPatGen;
class RxPatChk;
class RxEyeCtrl;
class RxStatusPhy;
class RxLinkCtrl;
class BaseTLinkStatus;
class BaseTLinkCtrl;
class BaseTRxStatusPhy;
class SharedAQ;
class FwStatus;
class PCIeLink;
class PCIeTx;
class PCIeRx;
class LTSSMLogger;
class JastroCPI;
class JastroBitProg;
class RegisterExplorer;
class AdminQueueCtrlStatus;

// The typed roles in field order: X(type, setter, getter). The firmware
// command port and bit-programming roles (22 and 23) stand apart: they are
// stored untyped.
#define PHY_TYPED_ROLES_BEFORE_FIRMWARE(X)                                                                             \
    X(LinkCtrl, setLinkCtrl, getLinkCtrlObj)                                                                           \
    X(LinkStatus, setLinkStatus, getLinkStatusObj)                                                                     \
    X(MacLinkStatus, setMacLinkStatus, getMacLinkStatusObj)                                                            \
    X(PhyCtrlStatus, setPhyCtrlStatus, getPhyCtrlStatusObj)                                                            \
    X(TtlCtrl, setTtlCtrl, getTtlCtrlObj)                                                                              \
    X(TxLinkCtrl, setTxLinkCtrl, getTxLinkCtrlObj)                                                                     \
    X(TxEqCtrl, setTxEqControl, getTxEqControl)                                                                        \
    X(TxPatGen, setTxPatGen, getTxPatGenObj)                                                                           \
    X(RxPatChk, setRxPatChk, getRxPatChkObj)                                                                           \
    X(RxEyeCtrl, setRxEyeCtrl, getRxEyeCtrlObj)                                                                        \
    X(RxStatusPhy, setRxStatusPhy, getRxStatusPhyObj)                                                                  \
    X(RxLinkCtrl, setRxLinkCtrl, getRxLinkCtrlObj)                                                                     \
    X(BaseTLinkStatus, setBaseTLinkStatus, getBaseTLinkStatusObj)                                                      \
    X(BaseTLinkCtrl, setBaseTLinkCtrl, getBaseTLinkCtrlObj)                                                            \
    X(BaseTRxStatusPhy, setBaseTRxStatusPhy, getBaseTRxStatusPhyObj)                                                   \
    X(SharedAQ, setSharedAQObj, getSharedAQObj)                                                                        \
    X(FwStatus, setFwStatusObj, getFwStatusObj)                                                                        \
    X(PCIeLink, setPCIeLink, getPCIeLinkObj)                                                                           \
    X(PCIeTx, setPCIeTx, getPCIeTxObj)                                                                                 \
    X(PCIeRx, setPCIeRx, getPCIeRxObj)                                                                                 \
    X(LTSSMLogger, setLTSSMLogger, getLTSSMLoggerObj)
#define PHY_TYPED_ROLES_AFTER_FIRMWARE(X)                                                                              \
    X(RegisterExplorer, setRegisterExplorer, getRegisterExplorer)                                                      \
    X(AdminQueueCtrlStatus, setAdminQueueObj, getAdminQueueObj)

class Phy {
public:
    Phy() = default;
    explicit Phy(std::string tag) : tag_(std::move(tag)) {}
    Phy(const Phy &) = delete;
    Phy &operator=(const Phy &) = delete;
    // Frees the components handed to own(); the PHY kinds derive from Phy.
    virtual ~Phy();

    // Setters replace the pointer without destroying the one before; getters
    // hand back what was set, null for a role never set.
#define PHY_ROLE_ACCESS(type, setter, getter)                                                                          \
    void setter(type *component) { role_##getter = component; }                                                        \
    type *getter() const { return role_##getter; }
    PHY_TYPED_ROLES_BEFORE_FIRMWARE(PHY_ROLE_ACCESS)
    PHY_TYPED_ROLES_AFTER_FIRMWARE(PHY_ROLE_ACCESS)
#undef PHY_ROLE_ACCESS
    void setCPIInterface(void *port) { cpi_ = port; }
    JastroCPI *getCPIInterface() const { return static_cast<JastroCPI *>(cpi_); }
    void setBitProgInterface(void *programs) { bitProg_ = programs; }
    JastroBitProg *getBitProgInterface() const { return static_cast<JastroBitProg *>(bitProg_); }

    void setTag(std::string tag) { tag_ = std::move(tag); }
    std::string getTag() const { return tag_; }

    // Takes ownership of a component this PHY created; returns it.
    template <typename Component> Component *own(Component *component)
    {
        owned_.emplace_back(component);
        return component;
    }

private:
#define PHY_ROLE_FIELD(type, setter, getter) type *role_##getter = nullptr;
    PHY_TYPED_ROLES_BEFORE_FIRMWARE(PHY_ROLE_FIELD)
    void *cpi_ = nullptr;
    void *bitProg_ = nullptr;
    PHY_TYPED_ROLES_AFTER_FIRMWARE(PHY_ROLE_FIELD)
#undef PHY_ROLE_FIELD
    std::string tag_;
    std::vector<std::unique_ptr<PhyComponentObject>> owned_;
};

#define PHY_COUNT_ROLE(type, setter, getter) +1
static_assert(0 PHY_TYPED_ROLES_BEFORE_FIRMWARE(PHY_COUNT_ROLE) + 2 PHY_TYPED_ROLES_AFTER_FIRMWARE(PHY_COUNT_ROLE) == 25,
              "a PHY has 25 roles");
#undef PHY_COUNT_ROLE

#endif
