// FwStatus defaults and the Ravesk73 lane firmware's ALEF data and
// execution tracker.
#include "fw_status.h"

#include <cstdio>
#include <iterator>
#include <vector>

#include "adapter.h"
#include "json_writer.h"
#include "link_ctrl.h"
#include "phy.h"

namespace {

using Field = FwStatusRavesk73::FieldLabels;

constexpr u32 kLaneConfig = 0x5054, kCommonConfig = 0x002C, kOverrides = 0x5180, kLaneStatus = 0x5058;
constexpr u32 kRing[] = {0x4EBC, 0x4EC0, 0x4EC4, 0x4EC8};

// Labels, value 0 first.
const char *const kNotAsserted[] = {"0 (Not asserted)", "1 (AN restart not asserted)"};
const char *const kLaneSpeed[] = {"0 (10M)",        "1 (100M)",        "2 (1G)",        "3 (10G)",
                                  "4 (Negotiated)", "5 (Reserved)",    "6 (Reserved2)", "7 (2.5G)"};
const char *const kAnMode[] = {"0 (Force mode)", "1 (AutoNegotiation 73 mode)"};
const char *const kAn37[] = {"0 (AN37 disabled)", "1 (AN37 enabled)"};
const char *const kSgmii[] = {"0 (SGMII disabled)", "1 (SGMII enabled)"};
const char *const kMedia[] = {"0 (Direct attach)", "1 (Optical-SR/SX)", "2 (Optical-LR/LX)", "3 (Reserved)"};
const char *const kNa[] = {"0 (n/a)", "1 (n/a)"};
const char *const kEnabled[] = {"0 (Disabled)", "1 (Enabled)"};
const char *const kLogger[] = {"0 (Disabled)", "1 (Enabled for lane 0)", "2 (Enabled for lane 1)", "3 (Reserved)"};
const char *const kLogType[] = {"0 (None)", "1 (UFW flow log)", "2 (ALEF + ST log)", "3 (UFW + ALEF + ST log)"};
const char *const kLoggingMode[] = {"0 (Wrap)", "1 (Stop when full)"};
const char *const kLane[] = {"0 (Lane 0)", "1 (Lane 1)", "2 (Not defined)", "3 (Init val)"};
const char *const kFailures[] = {"0 (No failures)", "1 (Failure)", "2 (Failure)", "3 (Failure)"};
const char *const kNvmErrors[] = {"0 (No errors)", "1 (Error)"};
const char *const kFsmErrors[] = {"0 (No Errors)", "1 (Error)"};
const char *const kHybrid[] = {"0 (Hybrid mode enabled)", "1 (Hybrid mode disabled)"};
const char *const kForcedDown[] = {"0 (Not forced down)", "1 (Forced down)"};
const char *const kHiBer[] = {"0 (No failure)", "1 (PLL lock failure)"};
const char *const kCombination[] = {"0 (Valid modes combination)", "1 (Invalid modes combination)"};
const char *const kEq[] = {"0 (Good)", "1 (Not enough EQ)"};

const Field kLaneConfigFields[] = {
    {"FW-LANE-RESET", 31, 31, kNotAsserted, nullptr},
    {"LANE-SPEED", 30, 28, kLaneSpeed, nullptr},
    {"AUTO-NEGOTIATION-ENABLE", 27, 27, kAnMode, nullptr},
    {"AN37-MODE-ENABLE", 26, 26, kAn37, nullptr},
    {"SGMII-ENABLE", 25, 25, kSgmii, nullptr},
    {"MEDIA-TYPE", 21, 20, kMedia, nullptr},
    {"FORCE-LINK-DOWN", 18, 18, kNa, nullptr},
    {"DISABLE-WATCH-DOG-TIMER", 17, 17, kNa, nullptr},
    {"HALT-AT-LANE-INIT", 16, 16, kEnabled, nullptr},
    {"FIRMWARE-EXECUTION-TRACKER-ENABLE", 1, 1, kEnabled, nullptr},
};
const Field kCommonConfigFields[] = {
    {"ENABLE-LANE-STATE-LOGGER", 31, 30, kLogger, nullptr},
    {"LOG-TYPE-SELECT", 29, 28, kLogType, nullptr},
    {"ENABLE-LOGGING-TO-BLIRT-FROM-PORT-1", 26, 26, kEnabled, nullptr},
    {"ENABLE-LOGGING-TO-BLIRT-FROM-PORT-0", 25, 25, kEnabled, nullptr},
    {"LOGGING-MODE", 24, 24, kLoggingMode, nullptr},
    {"COMMON-EXECUTION", 11, 10, kLane, nullptr},
    {"COMMON-COMPLETION", 9, 8, kLane, nullptr},
    {"PLL-LOCK-FAILURE-COUNT", 5, 4, kFailures, nullptr},
    {"OXBR-R/W-FAIL-COUNT", 3, 2, kFailures, nullptr},
    {"NVM-DONE-CHECK-ERROR", 1, 1, kNvmErrors, nullptr},
    {"COMMON-INITIALIZATION-FSM-ERROR", 0, 0, kFsmErrors, nullptr},
};
const Field kOverrideFields[] = {
    {"HYBRID-MODE-OVERRIDE", 11, 11, kEnabled, nullptr},
    {"DISABLE-HYBRID-MODE", 10, 10, kHybrid, nullptr},
};
const Field kLaneStatusFields[] = {
    {"FORCE-LINK-DOWN-FLAG", 31, 31, kForcedDown, nullptr},
    {"INVALID-PROTOCOL-MODE", 30, 30, kHybrid, nullptr},
    {"LANE-NUMBER", 29, 28, kLane, nullptr},
    {"LANE-INIT-STATE-COUNTER", 27, 24, nullptr, "/15"},
    {"TRAIN-RESET-COUNTER", 23, 20, nullptr, "/15"},
    {"5S-WATCHDOG-TIMEOUTS", 19, 16, nullptr, "/15"},
    {"WAIT-LINK-UP-COUNTER", 15, 12, nullptr, "/15"},
    {"PCS-LOCK-FAILURE-DUE-TO-HI-BER", 11, 11, kHiBer, nullptr},
    {"INVALID-PROTOCOL-MODE-COMBINATION-ACROSS-PORTS", 10, 10, kCombination, nullptr},
    {"ALEF-ENDED-WO-APPLYING-ENOUGH-EQ", 8, 8, kEq, nullptr},
    {"ALEF-ITERATION-COUNTER", 7, 0, nullptr, "/151"},
};

const char *const kStateNames[16] = {"<LANE_INIT/IDLE>", "<WAIT_AN_8>", "<SELF_TOGGLE_SAVE_REGS>",
                                     "<TRAIN>",          "<ALEF>",      "<WAIT_LINK_UP>",
                                     "<TRAIN_RESET>",    "<n/a>",       "<n/a>",
                                     "<n/a>",            "<n/a>",       "<n/a>",
                                     "<n/a>",            "<n/a>",       "<n/a>",
                                     "<DATA_MODE>"};

// The link mode of M (mode bits), S (speed) and T (media type); -1 is any T.
struct LinkModeRow {
    u32 m, s;
    int t;
    const char *name;
};
const LinkModeRow kLinkModes[] = {
    {0, 0, -1, "NO-LINK-MODE"},   {0, 2, 0, "FORCE-1G"},          {0, 2, 1, "FORCE-1G-SX"},
    {0, 2, 2, "FORCE-1G-LX"},     {0, 3, 0, "SFI-10G-DA"},        {0, 3, 1, "SFI-10G-SR"},
    {0, 3, 2, "SFI-10G-LR"},      {0, 7, -1, "KX2.5"},            {3, 0, -1, "SGMII-FORCE-10M"},
    {3, 1, -1, "SGMII-FORCE-100M"}, {3, 2, -1, "SGMII-FORCE-1G"}, {3, 4, -1, "SGMII-NEGOTIATED"},
    {4, 4, -1, "AN-73 KR/KX/PD"},
};

u32 Bits(u32 value, unsigned msb, unsigned lsb)
{
    const unsigned width = msb - lsb + 1;
    return width >= 32 ? value : value >> lsb & ((1u << width) - 1);
}

std::string Hex(u32 value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

const char *LinkModeOf(u32 m, u32 s, u32 t)
{
    for (const LinkModeRow &row : kLinkModes) {
        if (row.m == m && row.s == s && (row.t < 0 || (u32)row.t == t))
            return row.name;
    }
    return "NA";
}

} // namespace

FwStatus::FwStatus(CAdapter *adapter) { initTags(adapter, {"FWSTATUS"}); }

FwStatusRavesk73::FwStatusRavesk73(CAdapter *adapter) : FwStatus(adapter), adapter_(adapter), port_(adapter->phyPort)
{
    adapter->addJsonObj(new JSONWriter(tag_));
}

JSONWriter *FwStatusRavesk73::Out() { return adapter_->selectJsonObj(tag_); }

u32 FwStatusRavesk73::Read(u32 reg, u32 &value, unsigned msb, unsigned lsb)
{
    return adapter_->ReadTeskByPort(port_, reg, msb, lsb, &value);
}

u32 FwStatusRavesk73::Write(u32 reg, u32 value) { return adapter_->WriteTeskByPort(port_, reg, 31, 0, value); }

// ---- ALEF data ----

u32 FwStatusRavesk73::GetALEFData()
{
    GetALEFRegisters();
    GetALEFDataLaneConfiguration();
    GetALEFDataCommonConfiguration();
    GetALEFDataLaneConfigurationOverrides();
    GetALEFDataLaneStatus();
    return 0;
}

u32 FwStatusRavesk73::GetALEFRegisters()
{
    u32 mask = 0, amp = 0;
    Read(kLaneConfig, mask);
    const u32 status = Read(kCommonConfig, amp);
    if (JSONWriter *out = Out()) {
        out->AddKeyValue("FLX-MASK-ST20-VALUE", Hex(mask));
        out->AddKeyValue("AMP-CAL1-VALUE", Hex(amp));
    }
    return status;
}

// A failed read leaves the buffer as the last read did: the field shows
// what it then holds.
u32 FwStatusRavesk73::Decode(const char *group, u32 reg, const FieldLabels *fields, size_t count)
{
    JSONWriter local(group);
    u32 value = 0;
    for (size_t i = 0; i < count; ++i) {
        const FieldLabels &field = fields[i];
        Read(reg, value, field.msb, field.lsb);
        value = Bits(value, field.msb - field.lsb, 0);
        if (field.labels)
            local.AddKeyValue(field.key, field.labels[value]);
        else
            local.AddKeyValue(field.key, std::to_string(value) + field.denominator);
    }
    if (JSONWriter *out = Out())
        out->AddKeyValue(group, local);
    return 0;
}

u32 FwStatusRavesk73::GetALEFDataLaneConfiguration()
{
    return Decode("LANE-CONFIGURATION", kLaneConfig, kLaneConfigFields, std::size(kLaneConfigFields));
}

u32 FwStatusRavesk73::GetALEFDataCommonConfiguration()
{
    return Decode("COMMON-CONFIGURATION", kCommonConfig, kCommonConfigFields, std::size(kCommonConfigFields));
}

u32 FwStatusRavesk73::GetALEFDataLaneConfigurationOverrides()
{
    return Decode("LANE-CONFIGURATION-OVERRIDES", kOverrides, kOverrideFields, std::size(kOverrideFields));
}

u32 FwStatusRavesk73::GetALEFDataLaneStatus()
{
    return Decode("LANE-STATUS", kLaneStatus, kLaneStatusFields, std::size(kLaneStatusFields));
}

// ---- execution tracker ----

u32 FwStatusRavesk73::ClearExecTracker()
{
    u32 value = 0;
    if (u32 status = Read(kRing[0], value))
        return status;
    if (u32 status = Write(kRing[0], value & 0xE0000000u))
        return status;
    for (size_t i = 1; i < std::size(kRing); ++i) {
        if (u32 status = Write(kRing[i], 0))
            return status;
    }
    return 0;
}

u32 FwStatusRavesk73::ExecTrackerCaptureMode(bool logUntilFull)
{
    u32 value = 0;
    if (u32 status = Read(kRing[0], value))
        return status;
    return Write(kRing[0], logUntilFull ? value | 1u << 31 : value & ~(1u << 31));
}

u32 FwStatusRavesk73::EnableExecTracker(bool enable)
{
    u32 value = 0;
    if (u32 status = Read(kLaneConfig, value))
        return status;
    if (u32 status = Write(kLaneConfig, enable ? value | 2u : value & ~2u))
        return status;
    Phy *current = adapter_->getCurrentPhy();
    LinkCtrl *link = current ? current->getLinkCtrlObj() : nullptr;
    return link ? link->SetANRestart(true) : ZEL_NOT_IMPLEMENTED;
}

u32 FwStatusRavesk73::ExecTrackerGetStatus()
{
    u32 ring = 0, config = 0;
    if (u32 status = Read(kRing[0], ring))
        return status;
    JSONWriter *out = Out();
    if (out)
        out->AddKeyValue("CAPTURE-MODE", ring >> 31 ? "LOG-UNTIL-FULL" : "WRAP-AROUND");
    if (u32 status = Read(kLaneConfig, config))
        return status;
    if (out) {
        out->AddKeyValue("EXEC-TRACKER-ENABLED", (config >> 1 & 1) != 0);
        out->AddKeyValue("CURRENT-LINK-MODE", LinkModeOf(Bits(config, 27, 25), Bits(config, 30, 28), Bits(config, 21, 20)));
    }
    return 0;
}

u32 FwStatusRavesk73::ExecTrackerOutput()
{
    u32 value = 0;
    if (u32 status = Read(kRing[0], value))
        return status;
    JSONWriter *out = Out();
    const u32 pointer = Bits(value, 28, 24);
    if (out)
        out->AddKeyValue("FW-PTR", pointer ? pointer - 1 : 29u);
    std::vector<std::string> states;
    for (size_t reg = 0; reg < std::size(kRing); ++reg) {
        if (reg > 0) {
            if (u32 status = Read(kRing[reg], value))
                return status;
        }
        for (unsigned entry = 0; entry < (reg == 0 ? 6u : 8u); ++entry) {
            const u32 code = value >> (4 * entry) & 0xF;
            states.push_back(std::to_string(code) + kStateNames[code]);
        }
    }
    if (out)
        out->AddKeyValue("FW-STATES", states);
    return 0;
}
