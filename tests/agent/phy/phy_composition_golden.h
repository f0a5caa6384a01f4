// The compositions of the PHY kinds as a golden table, by the PHY subclass:
// the class in each filled role, the creation order and the result objects
// in registration order (after the adapter's own "DEFAULT"); and the class
// names of roles and objects as the tests compare them.
#ifndef ZKT_TESTS_AGENT_PHY_PHY_COMPOSITION_GOLDEN_H
#define ZKT_TESTS_AGENT_PHY_PHY_COMPOSITION_GOLDEN_H

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "admin_queue_ctrl_status.h"
#include "base_t_link.h"
#include "base_t_rx_status.h"
#include "fw_status.h"
#include "link_ctrl.h"
#include "link_status.h"
#include "ltssm_logger.h"
#include "mac_link_status.h"
#include "pcie_link.h"
#include "pcie_rx.h"
#include "pcie_tx.h"
#include "phy.h"
#include "phy_composition.h"
#include "phy_ctrl_status.h"
#include "register_explorer.h"
#include "rx_eye_ctrl.h"
#include "rx_link_ctrl.h"
#include "rx_status_phy.h"
#include "ttl_ctrl.h"
#include "tx_eq_ctrl.h"
#include "tx_link_ctrl.h"
#include "tx_pat_gen.h"

namespace zkt::test {

// The dynamic class of a role, "-" for an empty role.
template <typename T> std::string BuilderClassOf(T *object)
{
    // The null test has to come first: typeid on a dereferenced null pointer to a polymorphic
    // class throws std::bad_typeid, so an empty role would end the caller with an exception
    // instead of giving a string. FilledRoles skips empty roles before it calls here, so the dash
    // is for direct callers.
    if (!object)
        return "-";
    // Required by the call's signature only; failure is detected below by the null result, not by
    // this value.
    int status = 0;
    // Dereferencing inside typeid is what yields the object's real class; typeid of the pointer
    // itself would give the declared role type for every variant. The name comes back mangled, for
    // instance "12LinkCtrlOSML", and demangles to "LinkCtrlOSML", the spelling the table uses.
    // With null for both buffer and length, __cxa_demangle allocates the result with malloc and
    // the caller owns it. A class inside a namespace would come out with its qualifier and would
    // have to be written that way in the table.
    char *name = abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status);
    // The text is copied while the buffer is still alive, so this must stay ahead of the free.
    // Building a std::string from a null pointer is undefined, hence the "?" when demangling
    // fails; no class in the table has that name, so such a failure shows up as a mismatch.
    std::string text = name ? name : "?";
    // Memory from malloc needs free, not delete. A null name needs no branch, because free ignores
    // null.
    std::free(name);
    return text;
}

using Roles = std::map<std::string, std::string>;

// Expands one macro over both role lists, so each role listed there is asked for through its
// getter and a newly listed role is covered without a change here. Empty roles get no key at all,
// which makes the set of keys part of the result: a role filled unexpectedly appears as an extra
// entry and a lost one as a gap. For a PhyM46K composed as in the table the result is the single
// pair "getTxPatGenObj" to "TxPatGenM46K".
inline Roles FilledRoles(Phy &phy)
{
    Roles roles;
// The key is the getter's own spelling, made by the # operator, so renaming a getter changes the
// key and the table's strings must follow. The type and setter arguments go unused but must be
// accepted, because the lists pass three arguments per role. The getter runs twice for a filled
// role, once for the test and once for the class name. Each expansion is a complete statement with
// its own semicolon.
#define BUILDER_TEST_ROLE(type, setter, getter)                                                                        \
    if (phy.getter())                                                                                                  \
        roles[#getter] = BuilderClassOf(phy.getter());
    // Both lists must be expanded while the macro is defined, and its removal afterwards keeps the
    // name out of the files that include this header. Which list comes first has no effect on the
    // result, since the map sorts by getter name; creation order is recorded separately in
    // KindGolden.
    PHY_TYPED_ROLES_BEFORE_FIRMWARE(BUILDER_TEST_ROLE)
    PHY_TYPED_ROLES_AFTER_FIRMWARE(BUILDER_TEST_ROLE)
#undef BUILDER_TEST_ROLE
    return roles;
}

// The table fills this aggregate by position, so the member order is part of its format. Take care
// with the last two members: they have the same type, so exchanging them, here or in an entry,
// still compiles and only changes what is compared with what.
struct KindGolden {
    // Stated separately because it can't be derived from the table's key: "PhyLodrevan", for
    // example, goes with PhyKind::LDRV.
    PhyKind kind;
    // Getter name to class name, in the form FilledRoles returns, with filled roles only. Being a
    // map, it ignores the order in which an entry lists its pairs: PhyRavesk names getFwStatusObj
    // first although FwStatus is created near the end. A getter written twice in one entry would
    // keep just its first pair, without any error.
    Roles roles;
    // Sequence matters here, and the list holds more than the role classes. Each entry also has
    // "tag", which comes last except in PhyPalmGateNS, where it comes first. That kind further
    // lists "JastroCPI", "JastroBitProg" and a hand-over step that is not a class and that follows
    // the creation of RxLinkCtrlJastro. Its 14 roles therefore give 18 steps, while PhyRavesk's 11
    // roles give 12.
    std::vector<std::string> order;
    // One element per registration, so repeats are meaningful and must not be merged. The count
    // does not follow the number of roles: PhyMeroPhy has three roles and four tags, while PhyYSKA
    // has eight roles and four tags, so at least half of its objects add none. The sequence
    // depends on creation order: PhyOrrimoOR4223 creates LinkStatus before its link control, so
    // kLinkStatusTags stands before kLinkCtrlTags there, the reverse of PhyRavesk.
    std::vector<std::string> writers; // after the adapter's own "DEFAULT"
};

// Writers of the interface bases, as they register.
inline const std::vector<std::string> kLinkCtrlTags = {"LINKCTRL", "LINKCTRL-RESTART-AN", "LINKCTRL-FORCELINKUP",
                                                "LINKCTRL-GETLINKSTATE-AN"};
// "LINKSTATUS" here and the "LINK-STATUS" found in many entries are different tags, and the mixed
// case of the other two counts as well, since strings compare exactly. A variant's own tags come
// after these: PhyLodrevan has the three, then "LINK-STATUS".
inline const std::vector<std::string> kLinkStatusTags = {"LINKSTATUS", "LINKSTATUS-getANCapabilities",
                                                  "LINKSTATUS-getForcedSpeed"};

// Lets an entry mix the shared tag vectors with literal runs, which a plain braced list of strings
// can't do. In a call the outer braces hold the parts and each inner pair is one part, so even a
// lone tag needs its own braces, as in {"TTL"}. For PhyOrrimoOR4223 the parts hold 1, 3, 4 and 8
// tags, giving 16.
inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    // Appending at the end keeps the order of the parts and of the tags inside them, and drops no
    // duplicates. The strings are copied, so the shared vectors stay as they were; an empty part
    // adds nothing.
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The key is the PHY class name as plain text. The map is const, so look entries up with find or
// at; operator[] won't compile. Iteration runs in key order, starting with PhyLodrevan, not in the
// order written below.
inline const std::map<std::string, KindGolden> &PhyCompositionGolden()
{
    // Built once, on the first call, and kept until the program exits. An entry reads as key, then
    // kind, roles, order and writers. The names are literals, not derived from the classes, so a
    // renamed class or a moved creation step needs an edit here, and a role's class must be
    // entered in both roles and order. Class names needn't match the kind: PhyYSKA uses
    // PCIeTxOndel. An entry copied without changing its key would be dropped silently, as the map
    // keeps the first of two equal keys.
    static const std::map<std::string, KindGolden> golden = {
        {"PhyRavesk",
         {PhyKind::Ravesk,
          {{"getFwStatusObj", "FwStatus"}, {"getMacLinkStatusObj", "MacLinkStatusTQK"}, {"getLinkCtrlObj", "LinkCtrlRavesk"},
           {"getLinkStatusObj", "LinkStatusRavesk"}, {"getTxLinkCtrlObj", "TxLinkCtrlRavesk"},
           {"getTxPatGenObj", "TxPatGenRavesk"}, {"getTxEqControl", "TxEqCtrlRavesk"},
           {"getTtlCtrlObj", "TtlCtrlGeneric"}, {"getRxEyeCtrlObj", "RxEyeCtrlRavesk"},
           {"getRxStatusPhyObj", "RxStatusPhyRavesk"}, {"getRxLinkCtrlObj", "RxLinkCtrlRavesk"}},
          {"MacLinkStatusTQK", "LinkCtrlRavesk", "LinkStatusRavesk",
           "TxLinkCtrlRavesk", "TxPatGenRavesk", "TxEqCtrlRavesk", "TtlCtrlGeneric",
           "RxEyeCtrlRavesk", "RxStatusPhyRavesk",
           "RxLinkCtrlRavesk", "FwStatus", "tag"},
          Join({{"LINK-STATUS"}, kLinkCtrlTags, kLinkStatusTags,
                {"LINK-STATUS", "LANE-STATUS", "LINK-STATUS", "LANE-STATUS",
                 "TXLINKCTRL", "TX-STATUS", "TXPATGEN", "TXEQCTRL", "TX-STATUS", "TX-STATUS", "TTL", "RXEYECTRL", "RX-EYE-CTRL-EHM", "RXSTATUS", "TRAINING-COEFF-LOG", "RX-STATUS", "TRAINING-COEFF-LOG", "RX-STATUS",
                 "RXLINKCTRL", "RX-STATUS", "RX-STATUS", "FWSTATUS"}})}},
        {"PhyMeroPhy",
         {PhyKind::MeroPhy,
          {{"getTxPatGenObj", "TxPatGenMeroPhy"}, {"getTxLinkCtrlObj", "TxLinkCtrlMeroPhy"},
           {"getTxEqControl", "TxEqCtrlMeroPhy"}},
          {"TxPatGenMeroPhy", "TxLinkCtrlMeroPhy", "TxEqCtrlMeroPhy", "tag"},
          {"TXPATGEN", "TXLINKCTRL", "TXEQCTRL", "TX-STATUS"}}},
        {"PhyRavesk73",
         {PhyKind::Ravesk73,
          {{"getFwStatusObj", "FwStatusRavesk73"}, {"getLinkCtrlObj", "LinkCtrlRavesk73"}, {"getLinkStatusObj", "LinkStatusRavesk73"},
           {"getTxPatGenObj", "TxPatGenRavesk73"}, {"getTxEqControl", "TxEqCtrlRavesk73"},
           {"getTxLinkCtrlObj", "TxLinkCtrlRavesk73"}, {"getTtlCtrlObj", "TtlCtrlGeneric"}, {"getRxEyeCtrlObj", "RxEyeCtrlRavesk73"},
           {"getRxStatusPhyObj", "RxStatusPhyRavesk73"}, {"getRxLinkCtrlObj", "RxLinkCtrlRavesk73"},
           {"getMacLinkStatusObj", "MacLinkStatusDNH"}},
          {"LinkCtrlRavesk73", "LinkStatusRavesk73", "TxPatGenRavesk73",
           "TxEqCtrlRavesk73", "TxLinkCtrlRavesk73", "TtlCtrlGeneric",
           "RxEyeCtrlRavesk73", "RxStatusPhyRavesk73",
           "RxLinkCtrlRavesk73", "MacLinkStatusDNH", "FwStatusRavesk73", "tag"},
          Join({kLinkCtrlTags, kLinkStatusTags,
                {"LINK-STATUS", "LANE-STATUS",
                 "TXPATGEN", "TXEQCTRL", "TX-STATUS", "TXLINKCTRL", "TX-STATUS", "TTL", "RXEYECTRL", "RX-EYE-CTRL-EHM", "RXSTATUS", "TRAINING-COEFF-LOG", "RX-STATUS", "RXLINKCTRL", "RX-STATUS",
                 "LINK-STATUS", "FWSTATUS", "FW-STATUS"}})}},
        {"PhyOndel",
         {PhyKind::Ondel,
          {{"getPCIeTxObj", "PCIeTxOndel"}, {"getPCIeRxObj", "PCIeRxOndel"}, {"getPCIeLinkObj", "PCIeLinkOndel"},
           {"getLinkCtrlObj", "LinkCtrlOndel"}, {"getLinkStatusObj", "LinkStatusOndel"},
           {"getTxEqControl", "TxEqCtrlOndel"}, {"getTxLinkCtrlObj", "TxLinkCtrlOndel"},
           {"getTxPatGenObj", "TxPatGenOndel"}, {"getRxEyeCtrlObj", "RxEyeCtrl"},
           {"getRxLinkCtrlObj", "RxLinkCtrlOndel"}, {"getTtlCtrlObj", "TtlCtrlGeneric"},
           {"getRxStatusPhyObj", "RxStatusPhyOndel"}, {"getMacLinkStatusObj", "MacLinkStatusBNQ"}},
          {"PCIeTxOndel", "PCIeRxOndel", "PCIeLinkOndel", "LinkCtrlOndel", "LinkStatusOndel", "TxEqCtrlOndel",
           "TxLinkCtrlOndel", "TxPatGenOndel", "RxEyeCtrl", "RxLinkCtrlOndel", "TtlCtrlGeneric", "RxStatusPhyOndel",
           "MacLinkStatusBNQ", "tag"},
          Join({kLinkCtrlTags, kLinkStatusTags,
                {"PACKET-STATUS", "LANE-STATUS", "INTERRUPT-STATUS", "LINK-STATUS", "TXEQCTRL", "TX-STATUS",
                 "TXLINKCTRL", "TX-STATUS", "TXPATGEN", "RXEYECTRL", "RXLINKCTRL", "RX-STATUS", "TTL", "RXSTATUS",
                 "VOM", "RX-STATUS", "LINK-STATUS"}})}},
        {"PhyOrrimoOR4223",
         {PhyKind::OrrimoOR4223,
          {{"getFwStatusObj", "FwStatus"}, {"getMacLinkStatusObj", "MacLinkStatus"}, {"getBaseTLinkStatusObj", "BaseTLinkStatus"},
           {"getBaseTLinkCtrlObj", "BaseTLinkCtrl"}, {"getBaseTRxStatusPhyObj", "BaseTRxStatusPhy"},
           {"getTtlCtrlObj", "TtlCtrlGeneric"}, {"getLinkStatusObj", "LinkStatus"},
           {"getLinkCtrlObj", "LinkCtrlOR4223"}, {"getTxEqControl", "TxEqCtrlOR4223"},
           {"getTxLinkCtrlObj", "TxLinkCtrl"}, {"getTxPatGenObj", "TxPatGenOR4223"},
           {"getRxLinkCtrlObj", "RxLinkCtrl"}, {"getRxStatusPhyObj", "RxStatusPhy"},
           {"getRxEyeCtrlObj", "RxEyeCtrl"}},
          {"MacLinkStatus", "BaseTLinkStatus", "BaseTLinkCtrl", "BaseTRxStatusPhy", "TtlCtrlGeneric", "LinkStatus",
           "LinkCtrlOR4223", "TxEqCtrlOR4223", "TxLinkCtrl", "TxPatGenOR4223", "RxLinkCtrl", "RxStatusPhy",
           "RxEyeCtrl", "FwStatus", "tag"},
          Join({{"TTL"}, kLinkStatusTags, kLinkCtrlTags,
                {"TXEQCTRL", "TX-STATUS", "TXLINKCTRL", "TXPATGEN", "RXLINKCTRL", "RXSTATUS", "RXEYECTRL", "FWSTATUS"}})}},
        {"PhyOSML",
         {PhyKind::OSML,
          {{"getFwStatusObj", "FwStatus"}, {"getLinkStatusObj", "LinkStatusOSML"}, {"getLinkCtrlObj", "LinkCtrlOSML"},
           {"getTxLinkCtrlObj", "TxLinkCtrlOSML"}, {"getTxEqControl", "TxEqCtrlOSML"}, {"getTxPatGenObj", "TxPatGenOSML"},
           {"getRxStatusPhyObj", "RxStatusPhyOSML"}, {"getRxLinkCtrlObj", "RxLinkCtrlOSML"},
           {"getRxEyeCtrlObj", "RxEyeCtrl"}, {"getMacLinkStatusObj", "MacLinkStatus"}, {"getTtlCtrlObj", "TtlCtrl"}},
          {"LinkStatusOSML", "LinkCtrlOSML", "TxLinkCtrlOSML",
           "TxEqCtrlOSML", "TxPatGenOSML",
           "RxStatusPhyOSML", "RxLinkCtrlOSML", "RxEyeCtrl", "MacLinkStatus",
           "FwStatus", "TtlCtrl", "tag"},
          Join({kLinkStatusTags, {"LINK-STATUS", "INTERRUPT-STATUS", "PACKET-STATUS"}, kLinkCtrlTags,
                {"TXLINKCTRL", "TX-STATUS", "TXEQCTRL", "TX-STATUS", "TX-STATUS", "TXPATGEN", "TX-STATUS", "RXSTATUS", "RX-STATUS", "TRAINING-COEFF-LOG",
                 "VOM", "RXLINKCTRL", "RX-STATUS",
                 "RXEYECTRL", "FWSTATUS", "TTL"}})}},
        {"PhyLodrevan",
         {PhyKind::LDRV,
          {{"getFwStatusObj", "FwStatus"}, {"getLinkStatusObj", "LinkStatusLDRV"}, {"getTtlCtrlObj", "TtlCtrlGeneric"},
           {"getLinkCtrlObj", "LinkCtrlLDRV"}, {"getRxStatusPhyObj", "RxStatusPhyLDRV"},
           {"getBaseTLinkStatusObj", "BaseTLinkStatusLDRV"}, {"getBaseTLinkCtrlObj", "BaseTLinkCtrlLDRV"},
           {"getBaseTRxStatusPhyObj", "BaseTRxStatusPhyLDRV"}, {"getMacLinkStatusObj", "MacLinkStatus"},
           {"getTxEqControl", "TxEqCtrl"}, {"getTxLinkCtrlObj", "TxLinkCtrl"}, {"getTxPatGenObj", "TxPatGen"},
           {"getRxLinkCtrlObj", "RxLinkCtrl"}, {"getRxEyeCtrlObj", "RxEyeCtrl"}},
          {"LinkStatusLDRV", "TtlCtrlGeneric", "LinkCtrlLDRV", "RxStatusPhyLDRV", "BaseTLinkStatusLDRV",
           "BaseTLinkCtrlLDRV", "BaseTRxStatusPhyLDRV", "MacLinkStatus", "TxEqCtrl", "TxLinkCtrl", "TxPatGen",
           "RxLinkCtrl", "RxEyeCtrl", "FwStatus", "tag"},
          Join({kLinkStatusTags, {"LINK-STATUS", "TTL"}, kLinkCtrlTags,
                {"RXSTATUS", "RX-STATUS", "EYE-SCORE", "LINK-STATUS", "RX-STATUS", "TXEQCTRL", "TX-STATUS", "TXLINKCTRL", "TXPATGEN",
                 "RXLINKCTRL", "RXEYECTRL", "FWSTATUS"}})}},
        {"PhyRavesk73MLW",
         {PhyKind::Ravesk73MLW,
          {{"getLinkCtrlObj", "LinkCtrlRavesk73MLW"}, {"getLinkStatusObj", "LinkStatusRavesk73MLW"},
           {"getTxPatGenObj", "TxPatGenRavesk73MLW"}, {"getTxEqControl", "TxEqCtrlRavesk73MLW"},
           {"getTxLinkCtrlObj", "TxLinkCtrlRavesk73MLW"}, {"getTtlCtrlObj", "TtlCtrlGeneric"},
           {"getRxStatusPhyObj", "RxStatusPhyRavesk73MLW"}, {"getRxLinkCtrlObj", "RxLinkCtrlRavesk73MLW"}, {"getRxEyeCtrlObj", "RxEyeCtrlRavesk73MLW"},
           {"getMacLinkStatusObj", "MacLinkStatusTQK"}},
          {"LinkCtrlRavesk73MLW", "LinkStatusRavesk73MLW",
           "TxPatGenRavesk73MLW", "TxEqCtrlRavesk73MLW", "TxLinkCtrlRavesk73MLW",
           "TtlCtrlGeneric", "RxStatusPhyRavesk73MLW",
           "RxLinkCtrlRavesk73MLW", "RxEyeCtrlRavesk73MLW",
           "MacLinkStatusTQK", "tag"},
          Join({kLinkCtrlTags, kLinkStatusTags,
                {"LINK-STATUS", "LANE-STATUS", "LINK-STATUS", "LANE-STATUS",
                 "TXPATGEN", "TXEQCTRL", "TX-STATUS", "TXLINKCTRL", "TX-STATUS", "TTL", "RXSTATUS", "TRAINING-COEFF-LOG", "RX-STATUS", "TRAINING-COEFF-LOG", "RX-STATUS", "RXLINKCTRL", "RX-STATUS", "RX-STATUS", "RXEYECTRL", "RX-EYE-CTRL-EHM", "RX-EYE-CTRL-EHM",
                 "LINK-STATUS"}})}},
        {"PhyTRVQ",
         {PhyKind::TRVQ,
          {{"getFwStatusObj", "FwStatus"}, {"getMacLinkStatusObj", "MacLinkStatusTQK"}, {"getBaseTLinkStatusObj", "BaseTLinkStatusTRVQ"},
           {"getBaseTLinkCtrlObj", "BaseTLinkCtrlTRVQ"}, {"getBaseTRxStatusPhyObj", "BaseTRxStatusPhyTRVQ"},
           {"getTtlCtrlObj", "TtlCtrlGeneric"}, {"getLinkStatusObj", "LinkStatus"}, {"getLinkCtrlObj", "LinkCtrl"},
           {"getTxEqControl", "TxEqCtrl"}, {"getTxLinkCtrlObj", "TxLinkCtrl"}, {"getTxPatGenObj", "TxPatGen"},
           {"getRxLinkCtrlObj", "RxLinkCtrl"}, {"getRxStatusPhyObj", "RxStatusPhy"},
           {"getRxEyeCtrlObj", "RxEyeCtrl"}},
          {"MacLinkStatusTQK", "BaseTLinkStatusTRVQ",
           "BaseTLinkCtrlTRVQ", "BaseTRxStatusPhyTRVQ",
           "TtlCtrlGeneric", "LinkStatus", "LinkCtrl", "TxEqCtrl", "TxLinkCtrl", "TxPatGen", "RxLinkCtrl",
           "RxStatusPhy", "RxEyeCtrl", "FwStatus", "tag"},
          Join({{"LINK-STATUS", "LINK-STATUS", "LINK-STATUS", "RX-STATUS", "RX-STATUS", "TTL"}, kLinkStatusTags, kLinkCtrlTags,
                {"TXEQCTRL", "TX-STATUS", "TXLINKCTRL", "TXPATGEN", "RXLINKCTRL", "RXSTATUS", "RXEYECTRL", "FWSTATUS"}})}},
        {"PhyQLLN",
         {PhyKind::QLLN,
          {{"getFwStatusObj", "FwStatus"}, {"getLinkStatusObj", "LinkStatusQLLN"}, {"getLinkCtrlObj", "LinkCtrlQLLN"}, {"getTxLinkCtrlObj", "TxLinkCtrlQLLN"},
           {"getTxEqControl", "TxEqCtrlQLLN"}, {"getTxPatGenObj", "TxPatGenQLLN"}, {"getRxStatusPhyObj", "RxStatusPhyQLLN"},
           {"getRxLinkCtrlObj", "RxLinkCtrlQLLN"}, {"getRxEyeCtrlObj", "RxEyeCtrl"},
           {"getMacLinkStatusObj", "MacLinkStatus"}, {"getTtlCtrlObj", "TtlCtrlGeneric"}},
          {"LinkStatusQLLN", "LinkCtrlQLLN",
           "TxLinkCtrlQLLN", "TxEqCtrlQLLN",
           "TxPatGenQLLN", "RxStatusPhyQLLN", "RxLinkCtrlQLLN",
           "RxEyeCtrl", "MacLinkStatus", "FwStatus", "TtlCtrlGeneric", "tag"},
          Join({kLinkStatusTags, {"LINK-STATUS", "INTERRUPT-STATUS", "PACKET-STATUS"}, kLinkCtrlTags,
                {"TXLINKCTRL", "TX-STATUS", "TXEQCTRL", "TX-STATUS", "TX-STATUS", "TXPATGEN", "TX-STATUS", "RXSTATUS", "RX-STATUS", "TRAINING-COEFF-LOG",
                 "VOM", "RXLINKCTRL", "RX-STATUS",
                 "RXEYECTRL", "FWSTATUS", "TTL"}})}},
        {"PhyOtherBaseT",
         {PhyKind::OtherBaseT,
          {{"getFwStatusObj", "FwStatus"}, {"getMacLinkStatusObj", "MacLinkStatus"}, {"getBaseTLinkStatusObj", "BaseTLinkStatus"},
           {"getBaseTLinkCtrlObj", "BaseTLinkCtrlOtherBaseTPhy"}, {"getBaseTRxStatusPhyObj", "BaseTRxStatusPhy"},
           {"getTtlCtrlObj", "TtlCtrlGeneric"}, {"getLinkStatusObj", "LinkStatus"}, {"getLinkCtrlObj", "LinkCtrl"},
           {"getTxEqControl", "TxEqCtrl"}, {"getTxLinkCtrlObj", "TxLinkCtrl"}, {"getTxPatGenObj", "TxPatGen"},
           {"getRxLinkCtrlObj", "RxLinkCtrl"}, {"getRxStatusPhyObj", "RxStatusPhy"},
           {"getRxEyeCtrlObj", "RxEyeCtrl"}},
          {"MacLinkStatus", "BaseTLinkStatus", "BaseTLinkCtrlOtherBaseTPhy",
           "BaseTRxStatusPhy", "TtlCtrlGeneric", "LinkStatus", "LinkCtrl", "TxEqCtrl", "TxLinkCtrl", "TxPatGen",
           "RxLinkCtrl", "RxStatusPhy", "RxEyeCtrl", "FwStatus", "tag"},
          Join({{"TTL"}, kLinkStatusTags, kLinkCtrlTags,
                {"TXEQCTRL", "TX-STATUS", "TXLINKCTRL", "TXPATGEN", "RXLINKCTRL", "RXSTATUS", "RXEYECTRL", "FWSTATUS"}})}},
        {"PhyOKL",
         {PhyKind::OKL,
          {{"getFwStatusObj", "FwStatus"}, {"getLTSSMLoggerObj", "LTSSMLoggerOKL"}, {"getMacLinkStatusObj", "MacLinkStatusMFQ"},
           {"getPhyCtrlStatusObj", "PhyCtrlStatusOKL"}, {"getTtlCtrlObj", "TtlCtrlGeneric"},
           {"getAdminQueueObj", "AdminQueueCtrlStatusOKL"}, {"getPCIeTxObj", "PCIeTxOKL"},
           {"getPCIeLinkObj", "PCIeLinkOKL"}, {"getLinkCtrlObj", "LinkCtrl"}, {"getLinkStatusObj", "LinkStatus"},
           {"getTxLinkCtrlObj", "TxLinkCtrl"}, {"getTxPatGenObj", "TxPatGen"}, {"getTxEqControl", "TxEqCtrl"},
           {"getRxEyeCtrlObj", "RxEyeCtrl"}, {"getRxStatusPhyObj", "RxStatusPhy"},
           {"getRxLinkCtrlObj", "RxLinkCtrl"}, {"getSharedAQObj", "MFQSharedAQ"},
           {"getRegisterExplorer", "RegisterExplorerOKL"}},
          {"LTSSMLoggerOKL", "RegisterExplorerOKL", "MacLinkStatusMFQ",
           "PhyCtrlStatusOKL", "TtlCtrlGeneric",
           "AdminQueueCtrlStatusOKL", "PCIeTxOKL", "PCIeLinkOKL", "LinkCtrl",
           "LinkStatus", "TxLinkCtrl", "TxPatGen", "TxEqCtrl", "RxEyeCtrl", "RxStatusPhy", "RxLinkCtrl",
           "FwStatus", "MFQSharedAQ", "tag"},
          Join({{"LINK-STATUS", "TTL"}, kLinkCtrlTags, kLinkStatusTags,
                {"TXLINKCTRL", "TXPATGEN", "TXEQCTRL", "TX-STATUS", "RXEYECTRL", "RXSTATUS", "RXLINKCTRL",
                 "FWSTATUS", "MFQSHAREDAQ"}})}},
        {"PhyYSKA",
         {PhyKind::YSKA,
          {{"getPCIeTxObj", "PCIeTxOndel"}, {"getPCIeRxObj", "PCIeRxOndel"}, {"getPCIeLinkObj", "PCIeLinkOndel"},
           {"getMacLinkStatusObj", "MacLinkStatusDNH"}, {"getBaseTLinkStatusObj", "BaseTLinkStatusYSKA"},
           {"getBaseTLinkCtrlObj", "BaseTLinkCtrlYSKA"}, {"getBaseTRxStatusPhyObj", "BaseTRxStatusPhyYSKA"},
           {"getTxPatGenObj", "TxPatGenYSKA"}},
          {"PCIeTxOndel", "PCIeRxOndel", "PCIeLinkOndel", "MacLinkStatusDNH",
           "BaseTLinkStatusYSKA", "BaseTLinkCtrlYSKA",
           "BaseTRxStatusPhyYSKA", "TxPatGenYSKA", "tag"},
          {"LINK-STATUS", "LINK-STATUS", "RX-STATUS", "TXPATGEN"}}},
        {"PhyM46K", {PhyKind::M46K, {{"getTxPatGenObj", "TxPatGenM46K"}}, {"TxPatGenM46K", "tag"}, {"TXPATGEN"}}},
        {"PhyPalmGateNS",
         {PhyKind::PalmGateNS,
          {{"getFwStatusObj", "FwStatus"}, {"getLinkCtrlObj", "LinkCtrl"}, {"getLinkStatusObj", "LinkStatus"}, {"getTxLinkCtrlObj", "TxLinkCtrl"},
           {"getTxPatGenObj", "TxPatGen"}, {"getTxEqControl", "TxEqCtrlJastro"},
           {"getRxEyeCtrlObj", "RxEyeCtrlJastro"}, {"getRxStatusPhyObj", "RxStatusPhy"},
           {"getRxLinkCtrlObj", "RxLinkCtrlJastro"}, {"getTtlCtrlObj", "TtlCtrlGeneric"},
           {"getAdminQueueObj", "AdminQueueCtrlStatusOKL"}, {"getMacLinkStatusObj", "MacLinkStatusMFQ"},
           {"getPhyCtrlStatusObj", "PhyCtrlStatusPalmGateNS"}, {"getRegisterExplorer", "RegisterExplorerOKL"}},
          {"tag", "JastroCPI", "JastroBitProg", "LinkCtrl", "LinkStatus", "TxLinkCtrl", "TxPatGen", "TxEqCtrlJastro",
           "RxEyeCtrlJastro", "RxStatusPhy", "RxLinkCtrlJastro", "FwStatus", "TtlCtrlGeneric",
           "AdminQueueCtrlStatusOKL", "RegisterExplorerOKL",
           "MacLinkStatusMFQ", "bit-programming hand-over to RxLinkCtrlJastro", "PhyCtrlStatusPalmGateNS"},
          Join({kLinkCtrlTags, kLinkStatusTags,
                {"TXLINKCTRL", "TXPATGEN", "TXEQCTRL", "TX-STATUS", "RXEYECTRL", "RX-EYE-CTRL-EHM", "RXSTATUS",
                 "RXLINKCTRL", "RX-LINK-CTRL", "FWSTATUS", "TTL", "LINK-STATUS"}})}},
    };
    // Handing out a reference is sound because the map is static; references to single entries
    // stay valid for just as long.
    return golden;
}

} // namespace zkt::test

#endif
