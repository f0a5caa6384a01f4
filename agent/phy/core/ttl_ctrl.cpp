// The time-to-link measurement: taking the link down, the down and up
// watches of the MAC, OSML and QLLN paths, the glitch check and the report.
#include "ttl_ctrl.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "adapter.h"
#include "admin_queue_ctrl_status.h"
#include "base_t_link.h"
#include "io_controller.h"
#include "json_writer.h"
#include "link_ctrl.h"
#include "link_status.h"
#include "mac_link_status.h"
#include "zel_os.h"

namespace {

// The PHY object and which of its restart roles restartAN uses.
enum class Restart { LinkCtrl, CopperLinkCtrl, AdminQueue };
struct RestartRow {
    u32 type;
    const char *tag;  // null: the current PHY object
    Restart role;
};
// By external PHY type.
const RestartRow kByExternal[] = {
    {5, "ORRIMO_OR4223", Restart::LinkCtrl}, {6, "OSML", Restart::LinkCtrl},
    {7, "LDRV", Restart::CopperLinkCtrl},    {10, "QLLN", Restart::LinkCtrl},
    {11, "OTHER_BASET_PHY", Restart::CopperLinkCtrl}, {13, "YSKA", Restart::CopperLinkCtrl},
};
// By internal PHY type when there is no external one.
const RestartRow kByInternal[] = {
    {1, "RAVESK", Restart::LinkCtrl},       {3, "RAVESK73", Restart::LinkCtrl},
    {4, "ONDEL_BNQ", Restart::LinkCtrl},    {8, "RAVESK73_MLW", Restart::LinkCtrl},
    {9, "TRVQ", Restart::CopperLinkCtrl},   {12, nullptr, Restart::AdminQueue},
    {15, nullptr, Restart::AdminQueue},
};

// The row of the PHY type, or null (the current PHY's link control).
template <size_t N> const RestartRow *FindRow(const RestartRow (&rows)[N], u32 type)
{
    for (const RestartRow &row : rows) {
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

const char *MethodText(LINKDOWN_METHOD method)
{
    switch (method) {
    case LINKDOWN_AQ_RESET: return "AQ-RESET";
    case LINKDOWN_MAC_RESET: return "MAC-RESET";
    case LINKDOWN_PHY_RESET: return "PHY-RESET";
    default: return "AN-RESTART";
    }
}

std::string Digits(u64 value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%" PRIu64, value);
    return text;
}

} // namespace

TtlCtrl::TtlCtrl(CAdapter *adapter)
{
    initTags(adapter, {"TTL"});
}

u32 TtlCtrl::runTtl(_TTL_PARAMS)
{
    return PhyWarnNotImplemented("runTtl");
}

TtlCtrlGeneric::TtlCtrlGeneric(CAdapter *adapter) : TtlCtrl(adapter), adapter_(adapter)
{
    init();
    writer_ = adapter ? adapter->selectJsonObj("TTL") : nullptr;
}

void TtlCtrlGeneric::resetToggleCount()
{
    macUpCount_ = macDownCount_ = phyUpCount_ = phyDownCount_ = 0;
}

void TtlCtrlGeneric::setTtlParams(_TTL_PARAMS params)
{
    params_ = std::move(params);
}

void TtlCtrlGeneric::ZeroResults()
{
    startStamp_ = macUpStamp_ = phyUpStamp_ = 0;
    macTtlMs_ = phyTtlMs_ = 0;
}

void TtlCtrlGeneric::init()
{
    params_ = _TTL_PARAMS{};
    ZeroResults();
    resetToggleCount();
}

u64 TtlCtrlGeneric::Now() const
{
    return ZelGetTimeStamp();
}

bool TtlCtrlGeneric::Reached(u64 since, u64 limit) const
{
    return Now() - since >= limit;
}

double TtlCtrlGeneric::Ms(u64 from, u64 to) const
{
    return static_cast<double>(to - from) / static_cast<double>(ticksPerMs_);
}

void TtlCtrlGeneric::restartAN()
{
    if (!adapter_)
        return;
    const RestartRow *row = adapter_->externalPhyType != 0 ? FindRow(kByExternal, adapter_->externalPhyType)
                                                            : FindRow(kByInternal, adapter_->internalPhyType);
    const Restart role = row ? row->role : Restart::LinkCtrl;
    Phy *phy = row && row->tag ? adapter_->selectPhy(std::string(row->tag)) : adapter_->getCurrentPhy();
    if (!phy)
        return;
    switch (role) {
    case Restart::LinkCtrl:
        CallPhyRole(phy->getLinkCtrlObj(), [](LinkCtrl &c) { return c.restartAn(); });
        break;
    case Restart::CopperLinkCtrl:
        CallPhyRole(phy->getBaseTLinkCtrlObj(), [](BaseTLinkCtrl &c) { return c.restartAn(); });
        break;
    case Restart::AdminQueue:
        CallPhyRole(phy->getAdminQueueObj(), [](AdminQueueCtrlStatus &c) { return c.AQRestartLink(); });
        break;
    }
}

void TtlCtrlGeneric::setLinkDown(LINKDOWN_METHOD method)
{
    switch (method) {
    case LINKDOWN_AN_RESTART:
        restartAN();
        break;
    case LINKDOWN_AQ_RESET:
    case LINKDOWN_MAC_RESET:
    case LINKDOWN_PHY_RESET:
        break;
    default:
        if (Phy *phy = adapter_ ? adapter_->getCurrentPhy() : nullptr)
            CallPhyRole(phy->getLinkCtrlObj(), [](LinkCtrl &c) { return c.restartAn(); });
        break;
    }
}

// A PHY without a MAC link-status component tells nothing: the link is not
// taken as up.
bool TtlCtrlGeneric::isMacLinkUp()
{
    Phy *phy = adapter_ ? adapter_->selectPhy(0u) : nullptr;
    MacLinkStatus *status = phy ? phy->getMacLinkStatusObj() : nullptr;
    return status && (static_cast<u32>(status->getMacLinkUpStatus()) & 0xFF) != 0;
}

bool TtlCtrlGeneric::isExtPhyExist()
{
    if (!adapter_)
        return false;
    const u32 type = adapter_->externalPhyType;
    return adapter_->phyName == "WQ79-AT4" || adapter_->phyName == "WQ79-AT2" || type == 6 || type == 10 ||
           type == 13;
}

bool TtlCtrlGeneric::isExtPhyLinkUp()
{
    if (!adapter_)
        return false;
    struct Row {
        u32 type;
        const char *tag;
        bool copper;
    };
    static const Row kRows[] = {{7, "LDRV", true}, {6, "OSML", false}, {10, "QLLN", false}, {13, "YSKA", true}};
    for (const Row &row : kRows) {
        if (row.type != adapter_->externalPhyType)
            continue;
        Phy *phy = adapter_->selectPhy(std::string(row.tag));
        if (!phy)
            return false;
        const u32 up = row.copper ? CallPhyRole(phy->getBaseTLinkStatusObj(),
                                                [](BaseTLinkStatus &s) { return s.getPhyLinkUpStatus(); })
                                  : CallPhyRole(phy->getLinkStatusObj(),
                                                [](LinkStatus &s) { return s.getPhyLinkUpStatus(); });
        // A missing component answers "not implemented": not a link.
        return up != ZEL_NOT_IMPLEMENTED && (up & 0xFF) != 0;
    }
    return false;
}

template <typename Probe> bool TtlCtrlGeneric::WaitForDown(u64 t0, u64 limit, Probe probe)
{
    if (limit == 0)
        return false;
    while (probe()) {
        if (Reached(t0, limit))
            return false;
    }
    return true;
}

void TtlCtrlGeneric::WatchLinkUp(u64 limit)
{
    const u64 t1 = Now();
    bool macDone = false, phyDone = false;
    for (;;) {
        if (!macDone) {
            if (!isMacLinkUp()) {
                macDownCount_++;
            } else if (macDownCount_ > 0) {
                macUpCount_++;
                macUpStamp_ = Now();
                macDone = true;
            }
        }
        const bool external = isExtPhyExist();
        if (!phyDone && external) {
            if (!isExtPhyLinkUp()) {
                phyDownCount_++;
            } else if (phyDownCount_ > 0) {
                phyUpCount_++;
                phyUpStamp_ = Now();
                phyDone = true;
            }
        }
        if (macDone && (phyDone || !external))
            return;
        ZelDelayMilliseconds(static_cast<u32>(params_.pollIntervalMs));
        if (Reached(t1, limit))
            return;
    }
}

std::string TtlCtrlGeneric::EvaluateWatch(u64 addedMs)
{
    if (macDownCount_ == 0 || macUpCount_ == 0)
        return "Link did not toggle";
    const bool external = isExtPhyExist();
    if (external && (phyDownCount_ == 0 || phyUpCount_ == 0))
        return "Phy Link did not toggle";
    macTtlMs_ = static_cast<double>(addedMs) + Ms(startStamp_, macUpStamp_);
    phyTtlMs_ = external ? static_cast<double>(addedMs) + Ms(startStamp_, phyUpStamp_) : 0;
    return "";
}

u32 TtlCtrlGeneric::Measure(std::string *error)
{
    if (params_.timeoutMs == 0) {
        *error = "Timeout is 0.";
        return kTtlMeasurementFailed;
    }
    Phy *current = adapter_ ? adapter_->getCurrentPhy() : nullptr;
    const std::string tag = current ? current->getTag() : "";
    path_ = tag == "QLLN" ? Path::Qlln : tag == "OSML" ? Path::Osml : Path::Mac;

    if (path_ == Path::Qlln) {
        u16 value = 0;
        const u32 reg = (adapter_->functionNumber << 9) | (adapter_->phySide ? 0x1001u : 0x0001u);
        adapter_->ReadPhy(7, reg, &value);
        if (!(value & 0x0004)) {
            *error = "Link is not up";
            return kTtlMeasurementFailed;
        }
    } else if (!isMacLinkUp()) {
        *error = "Link is not up.";
        return kTtlMeasurementFailed;
    }

    const u64 limit = params_.timeoutMs * ticksPerMs_;
    const u64 t0 = Now();
    switch (path_) {
    case Path::Qlln: {
        adapter_->aqLinkFwManaged = false;
        setLinkDown(params_.linkDownMethod);
        if (!WaitForDown(t0, limit, [this] { return isExtPhyLinkUp(); })) {
            *error = "Link did not go down";
            return kTtlMeasurementFailed;
        }
        startStamp_ = Now();
        const u64 t1 = Now();
        for (;;) {
            if (!isExtPhyLinkUp()) {
                phyDownCount_++;
            } else if (phyDownCount_ > 0) {
                phyUpCount_++;
                phyUpStamp_ = Now();
                break;
            }
            ZelDelayMilliseconds(static_cast<u32>(params_.pollIntervalMs));
            if (Reached(t1, limit))
                break;
        }
        if (phyDownCount_ == 0 || phyUpCount_ == 0) {
            *error = "Phy Link did not toggle.";
            return kTtlMeasurementFailed;
        }
        macTtlMs_ = 0;
        phyTtlMs_ = Ms(startStamp_, phyUpStamp_);
        return 0;
    }
    case Path::Osml:
        setLinkDown(params_.linkDownMethod);
        ZelDelayMilliseconds(static_cast<u32>(params_.initialWaitMs));
        if (isMacLinkUp()) {
            *error = "Link did not go down at all or link up achieved in <=150ms";
            return kTtlMeasurementFailed;
        }
        startStamp_ = Now();
        if (limit > 0)
            WatchLinkUp(limit);
        *error = EvaluateWatch(params_.initialWaitMs);
        return error->empty() ? 0 : kTtlMeasurementFailed;
    case Path::Mac:
        break;
    }
    setLinkDown(params_.linkDownMethod);
    if (!WaitForDown(t0, limit, [this] { return isMacLinkUp(); })) {
        *error = "Link did not go down";
        return kTtlMeasurementFailed;
    }
    startStamp_ = Now();
    WatchLinkUp(limit);
    *error = EvaluateWatch(0);
    return error->empty() ? 0 : kTtlMeasurementFailed;
}

// A failed run answers a failure status so that its caller does not report
// success; its report is printed all the same.
u32 TtlCtrlGeneric::runTtl(_TTL_PARAMS params)
{
    resetToggleCount();
    setTtlParams(std::move(params));
    ticksPerMs_ = ZelGetTimeStampsPerMillisecond();
    if (ticksPerMs_ == 0)
        ticksPerMs_ = 1;
    path_ = Path::Mac;
    std::string error;
    const u32 status = Measure(&error);
    if (status != 0) {
        printOutputErr(adapter_, error);
        return status;
    }
    if (writer_)
        writer_->clear();
    runGlitchCheck_ = true;
    generateOutput("None");
    printOutput();
    return 0;
}

bool TtlCtrlGeneric::isGlitchDetected()
{
    const u64 limit = params_.glitchDurationMs * ticksPerMs_;
    if (limit == 0)
        return false;
    const u64 t = Now();
    bool detected = false;
    do {
        if (!isMacLinkUp())
            detected = true;
        ZelDelayMilliseconds(static_cast<u32>(params_.glitchSampleIntervalMs));
    } while (!Reached(t, limit));
    return detected;
}

// Stamps print as the exact 64-bit counts. The QLLN path takes no MAC
// stamp, so its stop and delta times are not known.
void TtlCtrlGeneric::generateOutput(const std::string &errorText)
{
    if (!writer_)
        return;
    const bool macStamp = path_ != Path::Qlln;
    writer_->AddKeyValue("START-TIME", Digits(startStamp_));
    writer_->AddKeyValue("STOP-TIME", macStamp ? Digits(macUpStamp_) : std::string("N/A"));
    writer_->AddKeyValue("DELTA-TIME", macStamp ? Digits(macUpStamp_ - startStamp_) : std::string("N/A"));
    char rate[32];
    std::snprintf(rate, sizeof(rate), "%0.0f", static_cast<double>(ZelGetTimeStampsPerMillisecond()));
    writer_->AddKeyValue("TIME-STEP(per ms)", std::string(rate));
    writer_->AddKeyValue("TIME-OUT(ms)", static_cast<u64>(params_.timeoutMs));
    writer_->AddKeyValue("LINK-DOWN-METHOD", MethodText(params_.linkDownMethod));
    auto time = [&](const char *key, double ms) {
        if (ms > 0)
            writer_->AddKeyValue(key, ms);
        else
            writer_->AddKeyValue(key, "N/A");
    };
    time("MAC-TTL(ms)", macTtlMs_);
    time("EXT-PHY-TTL(ms)", phyTtlMs_);
    std::string external = "None";
    if (adapter_)
        adapter_->GetExternalPhyType(external);
    writer_->AddKeyValue("EXT-PHY", external);
    writer_->AddKeyValue("GD-DURATION(ms)", static_cast<u64>(params_.glitchDurationMs));
    writer_->AddKeyValue("GD-SAMPLING-INTERVAL(ms)", static_cast<u64>(params_.glitchSampleIntervalMs));
    if (params_.glitchDurationMs == 0 || !runGlitchCheck_)
        writer_->AddKeyValue("GD-STATUS", "N/A");
    else
        writer_->AddKeyValue("GD-STATUS", isGlitchDetected() ? "Glitch is detected" : "Glitch is NOT detected");
    writer_->AddKeyValue("ERROR", errorText);
}

void TtlCtrlGeneric::printOutput()
{
    const std::string text = writer_ ? writer_->GetJsonString() : std::string();
    std::snprintf(outputBuffer_, sizeof(outputBuffer_), "%s", text.c_str());
    vexasend(outputBuffer_, PRI_SILENT);
    vexasend("\r\n", PRI_SILENT);
}

// The failed run's parameters stay in the report (they used to be zeroed
// with everything else, so the report showed what was not asked).
void TtlCtrlGeneric::printOutputErr(CAdapter *, const std::string &errorText)
{
    if (writer_)
        writer_->clear();
    ZeroResults();
    runGlitchCheck_ = false;
    generateOutput(errorText);
    printOutput();
}
