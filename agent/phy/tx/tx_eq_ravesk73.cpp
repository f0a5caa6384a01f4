// The Ravesk73 equaliser family: the mode table with its tap layouts and
// balance-leg fields, and the readers and writers built on it.
#include "tx_eq_ravesk73.h"

#include <map>
#include <utility>
#include <vector>

#include "adapter.h"
#include "json_writer.h"

namespace {

// Where a layout keeps the three 6-bit tap magnitudes, and what a write
// leaves as it was.
struct TapLayout {
    u8 cm1;
    u8 c1;
    u8 c0;
    u32 keep;
};
constexpr TapLayout kLayoutA = {14, 20, 26, 0x00003FFFu};
constexpr TapLayout kLayoutB = {11, 17, 23, 0xE00007FFu};
constexpr TapLayout kLayoutC = {0, 8, 16, 0xFFC0C0C0u};

constexpr u32 kTapMask = 0x3F;
constexpr u32 kEnableBit = 13;
constexpr u32 kOpticalRegister = 0x555C;

enum class Enabled { None, Own, DirectAttach };

struct Ravesk73Mode {
    const char *name;
    u32 tapRegister;
    const TapLayout *layout;
    Enabled enabled;
    u32 legControl;  // register, bits 5..0 or 8..3
    u8 legLsb;
    u32 legStatus;   // register and bit
    u8 legStatusBit;
    u32 (TxEqCtrl::*writer)(PHY_PARAM);
};

// Numbers 1 to 11 in order.
const Ravesk73Mode kModes[TxEqCtrlRavesk73::kModeCount] = {
    {"SFI-10G-DA", 0x5558, &kLayoutA, Enabled::DirectAttach, 0x51D8, 0, 0x51D8, 9, &TxEqCtrl::SetTxffeSFI10G},
    {"10G-OPTICAL-OBSERVED", 0x555C, &kLayoutA, Enabled::Own, 0x550C, 3, 0x5510, 6, &TxEqCtrl::SetTxffe10GOpticalObs},
    {"SFI-10G-SR", 0x50C4, &kLayoutC, Enabled::None, 0x51D0, 0, 0x51D0, 9, &TxEqCtrl::SetTxffeStored10GSR},
    {"SFI-10G-LR", 0x5044, &kLayoutC, Enabled::None, 0x51D4, 0, 0x51D4, 9, &TxEqCtrl::SetTxffeStored10GLR},
    {"10G-KR-PRESET", 0x5524, &kLayoutA, Enabled::None, 0x51DC, 0, 0x51DC, 9, &TxEqCtrl::SetTxffe10GKRPreset},
    {"10G-KR-INIT", 0x5520, &kLayoutB, Enabled::None, 0x51DC, 0, 0x51DC, 9, &TxEqCtrl::SetTxffe10GKRInit},
    {"10G-KR-OBSERVED", 0x5540, &kLayoutA, Enabled::None, 0x550C, 3, 0x5510, 6, &TxEqCtrl::SetTxffe10GKRObs},
    {"1G-KX-STORED", 0x50C0, &kLayoutC, Enabled::None, 0x51DC, 0, 0x51DC, 9, &TxEqCtrl::SetTxffeStored1GKX},
    {"1G-SX-STORED", 0x5048, &kLayoutC, Enabled::None, 0x51CC, 0, 0x51CC, 9, &TxEqCtrl::SetTxffeStored1GSX},
    {"1G-LX-STORED", 0x50C8, &kLayoutC, Enabled::None, 0x51CC, 0, 0x51CC, 9, &TxEqCtrl::SetTxffeStored1GLX},
    {"1G-OBSERVED", 0x5554, &kLayoutA, Enabled::None, 0x550C, 3, 0x5510, 6, &TxEqCtrl::SetTxffe1GObs},
};
const Ravesk73Mode &Mode(int number)
{
    return kModes[number - 1];
}

int ModeNumber(const std::string &name)
{
    for (int number = 1; number <= TxEqCtrlRavesk73::kModeCount; ++number)
        if (name == Mode(number).name)
            return number;
    return 0;
}

bool TapFits(s8 tap)
{
    return tap >= 0 && static_cast<u32>(tap) <= kTapMask;
}
bool TapsFit(const PHY_PARAM &param)
{
    return TapFits(param.cm1) && TapFits(param.c0) && TapFits(param.c1);
}

// Adds "CM1", "C0", "C1" of a tap register value in a layout.
void AddTaps(JSONWriter &out, u32 value, const TapLayout &layout)
{
    out.AddKeyValue("CM1", -static_cast<int>((value >> layout.cm1) & kTapMask));
    out.AddKeyValue("C0", static_cast<int>((value >> layout.c0) & kTapMask));
    out.AddKeyValue("C1", -static_cast<int>((value >> layout.c1) & kTapMask));
}

u32 PlaceTaps(u32 value, const TapLayout &layout, const PHY_PARAM &param)
{
    return (value & layout.keep) | static_cast<u32>(param.cm1) << layout.cm1 |
           static_cast<u32>(param.c1) << layout.c1 | static_cast<u32>(param.c0) << layout.c0;
}

bool Bit(u32 value, u32 bit)
{
    return (value >> bit) & 1;
}

// The 2.5G KX registers of the MLW equaliser.
constexpr u32 kKx2p5Register = 0x5518;
constexpr TapLayout kLayout2p5 = {10, 22, 16, 0xF00003FFu};
constexpr u32 kKx2p5EnableRegister = 0x05520;
constexpr u32 kKx2p5LegRegister = 0x51CC;
constexpr u32 kMlwLegLimit = 500;
constexpr u32 kRavesk73LegLimit = 100;
constexpr u32 kMaxTapSum = 63;

} // namespace

// A writer that puts the request's taps into one mode's register.
#define RAVESK73_MODE_WRITER(cls, name, number)                                                                        \
    u32 cls::name(PHY_PARAM param) { return WriteModeTaps(number, param); }

const char *TxEqCtrlRavesk73::ModeName(int number)
{
    return Mode(number).name;
}

TxEqCtrlRavesk73::TxEqCtrlRavesk73(CAdapter *adapter) : TxEqCtrl(adapter)
{
    Bind(adapter);
}

void TxEqCtrlRavesk73::Bind(CAdapter *adapter)
{
    adapter_ = adapter;
    port_ = adapter->phyPort;
    statusTag_ = kTxStatusTag;
}

void TxEqCtrlRavesk73::AddStatusWriter()
{
    adapter_->addJsonObj(new JSONWriter(statusTag_));
}

u32 TxEqCtrlRavesk73::Read(u32 reg, u32 &value)
{
    return adapter_->ReadTeskByPort(port_, reg, 31, 0, &value);
}

u32 TxEqCtrlRavesk73::Write(u32 reg, u32 value)
{
    return adapter_->WriteTeskByPort(port_, reg, 31, 0, value);
}

u32 TxEqCtrlRavesk73::AddModes(JSONWriter &out, std::initializer_list<int> numbers)
{
    for (const int number : numbers) {
        const Ravesk73Mode &mode = Mode(number);
        JSONWriter taps;
        u32 value = 0;
        if (const u32 status = Read(mode.tapRegister, value))
            return status;
        AddTaps(taps, value, *mode.layout);
        if (mode.enabled == Enabled::Own) {
            taps.AddKeyValue("ENABLED", Bit(value, kEnableBit));
        } else if (mode.enabled == Enabled::DirectAttach) {
            u32 optical = 0;
            if (const u32 status = Read(kOpticalRegister, optical))
                return status;
            taps.AddKeyValue("ENABLED", Bit(value, kEnableBit) && !Bit(optical, kEnableBit));
        }
        u32 control = 0;
        if (const u32 status = Read(mode.legControl, control))
            return status;
        taps.AddKeyValue("BAL-LEG-CONTROL", static_cast<int>((control >> mode.legLsb) & kTapMask));
        u32 legStatus = control;
        if (mode.legStatus != mode.legControl)
            if (const u32 status = Read(mode.legStatus, legStatus))
                return status;
        taps.AddKeyValue("BAL-LEG-STATUS", Bit(legStatus, mode.legStatusBit));
        out.AddKeyValue(mode.name, taps);
    }
    return 0;
}

u32 TxEqCtrlRavesk73::get10GSFPCoeffs(JSONWriter &out)
{
    return AddModes(out, {1, 2, 3, 4});
}

u32 TxEqCtrlRavesk73::get10GANCoeffs(JSONWriter &out)
{
    return AddModes(out, {7, 5, 6});
}

u32 TxEqCtrlRavesk73::get1GCoeffs(JSONWriter &out)
{
    return AddModes(out, {11, 8, 9, 10});
}

u32 TxEqCtrlRavesk73::Publish(const JSONWriter &modes)
{
    return FillPhyResult(adapter_, statusTag_, [&](JSONWriter &status) { status.AddKeyValue("TX-COEFFS", modes); });
}

u32 TxEqCtrlRavesk73::getTxCoefs(std::string)
{
    JSONWriter modes;
    for (auto group : {&TxEqCtrl::get10GSFPCoeffs, &TxEqCtrl::get10GANCoeffs, &TxEqCtrl::get1GCoeffs})
        if (const u32 status = (this->*group)(modes))
            return status;
    return Publish(modes);
}

u32 TxEqCtrlRavesk73::CheckForce(const PHY_PARAM &param, u32 legLimit)
{
    const int sum = param.cm1 + param.c0 + param.c1;
    if (sum > static_cast<int>(kMaxTapSum) || static_cast<u32>(param.balanceLegCode) > legLimit)
        return 1;
    // A negative tap passes the sum check but does not fit its field.
    return TapsFit(param) ? 0 : 1;
}

u32 TxEqCtrlRavesk73::ForceMode(const PHY_PARAM &param, u32 legLimit)
{
    const int number = ModeNumber(param.modeText);
    if (number == 0 || CheckForce(param, legLimit))
        return 1;
    if (const u32 status = ForceBalanceLeg(param))
        return status;
    return (this->*Mode(number).writer)(param);
}

// A failed balance-leg write is answered and the taps stay as they were.
u32 TxEqCtrlRavesk73::ForceBalanceLeg(const PHY_PARAM &param)
{
    const u32 status = SetTxffeBalanceLeg(param);
    return status == ZEL_NOT_IMPLEMENTED ? 0 : status;
}

u32 TxEqCtrlRavesk73::setTxCoefs(PHY_PARAM param)
{
    return ForceMode(param, kRavesk73LegLimit);
}

u32 TxEqCtrlRavesk73::WriteModeTaps(int number, const PHY_PARAM &param)
{
    if (!TapsFit(param))
        return 1;
    const Ravesk73Mode &mode = Mode(number);
    u32 value = 0;
    if (const u32 status = Read(mode.tapRegister, value))
        return status;
    return Write(mode.tapRegister, PlaceTaps(value, *mode.layout, param));
}

RAVESK73_MODE_WRITER(TxEqCtrlRavesk73, SetTxffeSFI10G, 1)
RAVESK73_MODE_WRITER(TxEqCtrlRavesk73, SetTxffe10GOpticalObs, 2)
RAVESK73_MODE_WRITER(TxEqCtrlRavesk73, SetTxffe10GKRPreset, 5)
RAVESK73_MODE_WRITER(TxEqCtrlRavesk73, SetTxffe10GKRInit, 6)
RAVESK73_MODE_WRITER(TxEqCtrlRavesk73, SetTxffe10GKRObs, 7)
RAVESK73_MODE_WRITER(TxEqCtrlRavesk73, SetTxffe1GObs, 11)

// ---- Ravesk73Int ----

TxEqCtrlRavesk73Int::TxEqCtrlRavesk73Int(CAdapter *adapter) : TxEqCtrlRavesk73(adapter)
{
    AddStatusWriter();
}

u32 TxEqCtrlRavesk73Int::GetTxCalibrationData()
{
    constexpr u32 kCalibrationRegister = 0x0552C;
    struct Field {
        const char *key;
        u32 msb, lsb;
    };
    static const Field kFields[] = {
        {"DCC-THERMAL-CODE", 19, 15}, {"DCC-BINARY-CODE", 24, 20}, {"ICOMP-CODE", 31, 26}};
    JSONWriter *status = PhyResultObject(adapter_, statusTag_);
    if (!status)
        return ZEL_NOT_IMPLEMENTED;
    for (const Field &field : kFields) {
        u32 value = 0;
        if (const u32 failed = adapter_->ReadTeskByPort(port_, kCalibrationRegister, field.msb, field.lsb, &value))
            return failed;
        status->AddKeyValue(field.key, static_cast<double>(value));
    }
    return 0;
}

RAVESK73_MODE_WRITER(TxEqCtrlRavesk73Int, SetTxffeStored1GKX, 8)
RAVESK73_MODE_WRITER(TxEqCtrlRavesk73Int, SetTxffeStored1GSX, 9)
RAVESK73_MODE_WRITER(TxEqCtrlRavesk73Int, SetTxffeStored1GLX, 10)
RAVESK73_MODE_WRITER(TxEqCtrlRavesk73Int, SetTxffeStored10GSR, 3)
RAVESK73_MODE_WRITER(TxEqCtrlRavesk73Int, SetTxffeStored10GLR, 4)

u32 TxEqCtrlRavesk73Int::SetTxffeBalanceLeg(PHY_PARAM param)
{
    const int number = ModeNumber(param.modeText);
    if (number == 0)
        return 1;
    // The control field has six bits: a larger code would be cut short or
    // spill into the neighbouring fields, so it is refused before any write.
    if (static_cast<u32>(param.balanceLegCode) > kTapMask)
        return 1;
    const Ravesk73Mode &mode = Mode(number);
    if (const u32 status = adapter_->WriteTeskByPort(port_, mode.legControl, mode.legLsb + 5u, mode.legLsb,
                                                     static_cast<u32>(param.balanceLegCode)))
        return status;
    return adapter_->WriteTeskByPort(port_, mode.legStatus, mode.legStatusBit, mode.legStatusBit,
                                     param.balanceLegEnable ? 1u : 0u);
}

// ---- Ravesk ----

namespace {
constexpr u32 kIxfiDevice = 0x15B0;
constexpr u32 kIxfiFunction = 1;
constexpr int kKrPreset = 5;
constexpr int kKrInit = 6;
constexpr int kKrObserved = 7;
} // namespace

TxEqCtrlRavesk::TxEqCtrlRavesk(CAdapter *adapter) : TxEqCtrlRavesk73(adapter)
{
    AddStatusWriter();
}

bool TxEqCtrlRavesk::IsIxfiAdapter() const
{
    return adapter_->deviceId == kIxfiDevice && adapter_->functionNumber == kIxfiFunction;
}

u32 TxEqCtrlRavesk::getTxCoefs(std::string)
{
    JSONWriter modes;
    JSONWriter taps;
    taps.AddKeyValue("CM1", -static_cast<int>(adapter_->initialTxffe[0]));
    taps.AddKeyValue("C0", static_cast<int>(adapter_->initialTxffe[1]));
    taps.AddKeyValue("C1", -static_cast<int>(adapter_->initialTxffe[2]));
    modes.AddKeyValue("INITIAL", taps);
    struct Shown {
        int number;
        const char *key;
    };
    const bool ixfi = IsIxfiAdapter();
    std::vector<Shown> shown = {{kKrInit, ixfi ? "IXFI" : "KR-INIT"}};
    if (!ixfi)
        shown.push_back({kKrPreset, "KR-PRESET"});
    shown.push_back({kKrObserved, "OBSERVED"});
    for (const Shown &entry : shown) {
        const Ravesk73Mode &mode = Mode(entry.number);
        u32 value = 0;
        if (const u32 status = Read(mode.tapRegister, value))
            return status;
        taps.clear();
        AddTaps(taps, value, *mode.layout);
        modes.AddKeyValue(entry.key, taps);
    }
    return Publish(modes);
}

u32 TxEqCtrlRavesk::setTxCoefs(PHY_PARAM param)
{
    static const std::map<std::string, int> kNames = {{"KR-PRESET", 1}, {"KR-INIT", 2}, {"IXFI", 3}};
    const auto found = kNames.find(param.modeText);
    if (found == kNames.end() || param.cm1 + param.c0 + param.c1 > static_cast<int>(kMaxTapSum) || !TapsFit(param))
        return 1;
    return found->second == 1 ? SetTxffe10GKRPreset(param) : SetTxffe10GKRInit(param);
}

u32 TxEqCtrlRavesk::SetTxffe10GKRPreset(PHY_PARAM param)
{
    if (IsIxfiAdapter())
        return ZEL_NOT_IMPLEMENTED;
    return WriteModeTaps(kKrPreset, param);
}

u32 TxEqCtrlRavesk::SetTxffe10GKRInit(PHY_PARAM param)
{
    return WriteModeTaps(kKrInit, param);
}

// ---- Ravesk73MLW ----

TxEqCtrlRavesk73MLW::TxEqCtrlRavesk73MLW(CAdapter *adapter) : TxEqCtrlRavesk73(adapter) {}

u32 TxEqCtrlRavesk73MLW::get2p5GCoeffs(JSONWriter &out)
{
    u32 taps = 0, enable = 0, leg = 0;
    for (auto [reg, value] : {std::pair{kKx2p5Register, &taps}, std::pair{kKx2p5EnableRegister, &enable},
                              std::pair{kKx2p5LegRegister, &leg}})
        if (const u32 status = Read(reg, *value))
            return status;
    JSONWriter mode;
    AddTaps(mode, taps, kLayout2p5);
    mode.AddKeyValue("ENABLED", Bit(enable, 31));
    mode.AddKeyValue("BAL-LEG-CONTROL", static_cast<int>(leg & kTapMask));
    mode.AddKeyValue("BAL-LEG-STATUS", Bit(leg, 9));
    out.AddKeyValue("2.5G-KX", mode);
    return 0;
}

u32 TxEqCtrlRavesk73MLW::getTxCoefs(std::string)
{
    JSONWriter modes;
    for (auto group : {&TxEqCtrl::get10GSFPCoeffs, &TxEqCtrl::get10GANCoeffs, &TxEqCtrl::get1GCoeffs,
                       &TxEqCtrl::get2p5GCoeffs})
        if (const u32 status = (this->*group)(modes))
            return status;
    return Publish(modes);
}

u32 TxEqCtrlRavesk73MLW::setTxCoefs(PHY_PARAM param)
{
    if (param.modeText != "2.5G-KX")
        return ForceMode(param, kMlwLegLimit);
    if (CheckForce(param, kMlwLegLimit))
        return 1;
    // The balance-leg table has no 2.5G mode: its answer says nothing here.
    SetTxffeBalanceLeg(param);
    return SetTxffe2p5GKX(param);
}

u32 TxEqCtrlRavesk73MLW::SetTxffe2p5GKX(PHY_PARAM param)
{
    if (!TapsFit(param))
        return 1;
    u32 value = 0;
    if (const u32 status = Read(kKx2p5Register, value))
        return status;
    return Write(kKx2p5Register, PlaceTaps(value, kLayout2p5, param));
}

TxEqCtrlRavesk73MLWInt::TxEqCtrlRavesk73MLWInt(CAdapter *adapter) : TxEqCtrlRavesk73(adapter)
{
    AddStatusWriter();
}
