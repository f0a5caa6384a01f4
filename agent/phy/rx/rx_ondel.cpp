// The Ondel PHY's receive link control and receive status.
#include "rx_ondel.h"

#include <cmath>
#include <tuple>

#include "adapter.h"
#include "command_checks.h"
#include "hss_base.h"
#include "json_writer.h"
#include "number_word.h"
#include "zel_os.h"
#include "zel_status.h"

namespace {

constexpr u32 kPolarity = 0x014, kForce = 0x814, kSignal = 0xC50, kPartner = 0x3E4, kFrequency = 0x8C0;
constexpr u32 kVomControl = 0x660, kVomSample = 0x630;
constexpr u32 kInvertBit = 5;

struct Field {
    u32 msb, lsb, value;
};
// The force sequences: field writes to 0x814 in order.
const std::vector<Field> &ForceSequence(bool kx4, bool enable)
{
    static const std::vector<Field> kKxOn = {{8, 6, 0}, {0, 0, 1}, {18, 18, 1}, {5, 5, 1}};
    static const std::vector<Field> kKxOff = {{0, 0, 0}, {5, 5, 0}};
    static const std::vector<Field> kKx4On = {{8, 6, 1}, {0, 0, 1}, {15, 14, 1}, {3, 3, 1}};
    static const std::vector<Field> kKx4Off = {{0, 0, 0}, {3, 3, 0}};
    return kx4 ? (enable ? kKx4On : kKx4Off) : (enable ? kKxOn : kKxOff);
}

// Counting window and nominal frequency of the mode names.
struct PpmClock {
    double window, nominal;
};
const PpmClock *ClockOf(const std::string &mode)
{
    static const PpmClock k125 = {0.0098304, 125}, k312 = {0.0032768, 312.5}, k322 = {0.00311296, 322.265625};
    static const std::pair<const char *, const PpmClock *> kModes[] = {
        {"KX", &k125},  {"BX", &k125},  {"XAUI", &k312}, {"KX4", &k312}, {"XLPPI", &k322},   {"XLAUI", &k322},
        {"CR4", &k322}, {"CR1", &k322}, {"SFI", &k322},  {"KR4", &k322}, {"KR", &k322},      {"CR4/KR4", &k322},
    };
    for (const auto &[name, clock] : kModes) {
        if (mode == name)
            return clock;
    }
    return nullptr;
}

u32 Read(CAdapter *adapter, u32 lane, u32 offset, u32 msb, u32 lsb, u32 &value)
{
    return adapter->ReadTesk(0, lane * 0x1000 + offset, msb, lsb, &value);
}

JSONWriter &Writer(CAdapter *adapter, const char *tag)
{
    return *adapter->selectJsonObj(std::string(tag));
}

int SignedByte(u32 value)
{
    return static_cast<s8>(value & 0xFF);
}

s32 SignExtend9(u32 value)
{
    return static_cast<s32>(value & 0x100 ? value | ~0x1FFu : value & 0x1FF);
}

} // namespace

// The whole lane text is checked: "256" is no lane, never lane 0 by its low
// eight bits.
int OndelPhysicalLane(CAdapter *adapter, const std::string &lane)
{
    HSS_Base *hss = adapter->currentHss;
    u64 number = 0;
    if (!hss || !ReadDecimal(lane, ~u64{0}, &number))
        return -1;
    if (number >= hss->laneCount || number >= hss->physicalLanes.size())
        return -1;
    return hss->physicalLanes[number];
}

RxLinkCtrlOndel::RxLinkCtrlOndel(CAdapter *adapter) : RxLinkCtrl(adapter), adapter_(adapter), port_(adapter->phyPort)
{
    adapter->addJsonObj(new JSONWriter("RX-STATUS"));
}

u32 RxLinkCtrlOndel::ReadPolarity(const std::string &lane, u32 &address, u32 &word)
{
    const int physical = OndelPhysicalLane(adapter_, lane);
    if (physical < 0)
        return 1;
    address = static_cast<u32>(physical) * 0x1000 + kPolarity;
    return adapter_->ReadTesk(0, address, 31, 0, &word);
}

u32 RxLinkCtrlOndel::GetRxPolarity(std::string lane)
{
    u32 address = 0, word = 0;
    if (const u32 status = ReadPolarity(lane, address, word))
        return status;
    Writer(adapter_, "RX-STATUS").AddKeyValue("INVERT-POLARITY", (word >> kInvertBit & 1) != 0);
    return 0;
}

// The flag says normal polarity, as the other PHYs' receive controls read
// it: true clears the invert bit.
u32 RxLinkCtrlOndel::SetRxPolarity(std::string lane, bool normal)
{
    u32 address = 0, word = 0;
    if (const u32 status = ReadPolarity(lane, address, word))
        return status;
    word = normal ? word & ~(1u << kInvertBit) : word | 1u << kInvertBit;
    return adapter_->WriteTesk(0, address, 31, 0, word);
}

u32 RxLinkCtrlOndel::Force(const std::string &lane, bool kx4, bool enable)
{
    const int physical = OndelPhysicalLane(adapter_, lane);
    if (physical < 0)
        return 1;
    u32 status = 0;
    for (const Field &field : ForceSequence(kx4, enable)) {
        status = adapter_->WriteTesk(0, static_cast<u32>(physical) * 0x1000 + kForce, field.msb, field.lsb, field.value);
        if (status)
            break;
    }
    return status;
}

u32 RxLinkCtrlOndel::SetForceKX(std::string lane, bool enable) { return Force(lane, false, enable); }
u32 RxLinkCtrlOndel::SetForceKX4(std::string lane, bool enable) { return Force(lane, true, enable); }

RxStatusPhyOndel::RxStatusPhyOndel(CAdapter *adapter) : RxStatusPhy(adapter), adapter_(adapter), port_(adapter->phyPort)
{
    adapter->addJsonObj(new JSONWriter("VOM"));
    adapter->addJsonObj(new JSONWriter("RX-STATUS"));
}

u32 RxStatusPhyOndel::GetAllRx(std::string lane)
{
    const int physical = OndelPhysicalLane(adapter_, lane);
    if (physical < 0)
        return 1;
    const u32 l = static_cast<u32>(physical);
    JSONWriter common, other, third;
    u32 signal = 0, polarity = 0, force = 0;
    if (const u32 status = Read(adapter_, l, kSignal, 31, 0, signal))
        return status;
    common.AddKeyValue("Signal-Detect", (signal >> 2 & 1) != 0);
    if (const u32 status = Read(adapter_, l, kPolarity, 31, 0, polarity))
        return status;
    common.AddKeyValue("Invert-Polarity", (polarity >> kInvertBit & 1) != 0);
    if (const u32 status = Read(adapter_, l, kForce, 31, 0, force))
        return status;
    common.AddKeyValue("Force-KX4", (force & 0x9) == 0x9);
    if (const u32 status = Read(adapter_, l, kForce, 31, 0, force))
        return status;
    common.AddKeyValue("Force-KX", (force & 0x21) == 0x21);
    HSS_Base *hss = adapter_->currentHss;
    u32 status = hss->GetPPM(lane, common);
    if (!status)
        status = hss->GetRemoteTXFFE(lane, common);
    if (!status)
        status = hss->GetRXFFE(lane, other, third);
    if (!status)
        status = hss->GetVGA(lane, common, other, third);
    if (!status)
        status = hss->GetRXDFE(lane, other, third);
    if (!status)
        status = hss->GetRXTDFE(lane, other, third);
    if (!status)
        status = hss->GetEHM(static_cast<u8>(l), other, third);
    if (status)
        return status;
    Writer(adapter_, "RX-STATUS").AddKeyValue("Common", common);
    return 0;
}

u32 RxStatusPhyOndel::GetVOM(std::string lane)
{
    const int physical = OndelPhysicalLane(adapter_, lane);
    if (physical < 0)
        return 1;
    double vom = std::nan("");
    if (const u32 status = adapter_->currentHss->GetVOM(static_cast<u8>(physical), 25, 2000, 13, 18, vom))
        return status;
    if (std::isnan(vom))
        Writer(adapter_, "VOM").AddKeyValue("VOM-ERROR", "Timeout Getting VOM Result");
    else
        Writer(adapter_, "VOM").AddKeyValue("VOM", vom);
    return 0;
}

// The average is over the measurements that completed; with none there is
// no number, only the time-out.
u32 RxStatusPhyOndel::GetVOMImproved(u16 lane)
{
    const u64 limit = ZelGetTimeStampsPerMillisecond() * 2000;
    const u32 base = u32{lane} * 0x1000;
    s32 sum = 0;
    u32 completed = 0;
    for (int i = 0; i < 25; i++) {
        for (const Field &field : {Field{5, 1, 13}, Field{10, 6, 18}, Field{0, 0, 1}}) {
            if (const u32 status = adapter_->WriteTesk(0, base + kVomControl, field.msb, field.lsb, field.value))
                return status;
        }
        const u64 start = ZelGetTimeStamp();
        u32 busy = 0;
        if (const u32 status = Read(adapter_, lane, kVomControl, 0, 0, busy))
            return status;
        while (busy) {
            ZelDelayMilliseconds(10);
            if (const u32 status = Read(adapter_, lane, kVomControl, 0, 0, busy))
                return status;
            if (busy && ZelGetTimeStamp() - start > limit)
                break;
        }
        if (busy)
            continue;
        u32 sample = 0;
        if (const u32 status = Read(adapter_, lane, kVomSample, 31, 0, sample))
            return status;
        sum = static_cast<s32>(static_cast<u32>(sum) + sample); // wraps at 32 bits
        completed++;
    }
    if (completed == 0)
        Writer(adapter_, "VOM").AddKeyValue("VOM-ERROR", "Timeout Getting VOM Result");
    else
        Writer(adapter_, "VOM").AddKeyValue("VOM", static_cast<double>(sum) / completed * 2.5);
    return 0;
}

// The lane-numbered read-outs end at a register that cannot be read, with
// its status: a flag, a frequency offset or a tap made up from a failed
// read would pass for the lane's state.
u32 RxStatusPhyOndel::GetAllRxImproved(u16 lane)
{
    JSONWriter &rx = Writer(adapter_, "RX-STATUS");
    u32 signal = 0, polarity = 0, force = 0;
    if (const u32 status = Read(adapter_, lane, kSignal, 31, 0, signal))
        return status;
    rx.AddKeyValue("SIGNAL-DETECT", (signal >> 2 & 1) != 0);
    if (const u32 status = Read(adapter_, lane, kPolarity, 31, 0, polarity))
        return status;
    rx.AddKeyValue("INVERT-POLARITY", (polarity >> kInvertBit & 1) != 0);
    if (const u32 status = Read(adapter_, lane, kForce, 31, 0, force))
        return status;
    rx.AddKeyValue("FORCE-KX4", (force & 0x9) == 0x9);
    if (const u32 status = Read(adapter_, lane, kForce, 31, 0, force))
        return status;
    rx.AddKeyValue("FORCE-KX", (force & 0x21) == 0x21);
    if (const u32 status = GetPPM(lane))
        return status;
    return GetRemoteTXFFE(lane);
}

u32 RxStatusPhyOndel::GetPPM(u16 lane)
{
    u32 count = 0;
    if (const u32 status = Read(adapter_, lane, kFrequency, 20, 0, count))
        return status;
    std::string speed, mode;
    adapter_->GetCurrentLinkMode(lane, speed, mode);
    JSONWriter &rx = Writer(adapter_, "RX-STATUS");
    const PpmClock *clock = ClockOf(mode);
    if (!clock) {
        rx.AddKeyValue("PPM-DELTA", 0);
        return 0;
    }
    const double frequency = count / clock->window / 1000000;
    rx.AddKeyValue("PPM-DELTA", std::round((frequency - clock->nominal) / clock->nominal * 1000000));
    return 0;
}

u32 RxStatusPhyOndel::GetRemoteTXFFE(u16 lane)
{
    u32 c0 = 0, cm1 = 0, c1 = 0;
    for (auto [msb, lsb, value] : {std::tuple{7u, 0u, &c0}, std::tuple{15u, 8u, &cm1}, std::tuple{23u, 16u, &c1}})
        if (const u32 status = Read(adapter_, lane, kPartner, msb, lsb, *value))
            return status;
    JSONWriter &rx = Writer(adapter_, "RX-STATUS");
    rx.AddKeyValue("REM-TX-CM1", SignedByte(cm1));
    rx.AddKeyValue("REM-TX-C0", SignedByte(c0));
    rx.AddKeyValue("REM-TX-C1", SignedByte(c1));
    return 0;
}

u32 RxStatusPhyOndel::GetEHM_info(u16 lane, bool first, _td_ehm_results *results)
{
    struct EhmField {
        u32 offset, msb, lsb;
        bool signed9;
    };
    static const EhmField kFields[] = {{0xC7C, 16, 8, true},   {0xC7C, 25, 17, true}, {0xDB8, 20, 20, false},
                                       {0xDB8, 21, 21, false}, {0xDBC, 19, 10, false}, {0xDC0, 19, 10, false}};
    for (u32 pair = 0; pair < 6; pair++) {
        const EhmField &field = kFields[pair];
        u32 value = 0;
        if (const u32 status = Read(adapter_, lane, field.offset, field.msb, field.lsb, value))
            return status;
        results->words[2 * pair + (first ? 0 : 1)] = field.signed9 ? static_cast<u32>(SignExtend9(value)) : value;
    }
    return 0;
}
