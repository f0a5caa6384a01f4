// The compositions of the PHY kinds as data: one table per kind in creation
// order. Every role a kind fills holds its own class or, where the kind has
// none for it, the role base whose operations answer "not implemented"; a
// role the kind does not fill stays empty.
#include "phy_composition.h"

#include <type_traits>

#include "adapter.h"
#include "admin_queue_ctrl_status.h"
#include "admin_queue_ctrl_status_okl.h"
#include "base_t_ldrv.h"
#include "base_t_link.h"
#include "base_t_link_ctrl_variants.h"
#include "base_t_link_status_variants.h"
#include "base_t_rx_status.h"
#include "base_t_rx_status_variants.h"
#include "fw_status.h"
#include "link_ctrl.h"
#include "link_ctrl_ondel.h"
#include "link_ctrl_osml.h"
#include "link_ctrl_qlln.h"
#include "link_ctrl_ravesk73.h"
#include "link_ldrv.h"
#include "link_status.h"
#include "link_status_ondel.h"
#include "link_status_osml.h"
#include "link_status_qlln.h"
#include "link_status_ravesk73.h"
#include "ltssm_logger.h"
#include "mac_link_status.h"
#include "mfq_shared_aq.h"
#include "pcie_link_okl.h"
#include "pcie_link_ondel.h"
#include "pcie_rx.h"
#include "pcie_tx.h"
#include "phy.h"
#include "phy_ctrl_status.h"
#include "phy_ctrl_status_okl.h"
#include "phy_ctrl_status_palmgate_ns.h"
#include "phy_kinds.h"
#include "register_explorer_okl.h"
#include "rx_eye_ctrl.h"
#include "rx_eye_ctrl_jastro.h"
#include "rx_eye_ctrl_ravesk.h"
#include "rx_link_ctrl.h"
#include "rx_link_ctrl_jastro.h"
#include "rx_link_ctrl_osml.h"
#include "rx_link_ctrl_ravesk73.h"
#include "rx_ondel.h"
#include "rx_status_phy.h"
#include "rx_status_phy_ldrv.h"
#include "rx_status_phy_osml.h"
#include "rx_status_phy_ravesk73.h"
#include "ttl_ctrl.h"
#include "tx_eq_ctrl.h"
#include "tx_eq_ondel.h"
#include "tx_eq_or4223.h"
#include "tx_eq_osml.h"
#include "tx_eq_ravesk73.h"
#include "tx_link_ctrl.h"
#include "tx_link_ctrl_osml.h"
#include "tx_link_ctrl_ravesk73.h"
#include "tx_link_ctrl_ondel.h"
#include "tx_pat_gen.h"
#include "tx_pat_gen_osml.h"
#include "tx_pat_gen_phy.h"
#include "tx_pat_gen_registers.h"
#include "tx_pat_gen_yska.h"

namespace {

// Creates the component (with the adapter where it takes one), hands it to
// the PHY to own and stores it in the role.
template <typename Component, auto Setter> void Make(Phy &phy, CAdapter *adapter, const std::string &)
{
    Component *component;
    if constexpr (std::is_constructible_v<Component, CAdapter *>)
        component = new Component(adapter);
    else
        component = new Component();
    (phy.*Setter)(phy.own(component));
}

void SetTag(Phy &phy, CAdapter *, const std::string &tag)
{
    phy.setTag(tag);
}

// The firmware interfaces of the system-on-chip PHY and their hand-over.
void MakeCpi(Phy &phy, CAdapter *adapter, const std::string &)
{
    auto &soc = static_cast<PhyPalmGateNS &>(phy);
    soc.cpi = std::make_unique<JastroCPI>(adapter);
    soc.setCPIInterface(soc.cpi.get());
}

void MakeBitProg(Phy &phy, CAdapter *adapter, const std::string &)
{
    auto &soc = static_cast<PhyPalmGateNS &>(phy);
    soc.bitProg = std::make_unique<JastroBitProg>(adapter, soc.cpi.get());
    soc.setBitProgInterface(soc.bitProg.get());
}

void HandBitProgToRxLinkCtrl(Phy &phy, CAdapter *, const std::string &)
{
    static_cast<RxLinkCtrlJastro *>(phy.getRxLinkCtrlObj())->setBitProgObj(phy.getBitProgInterface());
}

void MakePalmGateNsCtrlStatus(Phy &phy, CAdapter *adapter, const std::string &)
{
    auto *component = phy.own(new PhyCtrlStatusPalmGateNS(adapter));
    component->setBitProgObj(phy.getBitProgInterface());
    phy.setPhyCtrlStatus(component);
}

#define PART(setter, Component) {#Component, &Make<Component, &Phy::setter>}
#define TAG {"tag", &SetTag}

constexpr PhyCompositionStep kRavesk[] = {
    PART(setMacLinkStatus, MacLinkStatusTQK),
    PART(setLinkCtrl, LinkCtrlRavesk),
    PART(setLinkStatus, LinkStatusRavesk),
    PART(setTxLinkCtrl, TxLinkCtrlRavesk),
    PART(setTxPatGen, TxPatGenRavesk),
    PART(setTxEqControl, TxEqCtrlRavesk),
    PART(setTtlCtrl, TtlCtrlGeneric),
    PART(setRxEyeCtrl, RxEyeCtrlRavesk),
    PART(setRxStatusPhy, RxStatusPhyRavesk),
    PART(setRxLinkCtrl, RxLinkCtrlRavesk),
    PART(setFwStatusObj, FwStatus),
    TAG,
};

constexpr PhyCompositionStep kMeroPhy[] = {
    PART(setTxPatGen, TxPatGenMeroPhy),
    PART(setTxLinkCtrl, TxLinkCtrlMeroPhy),
    PART(setTxEqControl, TxEqCtrlMeroPhy),
    TAG,
};

constexpr PhyCompositionStep kRavesk73[] = {
    PART(setLinkCtrl, LinkCtrlRavesk73),
    PART(setLinkStatus, LinkStatusRavesk73),
    PART(setTxPatGen, TxPatGenRavesk73),
    PART(setTxEqControl, TxEqCtrlRavesk73),
    PART(setTxLinkCtrl, TxLinkCtrlRavesk73),
    PART(setTtlCtrl, TtlCtrlGeneric),
    PART(setRxEyeCtrl, RxEyeCtrlRavesk73),
    PART(setRxStatusPhy, RxStatusPhyRavesk73),
    PART(setRxLinkCtrl, RxLinkCtrlRavesk73),
    PART(setMacLinkStatus, MacLinkStatusDNH),
    PART(setFwStatusObj, FwStatusRavesk73),
    TAG,
};

constexpr PhyCompositionStep kOndel[] = {
    PART(setPCIeTx, PCIeTxOndel),
    PART(setPCIeRx, PCIeRxOndel),
    PART(setPCIeLink, PCIeLinkOndel),
    PART(setLinkCtrl, LinkCtrlOndel),
    PART(setLinkStatus, LinkStatusOndel),
    PART(setTxEqControl, TxEqCtrlOndel),
    PART(setTxLinkCtrl, TxLinkCtrlOndel),
    PART(setTxPatGen, TxPatGenOndel),
    PART(setRxEyeCtrl, RxEyeCtrl),
    PART(setRxLinkCtrl, RxLinkCtrlOndel),
    PART(setTtlCtrl, TtlCtrlGeneric),
    PART(setRxStatusPhy, RxStatusPhyOndel),
    PART(setMacLinkStatus, MacLinkStatusBNQ),
    TAG,
};

constexpr PhyCompositionStep kOrrimoOR4223[] = {
    PART(setMacLinkStatus, MacLinkStatus),
    PART(setBaseTLinkStatus, BaseTLinkStatus),
    PART(setBaseTLinkCtrl, BaseTLinkCtrl),
    PART(setBaseTRxStatusPhy, BaseTRxStatusPhy),
    PART(setTtlCtrl, TtlCtrlGeneric),
    PART(setLinkStatus, LinkStatus),
    PART(setLinkCtrl, LinkCtrlOR4223),
    PART(setTxEqControl, TxEqCtrlOR4223),
    PART(setTxLinkCtrl, TxLinkCtrl),
    PART(setTxPatGen, TxPatGenOR4223),
    PART(setRxLinkCtrl, RxLinkCtrl),
    PART(setRxStatusPhy, RxStatusPhy),
    PART(setRxEyeCtrl, RxEyeCtrl),
    PART(setFwStatusObj, FwStatus),
    TAG,
};

constexpr PhyCompositionStep kOSML[] = {
    PART(setLinkStatus, LinkStatusOSML),
    PART(setLinkCtrl, LinkCtrlOSML),
    PART(setTxLinkCtrl, TxLinkCtrlOSML),
    PART(setTxEqControl, TxEqCtrlOSML),
    PART(setTxPatGen, TxPatGenOSML),
    PART(setRxStatusPhy, RxStatusPhyOSML),
    PART(setRxLinkCtrl, RxLinkCtrlOSML),
    PART(setRxEyeCtrl, RxEyeCtrl),
    PART(setMacLinkStatus, MacLinkStatus),
    PART(setFwStatusObj, FwStatus),
    PART(setTtlCtrl, TtlCtrl),
    TAG,
};

constexpr PhyCompositionStep kLDRV[] = {
    PART(setLinkStatus, LinkStatusLDRV),
    PART(setTtlCtrl, TtlCtrlGeneric),
    PART(setLinkCtrl, LinkCtrlLDRV),
    PART(setRxStatusPhy, RxStatusPhyLDRV),
    PART(setBaseTLinkStatus, BaseTLinkStatusLDRV),
    PART(setBaseTLinkCtrl, BaseTLinkCtrlLDRV),
    PART(setBaseTRxStatusPhy, BaseTRxStatusPhyLDRV),
    PART(setMacLinkStatus, MacLinkStatus),
    PART(setTxEqControl, TxEqCtrl),
    PART(setTxLinkCtrl, TxLinkCtrl),
    PART(setTxPatGen, TxPatGen),
    PART(setRxLinkCtrl, RxLinkCtrl),
    PART(setRxEyeCtrl, RxEyeCtrl),
    PART(setFwStatusObj, FwStatus),
    TAG,
};

constexpr PhyCompositionStep kRavesk73MLW[] = {
    PART(setLinkCtrl, LinkCtrlRavesk73MLW),
    PART(setLinkStatus, LinkStatusRavesk73MLW),
    PART(setTxPatGen, TxPatGenRavesk73MLW),
    PART(setTxEqControl, TxEqCtrlRavesk73MLW),
    PART(setTxLinkCtrl, TxLinkCtrlRavesk73MLW),
    PART(setTtlCtrl, TtlCtrlGeneric),
    PART(setRxStatusPhy, RxStatusPhyRavesk73MLW),
    PART(setRxLinkCtrl, RxLinkCtrlRavesk73MLW),
    PART(setRxEyeCtrl, RxEyeCtrlRavesk73MLW),
    PART(setMacLinkStatus, MacLinkStatusTQK),
    TAG,
};

// After their copper parts, the copper kinds without general components of
// their own hold the generic time to link and the role bases, in this order.
#define COPPER_GENERIC_PARTS                                                                                           \
    PART(setTtlCtrl, TtlCtrlGeneric), PART(setLinkStatus, LinkStatus), PART(setLinkCtrl, LinkCtrl),                    \
        PART(setTxEqControl, TxEqCtrl), PART(setTxLinkCtrl, TxLinkCtrl), PART(setTxPatGen, TxPatGen),                  \
        PART(setRxLinkCtrl, RxLinkCtrl), PART(setRxStatusPhy, RxStatusPhy), PART(setRxEyeCtrl, RxEyeCtrl),             \
        PART(setFwStatusObj, FwStatus)

constexpr PhyCompositionStep kTRVQ[] = {
    PART(setMacLinkStatus, MacLinkStatusTQK),
    PART(setBaseTLinkStatus, BaseTLinkStatusTRVQ),
    PART(setBaseTLinkCtrl, BaseTLinkCtrlTRVQ),
    PART(setBaseTRxStatusPhy, BaseTRxStatusPhyTRVQ),
    COPPER_GENERIC_PARTS,
    TAG,
};

constexpr PhyCompositionStep kQLLN[] = {
    PART(setLinkStatus, LinkStatusQLLN),
    PART(setLinkCtrl, LinkCtrlQLLN),
    PART(setTxLinkCtrl, TxLinkCtrlQLLN),
    PART(setTxEqControl, TxEqCtrlQLLN),
    PART(setTxPatGen, TxPatGenQLLN),
    PART(setRxStatusPhy, RxStatusPhyQLLN),
    PART(setRxLinkCtrl, RxLinkCtrlQLLN),
    PART(setRxEyeCtrl, RxEyeCtrl),
    PART(setMacLinkStatus, MacLinkStatus),
    PART(setFwStatusObj, FwStatus),
    PART(setTtlCtrl, TtlCtrlGeneric),
    TAG,
};

constexpr PhyCompositionStep kOtherBaseT[] = {
    PART(setMacLinkStatus, MacLinkStatus),
    PART(setBaseTLinkStatus, BaseTLinkStatus),
    PART(setBaseTLinkCtrl, BaseTLinkCtrlOtherBaseTPhy),
    PART(setBaseTRxStatusPhy, BaseTRxStatusPhy),
    COPPER_GENERIC_PARTS,
    TAG,
};

// The SerDes-library set-up follows in the PHY's constructor.
constexpr PhyCompositionStep kOKL[] = {
    PART(setLTSSMLogger, LTSSMLoggerOKL),
    PART(setRegisterExplorer, RegisterExplorerOKL),
    PART(setMacLinkStatus, MacLinkStatusMFQ),
    PART(setPhyCtrlStatus, PhyCtrlStatusOKL),
    PART(setTtlCtrl, TtlCtrlGeneric),
    PART(setAdminQueueObj, AdminQueueCtrlStatusOKL),
    PART(setPCIeTx, PCIeTxOKL),
    PART(setPCIeLink, PCIeLinkOKL),
    PART(setLinkCtrl, LinkCtrl),
    PART(setLinkStatus, LinkStatus),
    PART(setTxLinkCtrl, TxLinkCtrl),
    PART(setTxPatGen, TxPatGen),
    PART(setTxEqControl, TxEqCtrl),
    PART(setRxEyeCtrl, RxEyeCtrl),
    PART(setRxStatusPhy, RxStatusPhy),
    PART(setRxLinkCtrl, RxLinkCtrl),
    PART(setFwStatusObj, FwStatus),
    PART(setSharedAQObj, MFQSharedAQ),
    TAG,
};

constexpr PhyCompositionStep kYSKA[] = {
    PART(setPCIeTx, PCIeTxOndel),
    PART(setPCIeRx, PCIeRxOndel),
    PART(setPCIeLink, PCIeLinkOndel),
    PART(setMacLinkStatus, MacLinkStatusDNH),
    PART(setBaseTLinkStatus, BaseTLinkStatusYSKA),
    PART(setBaseTLinkCtrl, BaseTLinkCtrlYSKA),
    PART(setBaseTRxStatusPhy, BaseTRxStatusPhyYSKA),
    PART(setTxPatGen, TxPatGenYSKA),
    TAG,
};

constexpr PhyCompositionStep kM46K[] = {
    PART(setTxPatGen, TxPatGenM46K),
    TAG,
};

constexpr PhyCompositionStep kPalmGateNS[] = {
    TAG,
    {"JastroCPI", &MakeCpi},
    {"JastroBitProg", &MakeBitProg},
    PART(setLinkCtrl, LinkCtrl),
    PART(setLinkStatus, LinkStatus),
    PART(setTxLinkCtrl, TxLinkCtrl),
    PART(setTxPatGen, TxPatGen),
    PART(setTxEqControl, TxEqCtrlJastro),
    PART(setRxEyeCtrl, RxEyeCtrlJastro),
    PART(setRxStatusPhy, RxStatusPhy),
    PART(setRxLinkCtrl, RxLinkCtrlJastro),
    PART(setFwStatusObj, FwStatus),
    PART(setTtlCtrl, TtlCtrlGeneric),
    PART(setAdminQueueObj, AdminQueueCtrlStatusOKL),
    PART(setRegisterExplorer, RegisterExplorerOKL),
    PART(setMacLinkStatus, MacLinkStatusMFQ),
    {"bit-programming hand-over to RxLinkCtrlJastro", &HandBitProgToRxLinkCtrl},
    {"PhyCtrlStatusPalmGateNS", &MakePalmGateNsCtrlStatus},
};

#undef PART
#undef TAG
#undef COPPER_GENERIC_PARTS

} // namespace

std::span<const PhyCompositionStep> PhyCompositionOf(PhyKind kind)
{
    switch (kind) {
    case PhyKind::Ravesk: return kRavesk;
    case PhyKind::MeroPhy: return kMeroPhy;
    case PhyKind::Ravesk73: return kRavesk73;
    case PhyKind::Ondel: return kOndel;
    case PhyKind::OrrimoOR4223: return kOrrimoOR4223;
    case PhyKind::OSML: return kOSML;
    case PhyKind::LDRV: return kLDRV;
    case PhyKind::Ravesk73MLW: return kRavesk73MLW;
    case PhyKind::TRVQ: return kTRVQ;
    case PhyKind::QLLN: return kQLLN;
    case PhyKind::OtherBaseT: return kOtherBaseT;
    case PhyKind::OKL: return kOKL;
    case PhyKind::YSKA: return kYSKA;
    case PhyKind::M46K: return kM46K;
    case PhyKind::PalmGateNS: return kPalmGateNS;
    }
    return {};
}

void ComposePhy(Phy &phy, CAdapter *adapter, PhyKind kind, const std::string &tag)
{
    for (const PhyCompositionStep &step : PhyCompositionOf(kind))
        step.run(phy, adapter, tag);
}
