// Adapter_Oskaland's SerDes lane commands (TX and RX): transmit FFE and
// polarity read-outs, receive equaliser, clock, frame and signal state, line
// rate with a test pattern, transmitter enable, forced FFE taps, polarity,
// error injection and counters, and the receive eye; and the adapter's
// temperature and voltage. All of them go through the current PHY's SerDes
// control and status component.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "adapter_oskaland.h"
#include "json_writer.h"
#include "number_word.h"
#include "okl_config.h"
#include "orvu.h"
#include "oskaland_words.h"
#include "phy_ctrl_status.h"
#include "zel_os.h"

namespace {

using Key = OskalandWords::Key;

// Pattern operations: 5 for a transmit pattern, 6 for a receive one.
constexpr u32 kTxPatternMode = 5, kRxPatternMode = 6;
constexpr u32 kPatternSettleMs = 500;

const char *const kPatterns[] = {"PRBS7",  "PRBS9",  "PRBS11",  "PRBS15",  "PRBS23", "PRBS31",
                                 "PRBS13", "PRBS13Q", "SQUARE8", "SQUARE1", "ONES"};

struct Speed {
    const char *name;
    u32 code;
};
const Speed kSpeeds[] = {{"1G", 1}, {"10G", 2}, {"25G", 4}, {"26G", 5}, {"50G-PAM4", 8}};

struct RxEqReadOut {
    u16 selector;
    const char *key;
};
const RxEqReadOut kRxEqReadOuts[] = {{0x2000, "CTLE-HIGH-FREQ"}, {0x2100, "CTLE-LOW-FREQ"},
                                     {0x2200, "CTLE-DC"},        {0x2300, "CTLE-BANDWIDTH"},
                                     {0x3000, "DFE-GAIN-TAP-STRENGTH"}, {0x3100, "DFE-GAIN-TAP2-STRENGTH"}};

const char *const kTapKeys[] = {"CM1", "C0", "C1", "CM2"};

// A transmit FFE tap: optional "-" (when signed), decimal digits, a signed
// 16-bit number inside the range, even when asked.
struct TapRange {
    const char *prefix;
    bool isSigned;
    int low, high;
    bool even;
};
const TapRange kTapRanges[] = {
    {"CM1:", true, -10, 10, true}, {"C0:", false, 0, 26, false}, {"C1:", true, -18, 18, true}, {"CM2:", true, -15, 15, false}};

bool ReadTap(const std::string &value, const TapRange &range, int *tap)
{
    const bool negative = range.isSigned && !value.empty() && value[0] == '-';
    const std::string digits = negative ? value.substr(1) : value;
    if (!OskalandWords::IsU16(digits))
        return false;
    const long number = (negative ? -1 : 1) * static_cast<long>(CheckedDecimal(digits));
    if (number < -32768 || number > 32767 || number < range.low || number > range.high)
        return false;
    if (range.even && number % 2 != 0)
        return false;
    *tap = static_cast<int>(number);
    return true;
}

int Tap(const OskalandWords &words, const char *prefix)
{
    for (const TapRange &range : kTapRanges) {
        int tap = 0;
        if (std::string(range.prefix) == prefix && ReadTap(words.Value(prefix), range, &tap))
            return tap;
    }
    return 0;
}

} // namespace

PhyCtrlStatus *Adapter_Oskaland::SerdesControl()
{
    Phy *current = getCurrentPhy();
    return current ? current->getPhyCtrlStatusObj() : nullptr;
}

// The lane word of the TX and RX handlers: decimal digits of a 16-bit
// number below the port's lane count, or "ALL" where the handler takes it.
OskalandWords::Key Adapter_Oskaland::LaneKey(bool all)
{
    return {"L:", [this, all](const std::string &value) {
                return (all && value == "ALL") ||
                       (OskalandWords::IsU16(value) && CheckedDecimal(value) < lanesPrimaryPhyLine);
            }};
}

// The component operation on the named lane, or on every lane in order
// (the first failure ends the loop).
u32 Adapter_Oskaland::ForEachLane(const std::string &lane, const std::function<u32(u16)> &operation)
{
    if (lane != "ALL")
        return operation(static_cast<u16>(CheckedDecimal(lane)));
    for (u32 l = 0; l < lanesPrimaryPhyLine; l++) {
        if (const u32 status = operation(static_cast<u16>(l)))
            return status;
    }
    return 0;
}

// Reads a lane command's words; 1 when one is refused or a required one is
// missing, else the current PHY's SerDes component in serdes (0xC86A0003
// without one).
u32 Adapter_Oskaland::ReadLaneWords(OskalandWords &read, const std::list<std::string> &words,
                                    std::initializer_list<const char *> required, PhyCtrlStatus *&serdes)
{
    if (words.empty() || read.Read(*this, words) != 0)
        return 1;
    for (const char *prefix : required)
        if (!read.Has(prefix))
            return 1;
    serdes = SerdesControl();
    return serdes ? 0 : ZEL_NOT_IMPLEMENTED;
}

// The SerDes number of a lane command's lane: the port's first SerDes lane
// plus the lane. A port whose mapping found no lane of its own answers
// 0xC86A0003: its number would read another SerDes, or the bus address 0
// that no lane has.
u32 Adapter_Oskaland::SerdesNumber(const std::string &lane, u16 &number) const
{
    const u16 first = ownPortMapping.pmdSerdesNumber;
    if (first == portMapping::kNotFound)
        return ZEL_NOT_IMPLEMENTED;
    number = static_cast<u16>(first + CheckedDecimal(lane));
    return 0;
}

u32 Adapter_Oskaland::TxGetStatus(std::list<std::string> &words, std::string &result)
{
    OskalandWords read({LaneKey(false)});
    PhyCtrlStatus *serdes = nullptr;
    if (const u32 status = ReadLaneWords(read, words, {"L:"}, serdes))
        return status;
    u16 number = 0;
    if (const u32 status = SerdesNumber(read.Value("L:"), number))
        return status;
    JSONWriter w;
    bool inverted = false;
    if (serdes->GetTxInvertPolarity(SerdesBusAddress(number), inverted) != 0)
        inverted = false;
    w.AddKeyValue("INVERT-POLARITY", inverted);
    for (u16 tap = 0; tap < 4; tap++) {
        s32 value = 0;
        if (serdes->GetDfxTxffeData(number, static_cast<u16>(tap * 4), value) == 0)
            w.AddKeyValue(kTapKeys[tap], value);
        else
            w.AddKeyValue(kTapKeys[tap], "ERR");
    }
    result = w.GetJsonString();
    return 0;
}

u32 Adapter_Oskaland::RxGetStatus(std::list<std::string> &words, std::string &result)
{
    OskalandWords read({LaneKey(false)});
    PhyCtrlStatus *serdes = nullptr;
    if (const u32 status = ReadLaneWords(read, words, {"L:"}, serdes))
        return status;
    u16 number = 0;
    if (const u32 status = SerdesNumber(read.Value("L:"), number))
        return status;
    const u16 address = SerdesBusAddress(number);
    // The three flag reads answer no status of their own: a flag a failed
    // read did not set stays false, as the transmit side's polarity does,
    // and the read-outs after them are still made and shown.
    bool inverted = false, locked = false, frame = false, signal = false;
    serdes->GetRxInvertPolarity(address, inverted);
    serdes->GetFreqLock(address, locked);
    serdes->GetSignalStatusEthw(number, frame, signal);
    JSONWriter w;
    w.AddKeyValue("INVERT-POLARITY", inverted);
    w.AddKeyValue("CDR-LOCK", locked);
    w.AddKeyValue("FRAME-LOCK", frame);
    w.AddKeyValue("SIGNAL-OK", signal);
    for (const RxEqReadOut &r : kRxEqReadOuts) {
        s32 value = 0;
        if (serdes->GetDfxRxEqData(number, r.selector, value) == 0)
            w.AddKeyValue(r.key, value);
    }
    result = w.GetJsonString();
    return 0;
}

u16 Adapter_Oskaland::SerdesBusAddress(u16 serdesNumber) const
{
    const std::vector<u16> &list = ownPortMapping.serdesAddresses;
    return serdesNumber < list.size() ? list[serdesNumber] : 0;
}

u32 Adapter_Oskaland::SetPattern(std::list<std::string> &words, u32 mode)
{
    OskalandWords read({LaneKey(true), {"SPD:", nullptr}, {"PAT:", nullptr}, {"TX:", OskalandWords::IsBool},
                        {"PRE:", OskalandWords::IsBool}, {"GE:", OskalandWords::IsBool}});
    PhyCtrlStatus *serdes = nullptr;
    if (const u32 status = ReadLaneWords(read, words, {"L:", "SPD:", "PAT:"}, serdes))
        return status;
    const Speed *speed = nullptr;
    for (const Speed &s : kSpeeds)
        if (read.Value("SPD:") == s.name)
            speed = &s;
    bool known = false;
    for (const char *name : kPatterns)
        known = known || read.Value("PAT:") == name;
    if (!speed || !known)
        return 1;
    u32 code = speed->code;
    if (code == 8) {
        code += (OskalandWords::ToBool(read.Value("GE:")) ? 1 : 0) + (OskalandWords::ToBool(read.Value("PRE:")) ? 2 : 0) +
                (OskalandWords::ToBool(read.Value("TX:")) ? 4 : 0);
    }
    const std::string &lane = read.Value("L:");
    if (const u32 status = ForEachLane(lane, [&](u16 l) { return serdes->SetDfxSpeed(l, code); }))
        return status;
    OrvuPrintText("Speed set. Sleeping for 500ms\r\n");
    ZelDelayMilliseconds(kPatternSettleMs);
    if (const u32 status = ForEachLane(lane, [&](u16 l) { return serdes->SetDfxEnableTXSerdes(l, true); }))
        return status;
    OrvuPrintText("Re-enabled TX Serdes. Sleeping for 500ms\r\n");
    ZelDelayMilliseconds(kPatternSettleMs);
    if (const u32 status =
            ForEachLane(lane, [&](u16 l) { return serdes->SetDfxPattern(l, read.Value("PAT:"), mode); }))
        return status;
    OrvuPrintText("Set pattern.\r\n");
    return 0;
}

u32 Adapter_Oskaland::TxSetPattern(std::list<std::string> &words, std::string &)
{
    return SetPattern(words, kTxPatternMode);
}

u32 Adapter_Oskaland::RxSetPattern(std::list<std::string> &words, std::string &)
{
    return SetPattern(words, kRxPatternMode);
}

u32 Adapter_Oskaland::TxEnableSerdes(std::list<std::string> &words)
{
    OskalandWords read({LaneKey(false), {"EN:", OskalandWords::IsBool}});
    PhyCtrlStatus *serdes = nullptr;
    if (const u32 status = ReadLaneWords(read, words, {"L:", "EN:"}, serdes))
        return status;
    return serdes->SetDfxEnableTXSerdes(static_cast<u16>(CheckedDecimal(read.Value("L:"))),
                                        OskalandWords::ToBool(read.Value("EN:")));
}

u32 Adapter_Oskaland::SetTxffeForce(std::list<std::string> &words)
{
    auto tapKey = [](const TapRange &range) {
        return Key{range.prefix, [&range](const std::string &value) {
                       int tap = 0;
                       return ReadTap(value, range, &tap);
                   }};
    };
    OskalandWords read({LaneKey(true), tapKey(kTapRanges[0]), tapKey(kTapRanges[1]), tapKey(kTapRanges[2]),
                        tapKey(kTapRanges[3])});
    PhyCtrlStatus *serdes = nullptr;
    if (const u32 status = ReadLaneWords(read, words, {"L:", "CM1:", "C0:", "C1:"}, serdes))
        return status;
    const int cm1 = Tap(read, "CM1:"), c0 = Tap(read, "C0:"), c1 = Tap(read, "C1:"), cm2 = Tap(read, "CM2:");
    if (deviceId <= okl_config::kEightSerdesLastDeviceId) {
        if (!read.Has("CM2:") || std::abs(cm2) + std::abs(cm1) + std::abs(c0) + std::abs(c1) > 32)
            return 1;
    } else if (2 * (std::abs(c0) + std::abs(cm1)) + std::abs(c1) > 32) {
        return 1;
    }
    const TXFFE_COEF taps = {static_cast<s16>(cm1), static_cast<s16>(c0), static_cast<s16>(c1), static_cast<s16>(cm2),
                             0};
    return ForEachLane(read.Value("L:"), [&](u16 l) { return serdes->SetDfxTxffeValues(l, taps); });
}

u32 Adapter_Oskaland::SetPolarity(std::list<std::string> &words, bool transmit)
{
    OskalandWords read({LaneKey(true), {"EN:", OskalandWords::IsBool}});
    PhyCtrlStatus *serdes = nullptr;
    if (const u32 status = ReadLaneWords(read, words, {"L:", "EN:"}, serdes))
        return status;
    const bool invert = OskalandWords::ToBool(read.Value("EN:"));
    return ForEachLane(read.Value("L:"), [&](u16 l) {
        return transmit ? serdes->SetDfxTxInvertPolarity(l, invert) : serdes->SetDfxRxInvertPolarity(l, invert);
    });
}

u32 Adapter_Oskaland::SetTxInvertPolarity(std::list<std::string> &words) { return SetPolarity(words, true); }

u32 Adapter_Oskaland::SetRxInvertPolarity(std::list<std::string> &words) { return SetPolarity(words, false); }

u32 Adapter_Oskaland::InjectErrorsOnTxPath(std::list<std::string> &words)
{
    OskalandWords read({LaneKey(false), {"C:", OskalandWords::IsU16}});
    PhyCtrlStatus *serdes = nullptr;
    if (const u32 status = ReadLaneWords(read, words, {"L:", "C:"}, serdes))
        return status;
    return serdes->DfxInjectErrorsToTx(static_cast<u16>(CheckedDecimal(read.Value("L:"))),
                                       static_cast<u16>(CheckedDecimal(read.Value("C:"))));
}

u32 Adapter_Oskaland::GetRxErrorCount(std::list<std::string> &words, std::string &result)
{
    OskalandWords read({LaneKey(false)});
    PhyCtrlStatus *serdes = nullptr;
    if (const u32 status = ReadLaneWords(read, words, {"L:"}, serdes))
        return status;
    u32 count = 0;
    if (const u32 status = serdes->GetDfxErrorCounters(static_cast<u16>(CheckedDecimal(read.Value("L:"))), false, count))
        return status;
    JSONWriter w;
    w.AddKeyValue("ERROR-COUNT", count);
    result = w.GetJsonString();
    return 0;
}

u32 Adapter_Oskaland::RxClearErrorCount(std::list<std::string> &words)
{
    OskalandWords read({LaneKey(true)});
    PhyCtrlStatus *serdes = nullptr;
    if (const u32 status = ReadLaneWords(read, words, {"L:"}, serdes))
        return status;
    return ForEachLane(read.Value("L:"), [&](u16 l) {
        u32 dropped = 0;
        return serdes->GetDfxErrorCounters(l, true, dropped);
    });
}

u32 Adapter_Oskaland::RxGetEye(std::list<std::string> &words, std::string &result)
{
    OskalandWords read = OskalandWords::EyeReader(LaneKey(false), {"32", "64"});
    PhyCtrlStatus *serdes = nullptr;
    if (const u32 status = ReadLaneWords(read, words, {"L:"}, serdes))
        return status;
    OskalandWords::Eye eye = {1000000LL, 100000000LL, 2, 64};
    if (!read.ReadEye(eye))
        return 1;
    u16 number = 0;
    if (const u32 status = SerdesNumber(read.Value("L:"), number))
        return status;
    if (const u32 status = serdes->RxGetEyeData(SerdesBusAddress(number), eye.minDwell, eye.maxDwell, eye.yStep,
                                                eye.xResolution, false, true, result))
        return status;
    return result == "{\r\n}" ? ZEL_NOT_IMPLEMENTED : 0;
}

// A one-key sensor report: the PHY and SIDE words, then the reading as text
// under the key whatever its status; the reading's status.
u32 Adapter_Oskaland::SensorReport(const std::list<std::string> &words, std::string &result, const char *key,
                                   const std::function<u32(PhyCtrlStatus &, std::string &)> &read)
{
    OskalandWords phyAndSide({});
    if (phyAndSide.Read(*this, words) != 0)
        return 1;
    PhyCtrlStatus *serdes = SerdesControl();
    if (!serdes)
        return ZEL_NOT_IMPLEMENTED;
    std::string reading;
    const u32 status = read(*serdes, reading);
    JSONWriter w;
    w.AddKeyValue(key, reading);
    result = w.GetJsonString();
    return status;
}

u32 Adapter_Oskaland::GetSystemTemperature(std::list<std::string> &words, std::string &result)
{
    // The eight-SerDes variant measures through the PHY firmware, the
    // two-SerDes variant at the SerDes sensor.
    const bool firmware = deviceId <= okl_config::kEightSerdesLastDeviceId;
    return SensorReport(words, result, "TEMPERATURE", [firmware](PhyCtrlStatus &serdes, std::string &text) {
        s32 degrees = 0;
        const u32 status = firmware ? serdes.GetDfxTemperature(degrees) : serdes.SdalGetTemperature(degrees);
        text = std::to_string(degrees) + " C";
        return status;
    });
}

u32 Adapter_Oskaland::GetSystemVoltage(std::list<std::string> &words, std::string &result)
{
    return SensorReport(words, result, "VOLTAGE", [](PhyCtrlStatus &serdes, std::string &text) {
        u32 millivolts = 0;
        const u32 status = serdes.SdalGetVoltage(millivolts);
        text = std::to_string(millivolts) + " mV";
        return status;
    });
}
