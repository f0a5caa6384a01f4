// The plain SerDes object's refusals, the mode names, and the two helpers
// the family classes share: the tagged status read-out and the forwarding
// of link operations to the current PHY's link control.
#include "hss_base.h"

#include "adapter.h"
#include "function_info.h"
#include "io_controller.h"
#include "json_writer.h"
#include "link_ctrl.h"
#include "link_status.h"
#include "phy.h"
#include "vtcl.h"
#include "zel_status.h"

namespace {

constexpr const char *kNotSupported = "HSS Command Not Supported\r\n";
constexpr const char *kRxStatusNotSupported = "HSS Command 'GETRXSTATUS' Not Supported on this adapter\r\n";

constexpr const char *kModeNames[] = {
    "UndefinedHSSMode", "XAUI",       "CX4",       "KX",       "KX4",       "KR4AN",     "BX",      "BXAN",
    "SFI1G",            "SFI1GAN",    "SFI10G",    "KR",       "XFI",       "KX4BP",     "KX4BPAN", "KX4BPSGMII",
    "SGMIIKXBX",        "SGMIISFI",   "KXBX",      "KXBXAN",   "SERDES",    "CR4",       "KR4",     "XLAUI",
    "XLPPI",            "XGMIISFI",   "SGMII",     "CR1",      "CR4CU",     "CR1CU",     "HUNDRED", "GIG",
    "TENGB",            "SR",         "LR",        "SFPCU",    "SR4",       "LR4",       "KR2",     "SkipHSSMode",
};
static_assert(sizeof(kModeNames) / sizeof(kModeNames[0]) == HSS_MODE_SKIP + 1, "a name per mode 0 to 39");

} // namespace

const char *HssModeName(u32 mode)
{
    return mode <= HSS_MODE_SKIP ? kModeNames[mode] : "NONE";
}

u32 HSS_Base::Message()
{
    return Refuse("Error: HSS Command Not Supported\r\n");
}

u32 HSS_Base::Silent()
{
    return ZEL_NOT_IMPLEMENTED;
}

u32 HSS_Base::Refuse(const char *text)
{
    vexasend(text, PRI_SILENT);
    return ZEL_NOT_IMPLEMENTED;
}

u32 HSS_Base::RecordError(CFunctionInfo *record)
{
    if (record)
        record->AddError(kNotSupported);
    return ZEL_NOT_IMPLEMENTED;
}

u32 HSS_Base::RecordErrorNa(CFunctionInfo *record, const char *key)
{
    if (record)
        record->AddResult(key, std::string("NA\r\n"));
    return RecordError(record);
}

u32 HSS_Base::RxStatusRefusal(CFunctionInfo *record)
{
    if (record) {
        record->AddError(kRxStatusNotSupported);
        static const std::pair<const char *, u16> kPlaceholders[] = {
            {"Lane", 0},     {"SAMPLECOUNT", 0}, {"BER_ESTIMATE", 1}, {"EHM12", 1},
            {"EHM12_PE", 1}, {"EHM12_PO", 1},    {"EHM12_NE", 1},     {"EHM12_NO", 1},
        };
        for (const auto &[key, value] : kPlaceholders)
            record->AddResult(key, value);
    }
    return Refuse((std::string("Error: ") + kRxStatusNotSupported).c_str());
}

u32 HssTaggedStatus(CAdapter *adapter, HssStatusKind kind, std::string &out)
{
    const bool link = kind == HssStatusKind::Link;
    Phy *phy = adapter ? adapter->getCurrentPhy() : nullptr;
    LinkStatus *status = phy ? phy->getLinkStatusObj() : nullptr;
    if (status) {
        const bool host = adapter->phySide == 1;
        if (link)
            host ? status->LinkGetStatusHostSide() : status->LinkGetStatusLineSide();
        else
            host ? status->LaneGetStatusHostSide() : status->LaneGetStatusLineSide();
    }
    return adapter ? HssTakeTaggedObject(adapter, link ? "LINK-STATUS" : "LANE-STATUS", out) : ZEL_NOT_IMPLEMENTED;
}

u32 HssTakeTaggedObject(CAdapter *adapter, const char *tag, std::string &out)
{
    JSONWriter *object = adapter->selectJsonObj(std::string(tag));
    if (!object)
        return ZEL_NOT_IMPLEMENTED;
    out = object->GetJsonString();
    if (out == "{\r\n}")
        return ZEL_NOT_IMPLEMENTED;
    object->clear();
    return 0;
}

u32 HssForwardLinkOp(CAdapter *adapter, HssLinkOp op, bool on, const std::string &name)
{
    Phy *phy = adapter ? adapter->getCurrentPhy() : nullptr;
    LinkCtrl *control = phy ? phy->getLinkCtrlObj() : nullptr;
    if (!control)
        return ZEL_NOT_IMPLEMENTED;
    switch (op) {
    case HssLinkOp::RestartAN: return control->SetANRestart(true);
    case HssLinkOp::ForceLinkUp: return control->SetForceLinkUp(on);
    case HssLinkOp::FecRequest: return control->SetFECRequested(on);
    case HssLinkOp::FecAbility: return control->SetFECAbility(on);
    case HssLinkOp::Clause37: return control->SetCL37AN(on);
    case HssLinkOp::AnClause37: return control->ANClause37(on);
    case HssLinkOp::SetCapability: return control->SetANCapabilities(name);
    case HssLinkOp::ResetCapability: return control->ResetANCapabilities(name);
    case HssLinkOp::AnEnable: return control->SetANEnable(on);
    case HssLinkOp::PcsEnabled: return control->PCSEnabled(on);
    case HssLinkOp::SetSpeed: return control->SetSpeed(name);
    case HssLinkOp::SetPmd: return control->SetPMD(name);
    }
    return ZEL_NOT_IMPLEMENTED;
}

void HssSetVariable(const char *name, const char *value)
{
    if (interp)
        vtclSetVar2(interp, name, value, 1);
}

void HssSetFloatVariable(const char *name, float value)
{
    if (interp)
        vtclSetGlobalFloatVar(interp, name, value);
}

void HssSetIntVariable(const char *name, int value)
{
    if (interp)
        vtclSetGlobalIntVar(interp, name, value);
}
