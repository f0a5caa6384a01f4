// Adapter_Quenwick: the settings and status commands of the Halvik copper
// PHY. Each settings handler is one row (words, limit, and the component call
// that also checks the values), run over the strict word form; the status
// handlers gather the YSKA components' keys from the adapter's writers.
#include <functional>

#include "adapter_quenwick.h"
#include "adapter_quenwick_phy_words.h"
#include "base_t_link.h"
#include "base_t_rx_status.h"
#include "json_writer.h"
#include "phy.h"

namespace {

using Words = std::list<std::string>;
// Runs a row's call: with no component it only checks the values (0 valid,
// 1 refused); with the component it makes the call.
using Call = std::function<u32(const QuenwickWords &, BaseTLinkCtrl *)>;
// Judges one own word's value as the scan meets it: a bad value refuses the
// list even when a later word of its kind has a good one.
using ValueCheck = bool (*)(const std::string &prefix, const std::string &value);

struct SettingRow {
    size_t limit;
    std::vector<std::string> prefixes;
    Call call;
    ValueCheck check;
};

bool AnyValue(const std::string &, const std::string &)
{
    return true;
}

bool SwitchValue(const std::string &prefix, const std::string &value)
{
    return prefix != "EN:" || value == "TRUE" || value == "FALSE";
}

bool MsValue(const std::string &, const std::string &value)
{
    return value == "AUTO" || value == "MASTER" || value == "SLAVE";
}

bool MdixValue(const std::string &, const std::string &value)
{
    return value == "AUTO" || value == "SWAP" || value == "NOSWAP";
}

// Every threshold 0 to 65535 is a value, 3939 included; a larger one is
// refused rather than cut to its low 16 bits.
bool ThresholdValue(const std::string &prefix, const std::string &value)
{
    long threshold = 0;
    return prefix != "A:" || QuenwickNumber(value, "", 0, 0xFFFF, &threshold);
}

// Level and margin must fit the PHY's 16-bit words.
bool TemperatureValue(const std::string &prefix, const std::string &value)
{
    long number = 0;
    if (prefix == "L:")
        return QuenwickNumber(value, "-", -32768, 32767, &number);
    if (prefix == "M:")
        return QuenwickNumber(value, "", 0, 32767, &number);
    return SwitchValue(prefix, value);
}

// A value that is not a number is refused like one out of range.
bool LoopbackValue(const std::string &, const std::string &value)
{
    long type = 0;
    return QuenwickNumber(value, "+-", 0, 5, &type);
}

// "EN:" as a flag: -1 when missing or neither "TRUE" nor "FALSE".
int Switch(const QuenwickWords &w)
{
    if (!w.Has("EN:"))
        return -1;
    const std::string &value = w.Value("EN:");
    return value == "TRUE" ? 1 : value == "FALSE" ? 0 : -1;
}

// A switch handler: the flag to the component operation.
Call Flag(u32 (BaseTLinkCtrl::*op)(bool))
{
    return [op](const QuenwickWords &w, BaseTLinkCtrl *ctrl) -> u32 {
        const int on = Switch(w);
        if (on < 0)
            return 1;
        return ctrl ? (ctrl->*op)(on == 1) : 0;
    };
}

// A handler without values of its own.
Call Plain(u32 (BaseTLinkCtrl::*op)())
{
    return [op](const QuenwickWords &, BaseTLinkCtrl *ctrl) -> u32 { return ctrl ? (ctrl->*op)() : 0; };
}

// A required text value; a fixed vocabulary is the row's value check.
Call Text(const char *prefix, u32 (BaseTLinkCtrl::*op)(std::string))
{
    return [=](const QuenwickWords &w, BaseTLinkCtrl *ctrl) -> u32 {
        if (!w.Has(prefix) || w.Value(prefix).empty())
            return 1;
        return ctrl ? (ctrl->*op)(w.Value(prefix)) : 0;
    };
}

u32 EeeMode(const QuenwickWords &w, BaseTLinkCtrl *ctrl)
{
    long threshold = 0;
    if (!w.Has("SPD:") || !w.Has("M:") || !w.Has("A:") || w.Value("SPD:").empty() || w.Value("M:").empty() ||
        !QuenwickNumber(w.Value("A:"), "", 0, 0xFFFF, &threshold))
        return 1;
    return ctrl ? ctrl->SetEeeMode(w.Value("SPD:"), w.Value("M:"), (u16)threshold) : 0;
}

u32 LimitedReach(const QuenwickWords &w, BaseTLinkCtrl *ctrl)
{
    if (!w.Has("M:") || !w.Has("F:") || w.Value("M:").empty() || w.Value("F:").empty())
        return 1;
    return ctrl ? ctrl->SetLimitedReachMode(w.Value("M:"), w.Value("F:")) : 0;
}

u32 Capability(const QuenwickWords &w, BaseTLinkCtrl *ctrl)
{
    if (!w.Has("SPD:") || w.Value("SPD:").empty())
        return 1;
    if (!ctrl)
        return 0;
    const u32 result = ctrl->SetANCapabilities(w.Value("SPD:"));
    ctrl->restartAn(); // its answer is not reported
    return result;
}

constexpr long kNotGiven = -999;

Call TemperatureWarning(u32 (BaseTLinkCtrl::*op)(s16, s16, s16))
{
    return [op](const QuenwickWords &w, BaseTLinkCtrl *ctrl) -> u32 {
        long level = kNotGiven, margin = kNotGiven, enable = kNotGiven;
        if (w.Has("L:") && !QuenwickNumber(w.Value("L:"), "-", -32768, 32767, &level))
            return 1;
        if (w.Has("M:") && !QuenwickNumber(w.Value("M:"), "", 0, 32767, &margin))
            return 1;
        if (w.Has("EN:") && (enable = Switch(w)) < 0)
            return 1;
        // -999 marks a value not given, even when it was typed.
        if (enable == 1 && (level == kNotGiven || margin == kNotGiven))
            return 1;
        return ctrl ? (ctrl->*op)((s16)level, (s16)margin, (s16)enable) : 0;
    };
}

u32 PcsLoopback(const QuenwickWords &w, BaseTLinkCtrl *ctrl)
{
    const std::string text = w.Has("SPD:") ? w.Value("SPD:") : "0";
    long type = 0;
    if (!QuenwickNumber(text, "+-", 0, 5, &type))
        return 1;
    return ctrl ? ctrl->SetPCSLoopback(text) : 0;
}

} // namespace

u32 Adapter_Quenwick::SelectYska(Phy **phy)
{
    if (setCurrentPhy(std::string(kExternalTag)) != 0)
        return ZEL_NOT_IMPLEMENTED;
    *phy = getCurrentPhy();
    return *phy ? 0 : ZEL_NOT_IMPLEMENTED;
}

namespace {

u32 RunSetting(Adapter_Quenwick &adapter, const Words &words, const SettingRow &row)
{
    QuenwickWords values;
    if (!ParseQuenwickWords(words, row.limit, row.prefixes, &values))
        return 1;
    for (const auto &[prefix, value] : values.given)
        if (!row.check(prefix, value))
            return 1;
    if (row.call(values, nullptr) != 0)
        return 1;
    Phy *phy = nullptr;
    if (adapter.SelectYska(&phy) != 0)
        return ZEL_NOT_IMPLEMENTED;
    BaseTLinkCtrl *ctrl = phy->getBaseTLinkCtrlObj();
    return ctrl ? row.call(values, ctrl) : ZEL_NOT_IMPLEMENTED;
}

} // namespace

#define QUENWICK_SETTING(op, params, limit, prefixes, call, check)                                                     \
    u32 Adapter_Quenwick::op params                                                                                    \
    {                                                                                                                  \
        static const SettingRow row{limit, prefixes, call, check};                                                     \
        return RunSetting(*this, words, row);                                                                          \
    }
#define P(...) std::vector<std::string>{__VA_ARGS__}
using C = BaseTLinkCtrl;

QUENWICK_SETTING(TriggerFastRetrain, (Words &words), 2, P(), Plain(&C::TriggerFastRetrain), AnyValue)
QUENWICK_SETTING(SoftReset, (Words &words), 2, P(), Plain(&C::SoftReset), AnyValue)
QUENWICK_SETTING(ClearEEEStat, (Words &words), 2, P(), Plain(&C::ClearEEEStat), AnyValue)
QUENWICK_SETTING(ReplaceLineFaults, (Words &words, std::string &), 3, P("EN:"), Flag(&C::ReplaceLineFaults), SwitchValue)
QUENWICK_SETTING(SetPausedFrameMode, (Words &words, std::string &), 3, P("EN:"), Flag(&C::SetPausedFrameMode),
                 SwitchValue)
QUENWICK_SETTING(SystemSet1588Mode, (Words &words), 5, P("EN:"), Flag(&C::Set1588Mode), SwitchValue)
QUENWICK_SETTING(SetJumboPkt, (Words &words), 4, P("EN:"), Flag(&C::SetJumboPkt), SwitchValue)
QUENWICK_SETTING(SetSubLfRfStatus, (Words &words), 3, P("EN:"), Text("EN:", &C::SetSubLfRfStatus), SwitchValue)
QUENWICK_SETTING(SetMSConfig, (Words &words), 3, P("MS:"), Text("MS:", &C::SetMSConfig), MsValue)
QUENWICK_SETTING(SetMDIX, (Words &words), 3, P("MD:"), Text("MD:", &C::SetMDIX), MdixValue)
QUENWICK_SETTING(SetEEEMode, (Words &words), 5, P("SPD:", "M:", "A:"), EeeMode, ThresholdValue)
QUENWICK_SETTING(SetLimitedReachMode, (Words &words, std::string &), 4, P("M:", "F:"), LimitedReach, AnyValue)
QUENWICK_SETTING(SetFRCapabilities, (Words &words, std::string &), 3, P("SPD:"), Text("SPD:", &C::SetFRCapabilities),
                 AnyValue)
QUENWICK_SETTING(AdvertizedCapability, (Words &words, std::string &), 3, P("SPD:"), Capability, AnyValue)
QUENWICK_SETTING(SystemSetLowTempWarning, (Words &words), 5, P("L:", "M:", "EN:"),
                 TemperatureWarning(&C::SetLowerTemperatureWarning), TemperatureValue)
QUENWICK_SETTING(SystemSetUpperTempWarning, (Words &words), 5, P("L:", "M:", "EN:"),
                 TemperatureWarning(&C::SetUpperTemperatureWarning), TemperatureValue)
QUENWICK_SETTING(SetPCSLoopback, (Words &words), 3, P("SPD:"), PcsLoopback, LoopbackValue)

#undef QUENWICK_SETTING
#undef P

namespace {

// The link-status readings of the two status commands.
using StatusOp = u32 (BaseTLinkStatus::*)();
const StatusOp kAdvancedStatus[] = {&BaseTLinkStatus::BaseTGetCurrentJumboPktInfo, &BaseTLinkStatus::GetPauseFrameMode,
                                    &BaseTLinkStatus::BaseTGetEEEMode, &BaseTLinkStatus::GetEEEStatistics};
const StatusOp kSystemStatus[] = {&BaseTLinkStatus::BaseTGetCurrentTemperature, &BaseTLinkStatus::BaseTGet1588Mode,
                                  &BaseTLinkStatus::BaseTGetCurrentVoltage};

template <size_t N> u32 LinkReadings(Adapter_Quenwick &adapter, const Words &words, std::string &out,
                                     const StatusOp (&ops)[N])
{
    QuenwickWords values;
    if (!ParseQuenwickWords(words, 2, {}, &values))
        return 1;
    JSONWriter *writer = adapter.selectJsonObj("LINK-STATUS");
    if (writer)
        writer->clear();
    Phy *phy = nullptr;
    if (adapter.SelectYska(&phy) != 0 || !writer || !phy->getBaseTLinkStatusObj())
        return ZEL_NOT_IMPLEMENTED;
    for (StatusOp op : ops)
        (phy->getBaseTLinkStatusObj()->*op)();
    out = writer->GetJsonString();
    writer->clear();
    return 0;
}

} // namespace

u32 Adapter_Quenwick::LinkGetAdvancedStatus(Words &words, std::string &out)
{
    return LinkReadings(*this, words, out, kAdvancedStatus);
}

u32 Adapter_Quenwick::SystemGetStatus(Words &words, std::string &out)
{
    return LinkReadings(*this, words, out, kSystemStatus);
}

u32 Adapter_Quenwick::RxGetSNRMarginStatus(Words &words, std::string &out)
{
    QuenwickWords values;
    if (!ParseQuenwickWords(words, 3, {"L:"}, &values))
        return 1;
    // Each "L:" word names one lane; a bad one is not hidden by a later one.
    for (const auto &[prefix, lane] : values.given)
        if (lane.size() != 1 || lane[0] < '0' || lane[0] > '3')
            return 1;
    const std::string lane = values.Has("L:") ? values.Value("L:") : "";
    JSONWriter *writer = selectJsonObj("RX-STATUS");
    if (writer)
        writer->clear();
    Phy *phy = nullptr;
    if (SelectYska(&phy) != 0 || !writer || !phy->getBaseTRxStatusPhyObj())
        return ZEL_NOT_IMPLEMENTED;
    BaseTRxStatusPhy *rx = phy->getBaseTRxStatusPhyObj();
    if (rx->GetSNRMinimumOperatingMargin(lane) != 0 || rx->GetSNROperatingMargin(lane) != 0)
        return 1;
    out = writer->GetJsonString();
    return 0;
}
