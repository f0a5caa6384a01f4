// RxStatusPhyRavesk73 and its variants: the training log, the line-side
// sequence and the Ravesk equaliser read-outs from the port's TESK
// registers.
#include "rx_status_phy_ravesk73.h"

#include <cstdio>
#include <utility>

#include "adapter.h"
#include "lane_text.h"
#include "json_writer.h"
#include "phy.h"
#include "rx_link_ctrl.h"

namespace {

constexpr u32 kLink = 0x4200, kLogControl = 0x4B68;
constexpr u32 kLinkUp = 1u << 27, kLogEnable = 1u << 18;
constexpr u32 kNoLink = 0xC86A2008;

enum Group { kToRemote, kRemoteStatus, kToLocal, kLocalStatus };

struct LogField {
    u32 reg;
    unsigned low;
    const char *key;
    Group group;
};
// The remote-request register of coefficient +1 follows the other groups'
// pattern (-1, 0, +1 four apart): 0x4B24.
const LogField kLog[] = {
    {0x4B20, 0, "INC_REQ_TO_RMT_0", kToRemote},       {0x4B20, 8, "DEC_REQ_TO_RMT_0", kToRemote},
    {0x4B38, 0, "UPD_STAT_RMT_0", kRemoteStatus},     {0x4B38, 8, "MAX_STAT_RMT_0", kRemoteStatus},
    {0x4B38, 16, "MIN_STAT_RMT_0", kRemoteStatus},    {0x4B24, 0, "INC_REQ_TO_RMT_1", kToRemote},
    {0x4B24, 8, "DEC_REQ_TO_RMT_1", kToRemote},       {0x4B3C, 0, "UPD_STAT_RMT_1", kRemoteStatus},
    {0x4B3C, 8, "MAX_STAT_RMT_1", kRemoteStatus},     {0x4B3C, 16, "MIN_STAT_RMT_1", kRemoteStatus},
    {0x4B1C, 0, "INC_REQ_TO_RMT_M1", kToRemote},      {0x4B1C, 8, "DEC_REQ_TO_RMT_M1", kToRemote},
    {0x4B34, 0, "UPD_STAT_RMT_M1", kRemoteStatus},    {0x4B34, 8, "MAX_STAT_RMT_M1", kRemoteStatus},
    {0x4B34, 16, "MIN_STAT_RMT_M1", kRemoteStatus},   {0x4B2C, 0, "INC_REQ_TO_LOCAL_0", kToLocal},
    {0x4B2C, 8, "DEC_REQ_TO_LOCAL_0", kToLocal},      {0x4B2C, 16, "INIT_REQ_TO_LOCAL", kToLocal},
    {0x4B2C, 24, "PRESET_REQ_TO_LOCAL", kToLocal},    {0x4B44, 0, "UPD_STAT_LCL_0", kLocalStatus},
    {0x4B44, 8, "MAX_STAT_LCL_0", kLocalStatus},      {0x4B44, 16, "MIN_STAT_LCL_0", kLocalStatus},
    {0x4B30, 0, "INC_REQ_TO_LOCAL_1", kToLocal},      {0x4B30, 8, "DEC_REQ_TO_LOCAL_1", kToLocal},
    {0x4B48, 0, "UPD_STAT_LCL_1", kLocalStatus},      {0x4B48, 8, "MAX_STAT_LCL_1", kLocalStatus},
    {0x4B48, 16, "MIN_STAT_LCL_1", kLocalStatus},     {0x4B28, 0, "INC_REQ_TO_LOCAL_M1", kToLocal},
    {0x4B28, 8, "DEC_REQ_TO_LOCAL_M1", kToLocal},     {0x4B40, 0, "UPD_STAT_LCL_M1", kLocalStatus},
    {0x4B40, 8, "MAX_STAT_LCL_M1", kLocalStatus},     {0x4B40, 16, "MIN_STAT_LCL_M1", kLocalStatus},
};

// An equaliser field: register, bits, key, width of a signed value (0 unsigned).
struct EqField {
    u32 reg;
    unsigned msb, lsb;
    const char *key;
    unsigned signedWidth;
};
const EqField kFfe[] = {{0x44C8, 5, 0, "FFE-C0", 6}, {0x44C8, 12, 7, "FFE-C1", 6}, {0x44C8, 20, 14, "FFE-C2", 7}};
const EqField kDfe[] = {{0x44CC, 6, 0, "DFE-C0", 7},
                        {0x44CC, 14, 8, "DFE-C1", 7},
                        {0x44CC, 22, 16, "DFE-C2", 7},
                        {0x44D0, 5, 0, "DFE-C3", 6},
                        {0x44D0, 13, 8, "DFE-C4", 6}};
const EqField kVga[] = {{0x44B0, 7, 0, "VGA-C1", 0}, {0x44B0, 16, 9, "VGA-CALIB-COEFF", 0},
                        {0x4510, 8, 0, "VGA-OFFSET-COEFF", 0}};
// The TDFE taps (the third of each register five-bit two's complement as
// the others), then the delays; index into the three registers.
constexpr u32 kTdfe[] = {0x44B8, 0x44BC, 0x44C0};
struct TdfeField {
    unsigned reg, msb, lsb;
    const char *key;
    unsigned signedWidth;
};
const TdfeField kTdfeFields[] = {
    {0, 4, 0, "TDFE-C0", 5},       {0, 10, 6, "TDFE-C1", 5},      {0, 16, 12, "TDFE-C2", 5},
    {1, 4, 0, "TDFE-C3", 5},       {1, 10, 6, "TDFE-C4", 5},      {1, 16, 12, "TDFE-C5", 5},
    {2, 4, 0, "TDFE-C6", 5},       {2, 10, 6, "TDFE-C7", 5},      {2, 16, 12, "TDFE-C8", 5},
    {0, 23, 18, "TDFE-DLY-C1", 0}, {1, 23, 18, "TDFE-DLY-C2", 0}, {2, 23, 18, "TDFE-DLY-C3", 0},
};

s8 SignExt(u32 value, unsigned width)
{
    const u32 sign = 1u << (width - 1);
    return (s8)(s32)((value ^ sign) - sign);
}

u32 Bits(u32 value, unsigned msb, unsigned lsb) { return value >> lsb & ((1u << (msb - lsb + 1)) - 1); }

void Put(JSONWriter *out, const char *key, u32 value, unsigned signedWidth)
{
    if (!out)
        return;
    if (signedWidth)
        out->AddKeyValue(key, SignExt(value, signedWidth));
    else
        out->AddKeyValue(key, value);
}

} // namespace

RxStatusPhyRavesk73::RxStatusPhyRavesk73(CAdapter *adapter) : RxStatusPhy(adapter) { Attach(adapter); }

void RxStatusPhyRavesk73::Attach(CAdapter *adapter)
{
    adapter_ = adapter;
    port_ = adapter->phyPort;
    Register();
}

void RxStatusPhyRavesk73::Register()
{
    for (const char *tag : {"TRAINING-COEFF-LOG", "RX-STATUS"}) {
        tag_ = tag;
        adapter_->addJsonObj(new JSONWriter(tag_));
    }
}

RxStatusPhyRavesk::RxStatusPhyRavesk(CAdapter *adapter) : RxStatusPhyRavesk73(adapter) { Attach(adapter); }

RxStatusPhyRavesk73MLW::RxStatusPhyRavesk73MLW(CAdapter *adapter) : RxStatusPhyRavesk73(adapter) { Attach(adapter); }

u32 RxStatusPhyRavesk73::CheckLane(const std::string &lane) { return CheckLaneText(adapter_, lane); }

u32 RxStatusPhyRavesk73::Read(u32 reg, u32 msb, u32 lsb, u32 &value)
{
    value = 0;
    return adapter_->ReadTeskByPort(port_, reg, msb, lsb, &value);
}

u32 RxStatusPhyRavesk73::GetTrainingCoeffLogs(std::string lane)
{
    if (CheckLane(lane))
        return 1;
    JSONWriter *out = adapter_->selectJsonObj(std::string("TRAINING-COEFF-LOG"));
    if (out)
        out->clear();
    u32 value = 0;
    if (u32 status = Read(kLogControl, 31, 0, value))
        return status;
    if (u32 status = adapter_->WriteTeskByPort(port_, kLogControl, 31, 0, value | kLogEnable))
        return status;
    if (u32 status = Read(kLink, 31, 0, value))
        return status;
    if (!(value & kLinkUp))
        return kNoLink;
    JSONWriter groups[4] = {JSONWriter("REQUEST-TO-REMOTE"), JSONWriter("REMOTE-STATUS"),
                            JSONWriter("REQUEST-TO-LOCAL"), JSONWriter("LOCAL-STATUS")};
    for (const LogField &field : kLog) {
        if (u32 status = Read(field.reg, 31, 0, value))
            return status;
        groups[field.group].AddKeyValue(field.key, Bits(value, field.low + 7, field.low));
    }
    if (out) {
        out->AddKeyValue("REQUEST-TO-LOCAL", groups[kToLocal]);
        out->AddKeyValue("REQUEST-TO-REMOTE", groups[kToRemote]);
        out->AddKeyValue("LOCAL-STATUS", groups[kLocalStatus]);
        out->AddKeyValue("REMOTE-STATUS", groups[kRemoteStatus]);
    }
    return 0;
}

u32 RxStatusPhyRavesk73::RxGetStatusLineSide(std::string lane)
{
    if (CheckLane(lane))
        return 1;
    Phy *current = adapter_->getCurrentPhy();
    if (RxLinkCtrl *link = current ? current->getRxLinkCtrlObj() : nullptr) {
        link->GetRxSignalDetect(lane);
        link->GetRxPolarity(lane);
        link->GetPhyLoopback();
    }
    using Step = u32 (RxStatusPhy::*)();
    const Step steps[] = {&RxStatusPhy::GetVGA,
                          &RxStatusPhy::GetVGAGainOffset,
                          &RxStatusPhy::GetRXFFE,
                          &RxStatusPhy::GetRXDFE,
                          &RxStatusPhy::GetRXTDFE,
                          &RxStatusPhy::GetDataSlicerCoef,
                          &RxStatusPhy::GetDataSlicerSign,
                          &RxStatusPhy::GetMonitorSlicerCoef,
                          &RxStatusPhy::GetMonitorSlicerSign,
                          &RxStatusPhy::GetERRPSlicerSign,
                          &RxStatusPhy::GetERRPSlicerCoef,
                          &RxStatusPhy::GetERRNSlicerCoef,
                          &RxStatusPhy::GetERRNSlicerSign,
                          &RxStatusPhy::GetSlicerTargetCalibration,
                          &RxStatusPhy::GetCurrentSlicerTarget,
                          &RxStatusPhy::GetFFEOffsetAmplitude,
                          &RxStatusPhy::GetFFEOffsetReplica,
                          &RxStatusPhy::GetPLLLockStatus};
    for (Step step : steps) {
        Phy *phy = adapter_->getCurrentPhy();
        if (RxStatusPhy *status = phy ? phy->getRxStatusPhyObj() : nullptr)
            (status->*step)();
    }
    return 0;
}

namespace {

// Reads every field (one read each), then writes the keys in order.
template <size_t N>
u32 ReadAllThenPut(CAdapter *adapter, u32 port, const EqField (&fields)[N])
{
    u32 values[N] = {};
    for (size_t i = 0; i < N; ++i) {
        if (u32 status = adapter->ReadTeskByPort(port, fields[i].reg, fields[i].msb, fields[i].lsb, &values[i]))
            return status;
    }
    JSONWriter *out = adapter->selectJsonObj(std::string("RX-STATUS"));
    for (size_t i = 0; i < N; ++i)
        Put(out, fields[i].key, values[i], fields[i].signedWidth);
    return 0;
}

} // namespace

u32 RxStatusPhyRavesk73::ReadFfe() { return ReadAllThenPut(adapter_, port_, kFfe); }
u32 RxStatusPhyRavesk73::ReadDfe() { return ReadAllThenPut(adapter_, port_, kDfe); }

u32 RxStatusPhyRavesk73::ReadVga()
{
    JSONWriter *out = adapter_->selectJsonObj(std::string("RX-STATUS"));
    for (const EqField &field : kVga) {
        u32 value = 0;
        if (u32 status = Read(field.reg, field.msb, field.lsb, value))
            return status;
        Put(out, field.key, value, 0);
    }
    return 0;
}

u32 RxStatusPhyRavesk73::ReadTdfe()
{
    u32 words[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        if (u32 status = Read(kTdfe[i], 31, 0, words[i]))
            return status;
    }
    JSONWriter *out = adapter_->selectJsonObj(std::string("RX-STATUS"));
    for (const TdfeField &field : kTdfeFields)
        Put(out, field.key, Bits(words[field.reg], field.msb, field.lsb), field.signedWidth);
    return 0;
}

// ---- internal variants ----

namespace {

// A 10-bit sign-and-magnitude field as text; a set sign keeps its minus
// even with a zero magnitude.
std::string SignMagnitude(u32 value) { return (value >> 9 & 1 ? "-" : "") + std::to_string(value & 0x1FF); }

std::string Hex(u32 value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// A field of a slicer group, read in the group's order, written in its own.
struct SlicerField {
    u32 reg;
    unsigned msb, lsb;
    const char *key;
};
const SlicerField kTargets[] = {{0x4534, 9, 0, "DATA-SLICER-TARGET"},
                                {0x4534, 20, 11, "MONITOR-SLICER-TARGET"},
                                {0x4538, 9, 0, "ERRP-SLICER-TARGET"},
                                {0x4538, 20, 11, "ERRN-SLICER-TARGET"}};
// Read order data, ERRP, ERRN, monitor; written data, monitor, ERRP, ERRN.
const SlicerField kCalibrations[] = {{0x4418, 9, 0, "DATA-SLICER-CALIB"},
                                     {0x4418, 19, 10, "ERRP-SLICER-CALIB"},
                                     {0x4418, 29, 20, "ERRN-SLICER-CALIB"},
                                     {0x441C, 9, 0, "MONITOR-SLICER-CALIB"}};
constexpr size_t kCalibrationWriteOrder[] = {0, 3, 1, 2};

enum class Form { kHex, kUnsigned };
struct SingleField {
    u32 reg;
    unsigned msb, lsb;
    const char *key;
    Form form;
};
const SingleField kDataCoef{0x4548, 8, 0, "DATA-SLICER-COEFF", Form::kHex};
const SingleField kDataSign{0x4548, 9, 9, "DATA-SLICER-SIGN", Form::kUnsigned};
const SingleField kErrpCoef{0x4548, 18, 10, "ERRP-SLICER-COEFF", Form::kHex};
const SingleField kErrpSign{0x4548, 19, 19, "ERRP-SLICER-SIGN", Form::kUnsigned};
const SingleField kErrnCoef{0x454C, 8, 0, "ERRN-SLICER-COEFF", Form::kHex};
const SingleField kErrnSign{0x454C, 9, 9, "ERRN-SLICER-SIGN", Form::kUnsigned};
const SingleField kMonitorCoef{0x454C, 18, 10, "MONITOR-SLICER-COEFF", Form::kHex};
const SingleField kMonitorSign{0x454C, 19, 19, "MONITOR-SLICER-SIGN", Form::kUnsigned};
const SingleField kFfeAmplitude{0x4A94, 5, 0, "FFE-OFFSET-AMPLITUDE", Form::kUnsigned};
const SingleField kFfeReplica{0x4A94, 11, 6, "FFE-OFFSET-REPLICA", Form::kUnsigned};
const SingleField kVgaGain{0x4A94, 17, 12, "VGA-GAIN-OFFSET", Form::kUnsigned};

u32 ReadSingle(CAdapter *adapter, u32 port, const SingleField &field)
{
    u32 value = 0;
    if (u32 status = adapter->ReadTeskByPort(port, field.reg, field.msb, field.lsb, &value))
        return status;
    if (JSONWriter *out = adapter->selectJsonObj(std::string("RX-STATUS"))) {
        if (field.form == Form::kHex)
            out->AddKeyValue(field.key, Hex(value));
        else
            out->AddKeyValue(field.key, value);
    }
    return 0;
}

// All four fields read in table order, then written in the given order.
u32 ReadSlicers(CAdapter *adapter, u32 port, const SlicerField (&fields)[4], const size_t (&order)[4])
{
    u32 values[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        if (u32 status = adapter->ReadTeskByPort(port, fields[i].reg, fields[i].msb, fields[i].lsb, &values[i]))
            return status;
    }
    if (JSONWriter *out = adapter->selectJsonObj(std::string("RX-STATUS"))) {
        for (size_t i : order)
            out->AddKeyValue(fields[i].key, SignMagnitude(values[i]));
    }
    return 0;
}

// Locked unless bit 17 or 18 is set or bits 0 and 2 both are.
bool PllLocked(u32 value) { return !(value >> 17 & 1) && !(value >> 18 & 1) && (value & 5) != 5; }

} // namespace

RxStatusPhyRavesk73Int::RxStatusPhyRavesk73Int(CAdapter *adapter) : RxStatusPhyRavesk73(adapter) { Attach(adapter); }

RxStatusPhyRaveskInt::RxStatusPhyRaveskInt(CAdapter *adapter) : RxStatusPhyRavesk73Int(adapter) { Attach(adapter); }

RxStatusPhyRavesk73MLWInt::RxStatusPhyRavesk73MLWInt(CAdapter *adapter)
    : RxStatusPhyRavesk73Int(adapter), RxStatusPhyRavesk73MLW(adapter)
{
    Attach(adapter);
}

u32 RxStatusPhyRavesk73Int::GetCurrentSlicerTarget()
{
    static constexpr size_t order[] = {0, 1, 2, 3};
    return ReadSlicers(adapter_, port_, kTargets, order);
}

u32 RxStatusPhyRavesk73Int::GetSlicerTargetCalibration()
{
    return ReadSlicers(adapter_, port_, kCalibrations, kCalibrationWriteOrder);
}

u32 RxStatusPhyRavesk73Int::GetDataSlicerCoef() { return ReadSingle(adapter_, port_, kDataCoef); }
u32 RxStatusPhyRavesk73Int::GetDataSlicerSign() { return ReadSingle(adapter_, port_, kDataSign); }
u32 RxStatusPhyRavesk73Int::GetMonitorSlicerCoef() { return ReadSingle(adapter_, port_, kMonitorCoef); }
u32 RxStatusPhyRavesk73Int::GetMonitorSlicerSign() { return ReadSingle(adapter_, port_, kMonitorSign); }
u32 RxStatusPhyRavesk73Int::GetERRPSlicerSign() { return ReadSingle(adapter_, port_, kErrpSign); }
u32 RxStatusPhyRavesk73Int::GetERRPSlicerCoef() { return ReadSingle(adapter_, port_, kErrpCoef); }
u32 RxStatusPhyRavesk73Int::GetERRNSlicerCoef() { return ReadSingle(adapter_, port_, kErrnCoef); }
u32 RxStatusPhyRavesk73Int::GetERRNSlicerSign() { return ReadSingle(adapter_, port_, kErrnSign); }
u32 RxStatusPhyRavesk73Int::GetFFEOffsetAmplitude() { return ReadSingle(adapter_, port_, kFfeAmplitude); }
u32 RxStatusPhyRavesk73Int::GetFFEOffsetReplica() { return ReadSingle(adapter_, port_, kFfeReplica); }
u32 RxStatusPhyRavesk73Int::GetVGAGainOffset() { return ReadSingle(adapter_, port_, kVgaGain); }

u32 RxStatusPhyRavesk73Int::GetPLLLockStatus()
{
    JSONWriter *out = adapter_->selectJsonObj(std::string("RX-STATUS"));
    for (auto [reg, key] : {std::pair<u32, const char *>{0x074C, "KR-PLL-LOCK"}, {0x084C, "KX-PLL-LOCK"}}) {
        u32 value = 0;
        if (u32 status = adapter_->ReadTeskByPort(0, reg, 31, 0, &value))
            return status;
        if (out)
            out->AddKeyValue(key, PllLocked(value));
    }
    return 0;
}

u32 RxStatusPhyRaveskInt::GetVGA()
{
    u32 value = 0;
    if (u32 status = Read(0x44B0, 31, 0, value))
        return status;
    if (JSONWriter *out = adapter_->selectJsonObj(std::string("RX-STATUS"))) {
        out->AddKeyValue("VGA-C1", Bits(value, 7, 0));
        out->AddKeyValue("VGA-CAL", Bits(value, 16, 9));
    }
    return 0;
}
