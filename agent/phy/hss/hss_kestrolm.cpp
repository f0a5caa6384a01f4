// HSS_Kestrolm's register operations: link status and speed, the link mode,
// mode forcing, autonegotiation reset, the transmit FFE override and its
// read-back, the settings report, the receive equaliser read-outs and the
// forwarded link operations.
#include "hss_kestrolm.h"

#include <cstdio>
#include <memory>
#include <new>

#include "adapter.h"
#include "function_info.h"
#include "io_controller.h"
#include "json_writer.h"
#include "traffic_library.h"
#include "tx_param_records.h"
#include "zel_link_calls.h"
#include "zel_link_mode.h"

namespace {

constexpr u32 kTeskSpace = 0;
constexpr size_t kTextBuffer = 65536;
constexpr u32 kLinkUpState = 6, kLinkDownState = 1;
constexpr u8 kNoCoefficient = 255;

// Value of a w-bit two's complement field.
s8 Signed(u32 field, u32 width)
{
    const u32 sign = 1u << (width - 1);
    return static_cast<s8>(static_cast<s32>(field ^ sign) - static_cast<s32>(sign));
}

struct SpeedCode {
    u32 mbps;
    u32 code;
};

// Bits 25..24 first, then bit 26, then none.
SpeedCode DecodeSpeed(u32 status)
{
    switch ((status >> 24) & 3) {
    case 3: return {10000, 3};
    case 1: return {100, 1};
    case 2: return {1000, 2};
    default: return (status & (1u << 26)) ? SpeedCode{40000, 6} : SpeedCode{0, 10};
    }
}

// The three transmit coefficients in the override register.
constexpr HssCoefficientField kCoefficients[] = {
    {HSS_SET_CM1, 15, 10, &HSS_SETTING::cm1, "Cm1"},
    {HSS_SET_C0, 21, 16, &HSS_SETTING::c0, "C0"},
    {HSS_SET_C1, 27, 22, &HSS_SETTING::c1, "C1"},
};

} // namespace

HSS_Kestrolm::HSS_Kestrolm(CAdapter *owner) : adapter(owner) { port = owner->phyPort; }

u32 HSS_Kestrolm::Read(u32 offset, u32 msb, u32 lsb, u32 &value)
{
    return adapter->ReadTesk(kTeskSpace, Base() + offset, msb, lsb, &value);
}

u32 HSS_Kestrolm::Write(u32 offset, u32 msb, u32 lsb, u32 value)
{
    return adapter->WriteTesk(kTeskSpace, Base() + offset, msb, lsb, value);
}

u32 HSS_Kestrolm::Field(u32 offset, u32 msb, u32 lsb)
{
    u32 value = 0;
    if (Read(offset, msb, lsb, value))
        return 0;
    return value;
}

u32 HSS_Kestrolm::ReadLinkStatus(LinkStatusWord &word)
{
    const u32 status = Field(kLinkStatus, 31, 0);
    const SpeedCode speed = DecodeSpeed(status);
    if (adapter->currentHss)
        adapter->currentHss->speedCode = speed.code;
    word.speedMbps = speed.mbps;
    word.linkUp = (status >> 27) & 1;
    word.autoneg = (status >> 28) & 1;
    word.bit29 = (status >> 29) & 1;
    word.bit30 = (status >> 30) & 1;
    return 0;
}

u32 HSS_Kestrolm::LinkState()
{
    LinkStatusWord word;
    ReadLinkStatus(word);
    return word.linkUp ? kLinkUpState : kLinkDownState;
}

u32 HSS_Kestrolm::GetAne()
{
    LinkStatusWord word;
    ReadLinkStatus(word);
    anEnabled = word.autoneg != 0;
    return 0;
}

u32 HSS_Kestrolm::GetLink()
{
    linkUp = LinkState() == kLinkUpState;
    return 0;
}

u32 HSS_Kestrolm::GetLinkMode()
{
    _ZelMakeLinkMode(16, "SFI 10gb Serial No Backplane AN");
    const u32 mode = static_cast<u32>(ZelGetLinkMode(adapter->adapterNode.AdapterHandle));
    const char *name = ZelGetLinkModeString(mode);
    linkModeName = name ? name : "";
    linkMode = mode;
    return 0;
}

// Both link controls are written back whole: a control that cannot be read
// ends the forcing with the read's status before anything is written, as
// the forced bits over a zero word would wipe the port's other settings.
u32 HSS_Kestrolm::ForceLinkMode(HSS_SETTING setting)
{
    u32 control = 0, second = 0;
    if (const u32 status = Read(kLinkControl, 31, 0, control))
        return status;
    if (const u32 status = Read(kLinkControl2, 31, 0, second))
        return status;
    if (setting.hssMode == HSS_MODE_KR) {
        adapter->ieeeSettings.LinkMode = _ZelMakeLinkMode(17, "KR 10gb Serial No Backplane AN");
        control = (control & 0xDFFFFCF3u) | 0x400u;
    } else if (setting.hssMode == HSS_MODE_KX) {
        adapter->ieeeSettings.LinkMode = _ZelMakeLinkMode(13, "KX 1gb");
        control = (control & 0xDFFFFAFFu) | 0x240u;
    } else {
        return 1;
    }
    control |= 1u << 30;
    Write(kLinkControl, 31, 0, control);
    second |= 1u << 22;
    Write(kLinkControl2, 31, 0, second);
    control |= 1u << 31;
    Write(kLinkControl, 31, 0, control);
    Write(kLinkControl2, 31, 0, second);
    return 0;
}

u32 HSS_Kestrolm::ResetAutoNegotiation()
{
    u32 control = 0;
    if (const u32 status = Read(kLinkControl, 31, 0, control))
        return status;
    return Write(kLinkControl, 31, 0, control | (1u << 28));
}

u32 HSS_Kestrolm::SetTXFFE(HSS_SETTING setting, HSS_SET_CHK set)
{
    std::unique_ptr<char[]> text(new (std::nothrow) char[kTextBuffer]);
    if (!text)
        return 1;
    vexasend("Writing ", PRI_SILENT);
    for (const HssCoefficientField &field : kCoefficients) {
        if (set & field.bit) {
            std::snprintf(text.get(), kTextBuffer, "%s:%d ", field.label, setting.*field.value);
            vexasend(text.get(), PRI_SILENT);
        }
    }
    vexasend("\r\n", PRI_SILENT);
    const bool refused = setting.cm1 == kNoCoefficient || setting.c0 == kNoCoefficient || setting.c1 == kNoCoefficient;
    for (const HssCoefficientField &field : kCoefficients) {
        if (!refused && (set & field.bit))
            Write(kTxFfeOverride, field.msb, field.lsb, setting.*field.value);
    }
    std::snprintf(text.get(), kTextBuffer, "Calculated Coef addr: %x \r\n", Base() + kTxFfeOverride);
    vexasend(text.get(), PRI_SILENT);
    return 0;
}

u32 HSS_Kestrolm::SetTXFFE(u32 cm1, u32 c0, u32 c1)
{
    HSS_SETTING setting;
    setting.cm1 = static_cast<u8>(cm1);
    setting.c0 = static_cast<u8>(c0);
    setting.c1 = static_cast<u8>(c1);
    setting.laneMask = 0x0F;
    SetTXFFE(setting, static_cast<HSS_SET_CHK>(kHssCoefficientBits));
    return 0;
}

u32 HSS_Kestrolm::GetTXFFE(_tdwLanes, _tdCoefs *coefs)
{
    // A control that cannot be read counts as override in force, whatever
    // the failed read left in the buffer.
    u32 overriding = 0;
    if (Read(kTxFfeControl, 31, 31, overriding))
        overriding = 1;
    struct Source {
        u32 offset;
        u32 cm1[2], c0[2], c1[2];
    };
    static constexpr Source kOverride = {kTxFfeOverride, {15, 10}, {21, 16}, {27, 22}};
    static constexpr Source kInUse = {kTxFfeInUse, {19, 14}, {31, 26}, {25, 20}};
    const Source &source = overriding ? kOverride : kInUse;
    u32 cm1 = 0, c0 = 0, c1 = 0;
    Read(source.offset, source.cm1[0], source.cm1[1], cm1);
    Read(source.offset, source.c0[0], source.c0[1], c0);
    const u32 status = Read(source.offset, source.c1[0], source.c1[1], c1);
    if (coefs) {
        coefs->pre = static_cast<s8>(cm1);
        coefs->main = static_cast<s8>(c0);
        coefs->post = static_cast<s8>(c1);
    }
    return status;
}

u32 HSS_Kestrolm::GetTXFFE(CFunctionInfo *record, u8)
{
    _tdCoefs coefs{};
    GetTXFFE(~0u, &coefs);
    if (record) {
        record->AddResult("Cm1", static_cast<u8>(coefs.pre));
        record->AddResult("C0", static_cast<u8>(coefs.main));
        record->AddResult("C1", static_cast<u8>(coefs.post));
    }
    return 0;
}

u32 HSS_Kestrolm::SetHSS(HSS_SETTING setting, HSS_SET_CHK set)
{
    GetLinkMode();
    _tdCoefs coefs{};
    GetTXFFE(~0u, &coefs);
    if (!(set & kHssActionBits)) {
        CFunctionInfo record;
        record.AddResult("PORT", static_cast<u8>(adapter->phyPort));
        record.AddResult("Mode", linkModeName);
        record.AddResult("Cm1", static_cast<u8>(coefs.pre));
        record.AddResult("C0", static_cast<u8>(coefs.main));
        record.AddResult("C1", static_cast<u8>(coefs.post));
        record.PrintResults(10);
        record.Cleardata();
    }
    if ((set & HSS_SET_MODE) && (!adapter->currentHss || setting.hssMode != adapter->currentHss->hssMode))
        ForceLinkMode(setting);
    if (set & kHssCoefficientBits)
        SetTXFFE(setting, set);
    if (set & HSS_SET_PATTERN)
        SetPattern(setting);
    return 0;
}

u32 HSS_Kestrolm::SetPattern(HSS_SETTING setting)
{
    return Traffic().ieeeSetupTest(&adapter->adapterNode, static_cast<u32>(setting.ieeeTest), &adapter->ieeeSettings);
}

u32 HSS_Kestrolm::GetFECStatus()
{
    u32 value = 0;
    const u32 status = Read(kFecStatus, 31, 0, value);
    fecActive = (value >> 8) & 1;
    return status;
}

u32 HSS_Kestrolm::GetVGA(u8, CFunctionInfo *record)
{
    const u32 gain = Field(kRxVga, 7, 0), calibration = Field(kRxVga, 16, 9);
    if (record) {
        record->AddResult("VGA-C1", gain);
        record->AddResult("VGA-Cal", calibration);
    }
    return 0;
}

namespace {

constexpr HSS_Kestrolm::Tap kFfeTaps[] = {{"RXFFE_C0", HSS_Kestrolm::kRxFfe, 5, 0},
                            {"RXFFE_C1", HSS_Kestrolm::kRxFfe, 12, 7},
                            {"RXFFE_C2", HSS_Kestrolm::kRxFfe, 20, 14}};
constexpr HSS_Kestrolm::Tap kDfeTaps[] = {{"RXDFE_C0", HSS_Kestrolm::kRxDfe1, 6, 0},
                            {"RXDFE_C1", HSS_Kestrolm::kRxDfe1, 14, 8},
                            {"RXDFE_C2", HSS_Kestrolm::kRxDfe1, 22, 16},
                            {"RXDFE_C3", HSS_Kestrolm::kRxDfe2, 5, 0},
                            {"RXDFE_C4", HSS_Kestrolm::kRxDfe2, 13, 8}};
constexpr u32 kTdfeRegisters[] = {HSS_Kestrolm::kRxTdfe1, HSS_Kestrolm::kRxTdfe2, HSS_Kestrolm::kRxTdfe3};

} // namespace

template <size_t N> u32 HSS_Kestrolm::AddTaps(const Tap (&taps)[N], CFunctionInfo *record)
{
    for (const Tap &tap : taps) {
        const s8 value = Signed(Field(tap.offset, tap.msb, tap.lsb), tap.msb - tap.lsb + 1);
        if (record)
            record->AddResult(tap.key, value);
    }
    return 0;
}

u32 HSS_Kestrolm::GetRXFFE(CFunctionInfo *record) { return AddTaps(kFfeTaps, record); }
u32 HSS_Kestrolm::GetRXDFE(CFunctionInfo *record) { return AddTaps(kDfeTaps, record); }

u32 HSS_Kestrolm::GetRXTDFE(CFunctionInfo *record)
{
    static constexpr u32 kTapLsb[] = {0, 6, 12};
    int index = 0;
    for (const u32 reg : kTdfeRegisters) {
        for (const u32 lsb : kTapLsb) {
            const s8 value = Signed(Field(reg, lsb + 4, lsb), 5);
            if (record)
                record->AddResult("RXTDFE_C" + std::to_string(index), value);
            index++;
        }
    }
    index = 1;
    for (const u32 reg : kTdfeRegisters) {
        const u8 delay = static_cast<u8>(Field(reg, 23, 18));
        if (record)
            record->AddResult("RXTDFE_DLY" + std::to_string(index++), delay);
    }
    return 0;
}

u32 HSS_Kestrolm::GetRXStatus(_td_RX_STATUS_SETTING, CFunctionInfo *)
{
    if (JSONWriter *writer = adapter->selectJsonObj("RX-STATUS"))
        writer->clear();
    return 0;
}

u32 HSS_Kestrolm::LinkGetStatus(std::string &out) { return HssTaggedStatus(adapter, HssStatusKind::Link, out); }
u32 HSS_Kestrolm::GetLaneSummary(std::string &out) { return HssTaggedStatus(adapter, HssStatusKind::Lane, out); }
u32 HSS_Kestrolm::ForceLinkUp(bool on) { return HssForwardLinkOp(adapter, HssLinkOp::ForceLinkUp, on); }
u32 HSS_Kestrolm::RestartAN() { return HssForwardLinkOp(adapter, HssLinkOp::RestartAN); }
u32 HSS_Kestrolm::LinkFECRequest(bool on) { return HssForwardLinkOp(adapter, HssLinkOp::FecRequest, on); }
u32 HSS_Kestrolm::LinkFECAbility(bool on) { return HssForwardLinkOp(adapter, HssLinkOp::FecAbility, on); }
u32 HSS_Kestrolm::ANClause37(bool on) { return HssForwardLinkOp(adapter, HssLinkOp::Clause37, on); }
u32 HSS_Kestrolm::SetCapability(std::string capability)
{
    return HssForwardLinkOp(adapter, HssLinkOp::SetCapability, false, capability);
}
u32 HSS_Kestrolm::ResetCapability(std::string capability)
{
    return HssForwardLinkOp(adapter, HssLinkOp::ResetCapability, false, capability);
}
