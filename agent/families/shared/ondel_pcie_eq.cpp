// The shared Ondel PCIe core operations on PCIe transmit and receive
// equalisation per lane: the negotiated, partner, forced and final TXFFE
// coefficients, the presets on both sides (the partner's from the root
// port), signal detect, VGA and CTLE state, the VOM receive-eye figure, the
// forced TXFFE and its enable, the two lane reports, and the check of the
// operator's coefficient values.
#include <map>

#include "command_checks.h"
#include "json_writer.h"
#include "number_word.h"
#include "ondel_pcie_ops.h"
#include "root_port_ops.h"
#include "zel_os.h"

namespace {

// Reads and changes the equalisation state of one lane at a time. Each operation turns the lane
// text into a number, reads the link core through Lcb or the lane's block in the analog window,
// and cuts the register into named JSON values; a bad lane gives 1 before any register is touched.
// Coefficients are held as magnitudes in the registers and shown with CM1 and C1 negative. Forcing
// them takes two independent calls, one for the values and one for the enable bit. The text
// reports are put together by calling back into the adapter.
constexpr u32 kPresetControl = 0x320C, kNegotiatedTxffe = 0x7580, kPartnerTxffe = 0x75C0, kSignalDetect = 0x7168;
constexpr u32 kForcedTxffe = 0x114, kVga = 0x7F4, kCtleLowPass = 0xA18, kCtleTuning = 0xA24, kCtleChannel = 0xA7C;
// Lies just above the coefficients in bits 17:0, so values and enable can be changed without
// disturbing each other.
constexpr u32 kForcedEnable = 1u << 18;
// Serves both as the limit of the three magnitudes' sum and as the largest value one six-bit field
// can hold.
constexpr u32 kMaxSum = 63;
// Together at least 8 seconds for one figure (16 times 500 ms), during which the caller is
// blocked.
constexpr u32 kVomRounds = 16, kVomWaitMs = 500;

// The three magnitudes of the coefficient layout: CM1 17:12, C0 11:6, C1 5:0.
struct Coefficients {
    u32 cm1, c0, c1;
    // For example 0x5A0A gives CM1 5, C0 40 and C1 10, a sum of 55. Bits from 18 up are ignored,
    // so the forced register can be passed with its enable bit still in it.
    explicit Coefficients(u32 value) : cm1((value >> 12) & 0x3F), c0((value >> 6) & 0x3F), c1(value & 0x3F) {}
    u32 Sum() const { return cm1 + c0 + c1; }
};

// The three keys of a coefficient set, CM1 and C1 negative.
void AddCoefficients(JSONWriter &json, const std::string &prefix, const Coefficients &c)
{
    // The cast has to come before the minus: negating the unsigned 5 would give 4294967291 instead
    // of -5.
    json.AddKeyValue(prefix + "CM1", -static_cast<int32_t>(c.cm1));
    json.AddKeyValue(prefix + "C0", static_cast<int32_t>(c.c0));
    json.AddKeyValue(prefix + "C1", -static_cast<int32_t>(c.c1));
}

// One VOM sample from the two readings: with a and b the readings in steps
// of one eighth, f = (high * a - low * b) / (a - b), the sample
// (f - 40) * (a - b) / divisor; 0 unless a > b.
double VomSample(const OndelPcieProfile &profile, u32 high, u32 low)
{
    // The low eight bits are dropped and the rest counted in eighths: a reading of 0x5000 is 80
    // steps, or 10.0, and 0x2000 is 32 steps, or 4.0.
    const double a = (high >> 8) * 0.125, b = (low >> 8) * 0.125;
    // Besides rejecting a closed or inverted pair, this keeps the division below from dividing by
    // zero when both readings are equal.
    if (!(a > b))
        return 0.0;
    // With a = 10, b = 4 and, as an illustration, factors 50 and 30 and divisor 10: f = (500 -
    // 120) / 6 = 63.33, and the sample is 23.33 * 6 / 10 = 14.
    const double f = (profile.vomHigh * a - profile.vomLow * b) / (a - b);
    return (f - 40) * (a - b) / profile.vomDivisor;
}

// A coefficient value of the operator's command: an optional sign and
// decimal digits after optional blanks, nothing after them, within
// [low, high]. Numbers out of range and trailing characters are refused
// rather than taken modulo 256.
bool CoefficientNumber(const std::string &text, int low, int high, int *value)
{
    // Blanks are spaces and tabs only.
    const size_t at = text.find_first_not_of(" \t");
    // Catches empty and blank text; without it the substr below would throw for a start position
    // past the end.
    if (at == std::string::npos)
        return false;
    s64 number = 0;
    if (!ReadNumber(std::string_view(text).substr(at), {NumberForm::Base::Decimal, true}, low, high, &number))
        return false;
    *value = static_cast<int>(number);
    return true;
}

} // namespace

u32 OndelPcieOps::PresetValues(const std::string &lane, JSONWriter &json)
{
    // Lane registers are two bytes apart here, so lane 3 is read at 0x3212; the preset is the four
    // bits 11:8.
    u32 n = 0, value = 0;
    if (!Lane(lane, &n))
        return 1;
    if (const u32 status = Lcb(kPresetControl + 2 * n, value, false))
        return status;
    json.AddKeyValue("PRESET-TXFFE", (value >> 8) & 0xF);
    return 0;
}

u32 OndelPcieOps::PartnerPresetValues(const DEVICE_LOCATION &self, const std::string &lane, JSONWriter &json)
{
    u32 n = 0, preset = 0;
    if (!Lane(lane, &n))
        return 1;
    // The partner's side is read through the root port above the adapter, found from the adapter's
    // own location.
    if (const u32 status = root_port::PartnerPreset(self, n, preset))
        return status;
    json.AddKeyValue("PARTNER-PRESET-TXFFE", preset);
    return 0;
}

u32 OndelPcieOps::TxffeValues(const std::string &lane, JSONWriter &json)
{
    u32 n = 0, negotiated = 0, forced = 0;
    if (!Lane(lane, &n))
        return 1;
    // Here the lanes are four bytes apart: lane 2 is at 0x7588.
    if (const u32 status = Lcb(kNegotiatedTxffe + 4 * n, negotiated, false))
        return status;
    AddCoefficients(json, "NEGOTIATED-", Coefficients(negotiated));
    // If this read fails, the negotiated keys are already in the caller's JSON, so the writer
    // should be used only on status 0.
    if (const u32 status = adapter_.ReadAnalogPCIe(LaneRegister(n, kForcedTxffe), &forced))
        return status;
    const bool isForced = forced & kForcedEnable;
    AddCoefficients(json, "FORCED-", Coefficients(forced));
    // The lane uses one set as a whole, never a mix: the forced one while bit 18 is set, else the
    // negotiated one.
    AddCoefficients(json, "FINAL-", Coefficients(isForced ? forced : negotiated));
    json.AddKeyValue("IS-FORCED-TXFFE", isForced);
    return 0;
}

u32 OndelPcieOps::PartnerTxffeValues(const std::string &lane, JSONWriter &json)
{
    u32 n = 0, value = 0;
    if (!Lane(lane, &n))
        return 1;
    if (const u32 status = Lcb(kPartnerTxffe + 4 * n, value, false))
        return status;
    AddCoefficients(json, "PARTNER-", Coefficients(value));
    return 0;
}

u32 OndelPcieOps::EnableForcedTxffe(const std::string &lane, bool enable)
{
    u32 n = 0, value = 0;
    if (!Lane(lane, &n))
        return 1;
    if (const u32 status = adapter_.ReadAnalogPCIe(LaneRegister(n, kForcedTxffe), &value))
        return status;
    // Only the enable bit changes, so the coefficients stored by TxffeForce take effect as they
    // stand.
    value = enable ? value | kForcedEnable : value & ~kForcedEnable;
    return adapter_.WriteAnalogPCIe(LaneRegister(n, kForcedTxffe), value);
}

u32 OndelPcieOps::TxffeForce(const std::string &lane, i8 cm1, i8 c0, i8 c1)
{
    u32 n = 0, value = 0;
    if (!Lane(lane, &n))
        return 1;
    const u32 reg = LaneRegister(n, kForcedTxffe);
    if (const u32 status = adapter_.ReadAnalogPCIe(reg, &value))
        return status;
    const Coefficients current(value);
    // A register already over the limit is refused before any write, so the running sum below
    // starts within it.
    if (current.Sum() > kMaxSum)
        return 1;
    u32 sum = current.Sum();
    // Each requested field in turn (CM1, C0, C1): refused when the sum of the
    // magnitudes would pass the limit, else one read-modify-write.
    const struct {
        // The cast makes "leave alone" one test: a negative value such as -5 becomes 251 and, like
        // 64 to 127, is above 63.
        u8 requested;
        u32 now, shift;
    } fields[] = {
        {static_cast<u8>(cm1), current.cm1, 12},
        {static_cast<u8>(c0), current.c0, 6},
        {static_cast<u8>(c1), current.c1, 0},
    };
    for (const auto &field : fields) {
        if (field.requested > kMaxSum)
            continue;
        // Cannot wrap, because each field's old value is still part of the running sum when its
        // turn comes. With 10, 40 and 10 in place (sum 60), a CM1 of 14 gives 64 and is refused
        // before C0 is looked at; fields already written stay written.
        const u32 next = sum - field.now + field.requested;
        if (next > kMaxSum)
            return 1;
        if (const u32 status = adapter_.ReadAnalogPCIe(reg, &value))
            return status;
        // For CM1 = 5 this clears 0x3F000 and puts in 0x5000. The fresh read just before keeps the
        // other fields and the enable bit as they are now.
        value = (value & ~(0x3Fu << field.shift)) | static_cast<u32>(field.requested) << field.shift;
        if (const u32 status = adapter_.WriteAnalogPCIe(reg, value))
            return status;
        sum = next;
    }
    if (const u32 status = adapter_.ReadAnalogPCIe(reg, &value))
        return status;
    // The sum is checked once more on what the register really holds after the writes.
    return Coefficients(value).Sum() > kMaxSum ? 1 : 0;
}

u32 OndelPcieOps::RxDetect(const std::string &lane, JSONWriter &json)
{
    u32 n = 0, value = 0;
    if (!Lane(lane, &n))
        return 1;
    if (const u32 status = Lcb(kSignalDetect, value, false))
        return status;
    // One register serves all lanes, with the lane number as the bit number.
    json.AddKeyValue("SIGNAL-DETECT", static_cast<bool>((value >> n) & 1));
    return 0;
}

u32 OndelPcieOps::RxVga(const std::string &lane, JSONWriter &common, JSONWriter &even, JSONWriter &odd)
{
    u32 n = 0, value = 0;
    if (!Lane(lane, &n))
        return 1;
    if (const u32 status = adapter_.ReadAnalogPCIe(LaneRegister(n, kVga), &value))
        return status;
    // A single read feeds all three writers, so the values belong to the same moment. The even and
    // odd parts use the same key names and therefore need separate writers.
    common.AddKeyValue("VGA-GAIN-1", value & 0x7F);
    common.AddKeyValue("VGA-GAIN-1-STABLE", (value >> 8) & 1);
    common.AddKeyValue("VGA-GAIN-2-STABLE", (value >> 29) & 1);
    common.AddKeyValue("VGA-SHORT-CH", (value >> 25) & 1);
    common.AddKeyValue("VGA-FSM-STATE", (value >> 26) & 0x7);
    even.AddKeyValue("VGA-GAIN-2", (value >> 9) & 0x7F);
    even.AddKeyValue("VGA-2-STABLE", (value >> 30) & 1);
    odd.AddKeyValue("VGA-GAIN-2", (value >> 17) & 0x7F);
    odd.AddKeyValue("VGA-2-STABLE", (value >> 31) & 1);
    return 0;
}

u32 OndelPcieOps::RxCtle(const std::string &lane, JSONWriter &json)
{
    u32 n = 0;
    if (!Lane(lane, &n))
        return 1;
    // Read in this order: VGA, channel, tuning, low-pass filter, tuning again.
    const u32 offsets[] = {kVga, kCtleChannel, kCtleTuning, kCtleLowPass, kCtleTuning};
    // Filled in the order of the offsets: 0 VGA, 1 channel, 2 first tuning read, 3 low-pass
    // filter, 4 second tuning read. Changing that order means changing the indexes below.
    u32 values[5] = {};
    for (u32 i = 0; i < 5; i++)
        if (const u32 status = adapter_.ReadAnalogPCIe(LaneRegister(n, offsets[i]), &values[i]))
            return status;
    // Either register is enough to mark the lane as a short channel, and that mark also forces
    // CTLE-BP to 1 below.
    const u32 shortChannel = ((values[1] >> 1) & 1) | ((values[0] >> 25) & 1);
    json.AddKeyValue("CTLE-SHORT-CH", shortChannel);
    json.AddKeyValue("CTLE-LPF-R1-SEL", (values[3] >> 2) & 0x7);
    json.AddKeyValue("CTLE-BP", ((values[2] >> 10) & 1) | shortChannel);
    json.AddKeyValue("CTLE-TUNE", values[4] & 0x3FF);
    return 0;
}

u32 OndelPcieOps::RxVom(const std::string &lane, JSONWriter &json)
{
    u32 n = 0;
    if (!Lane(lane, &n))
        return 1;
    const std::pair<u32, u32> setup[] = {{0x634, 0}, {0x630, 0}, {0x664, profile_.vomSetup}, {0x638, 3}, {0x658, 0x2000}};
    double samples[kVomRounds] = {};
    for (double &sample : samples) {
        // The setup is repeated for every round because it also zeroes 0x634 and 0x630, the two
        // registers the readings are then taken from.
        for (const auto &[offset, value] : setup)
            if (const u32 status = adapter_.WriteAnalogPCIe(LaneRegister(n, offset), value))
                return status;
        ZelDelayMilliseconds(kVomWaitMs);
        u32 low = 0, high = 0;
        if (const u32 status = adapter_.ReadAnalogPCIe(LaneRegister(n, 0x634), &low))
            return status;
        if (const u32 status = adapter_.ReadAnalogPCIe(LaneRegister(n, 0x630), &high))
            return status;
        sample = VomSample(profile_, high, low);
    }
    json.AddKeyValue("VOM", (samples[7] + samples[8]) * 0.5);
    return 0;
}

u32 OndelPcieOps::RxVomText(const std::string &lane, std::string &json)
{
    JSONWriter out;
    // Goes through the adapter, so a family with its own VOM measurement gets it here too. The
    // text is left alone on failure.
    const u32 status = adapter_.PCIeRxGetVOM(lane, out);
    if (status == 0)
        json = out.GetJsonString();
    return status;
}

u32 OndelPcieOps::RxStatus(const std::string &lane, std::string &json)
{
    JSONWriter common;
    if (const u32 status = adapter_.PCIeGetRxDetect(lane, common))
        return status;
    JSONWriter out, even, odd;
    out.AddKeyValue("Common", common);
    out.AddKeyValue("Even-Bits", even);
    out.AddKeyValue("Odd-Bits", odd);
    json = out.GetJsonString();
    return 0;
}

u32 OndelPcieOps::TxStatus(const std::string &lane, std::string &json)
{
    u32 n = 0;
    if (!Lane(lane, &n))
        return 1;
    JSONWriter out;
    // The array's type picks the JSONWriter overload of each method, and calling through a member
    // pointer still reaches the family's override.
    u32 (CAdapter::*const parts[])(std::string, JSONWriter &) = {
        &CAdapter::GetPCIeTxFFEValues, &CAdapter::GetPCIePartnerTxFFEValues, &CAdapter::GetPCIePresetValues,
        &CAdapter::GetPCIePartnerPresetValues, &CAdapter::GetTxEqData,       &CAdapter::GetPartnerTxEqData,
    };
    for (auto part : parts)
        if (const u32 status = (adapter_.*part)(lane, out))
            return status;
    json = out.GetJsonString();
    return 0;
}

bool OndelPcieOps::Lane(const std::string &lane, u32 *number) const
{
    u64 value = 0;
    // The zero test must come first: with no lanes, lanes - 1 would wrap to the largest number and
    // let nearly any lane through.
    if (profile_.lanes == 0 || !ReadDecimal(lane, profile_.lanes - 1, &value))
        return false;
    *number = static_cast<u32>(value);
    return true;
}

u32 OndelPcieOps::LaneRegister(u32 lane, u32 offset) const
{
    // Without a table, lane 2 and offset 0x114 give 0x2114. The "|" acts as an addition only while
    // offsets stay below 0x1000 and the table's entries have those low bits clear.
    return (profile_.laneBlocks ? profile_.laneBlocks[lane] : lane << 12) | offset;
}

namespace ondel_pcie {

bool CoefficientValue(const std::string &text, int low, int high, int *value)
{
    return CoefficientNumber(text, low, high, value);
}

bool ForcedCoefficients(const std::map<std::string, std::string> &settings, i8 (&coefficients)[3])
{
    // Operators give signed values, the registers want magnitudes: CM1 "-5" is accepted and
    // becomes 5, while "5" is out of its range and refused.
    const struct {
        const char *key;
        int low, high, sign;
    } keys[] = {{"CM1", -63, 0, -1}, {"C0", 0, 63, 1}, {"C1", -63, 0, -1}};
    for (u32 i = 0; i < 3; i++) {
        // Set first, so a key that is absent tells TxffeForce to keep that coefficient.
        coefficients[i] = kLeaveCoefficient;
        const auto found = settings.find(keys[i].key);
        if (found == settings.end())
            continue;
        int value = 0;
        if (!CoefficientNumber(found->second, keys[i].low, keys[i].high, &value))
            return false;
        coefficients[i] = static_cast<i8>(keys[i].sign * value);
    }
    return true;
}

} // namespace ondel_pcie
