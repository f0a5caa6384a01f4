// The Ondel PHY's PCIe receive component.
#include "pcie_rx.h"

#include "adapter.h"
#include "json_writer.h"
#include "zel_os.h"

namespace {

// Reads one lane's receiver state over two register paths: detection through the adapter's shared
// LCB window, the rest through analog registers repeated per lane. Each getter rejects a lane
// above 7 with 1 before touching hardware, and passes a failing access's status back without
// adding a key. The margin getter is the one that also writes: it runs a start sequence, waits,
// reads two raw words and has them turned into a number.
constexpr u8 kLanes = 8;
constexpr u32 kLaneStride = 0x1000;
// LCB window.
constexpr u32 kReceivers = 0x7168;
// Analog registers of a lane.
constexpr u32 kVga = 0x7F4, kCtleShort = 0xA7C, kCtleLpf = 0xA18, kCtleTune = 0xA24;
constexpr u32 kVomLow = 0x630, kVomHigh = 0x634, kVomMode = 0x638, kVomStart = 0x658, kVomSetup = 0x664;
constexpr u32 kVomMeasurements = 16, kVomWaitMs = 500;

u32 Field(u32 word, u32 low, u32 bits)
{
    // The width must stay below 32, as a shift by 32 is undefined; Field(word, 26, 3) takes bits
    // 28:26.
    return (word >> low) & ((1u << bits) - 1);
}

bool Bit(u32 word, u32 bit)
{
    return (word >> bit) & 1u;
}

struct AnalogWrite {
    u32 address;
    u32 value;
};

// What starts one measurement, in order.
const AnalogWrite kVomSequence[] = {
    {kVomHigh, 0}, {kVomLow, 0}, {kVomSetup, 0x21060F}, {kVomMode, 3}, {kVomStart, 0x2000},
};

} // namespace

double PCIeVomResult(u32 a, u32 b)
{
    // Both levels drop the low eight bits and count in steps of 0.125. For b = 0x2000 and a =
    // 0x1000, p is 4, q is 2, d is 2 and r is 24, so the result is -16 / 1.5, about -10.67.
    const double p = (double)(b >> 8) * 0.125;
    const double q = (double)(a >> 8) * 0.125;
    // Keeps d above zero for the two divisions that follow.
    if (!(p > q))
        return 0.0;
    const double d = p - q;
    const double r = (21.0 * p - 18.0 * q) / d;
    return (r - 40.0) / (3.0 / d);
}

u32 PCIeRxOndel::ReadAnalog(u8 lane, u32 address, u32 &value)
{
    // Lane 3's kVga is read at 0x37F4, for example.
    return GetCurrentAdapter()->ReadAnalogPCIe(address + kLaneStride * lane, &value);
}

u32 PCIeRxOndel::WriteAnalog(u8 lane, u32 address, u32 value)
{
    return GetCurrentAdapter()->WriteAnalogPCIe(address + kLaneStride * lane, value);
}

u32 PCIeRxOndel::GetRxDetect(u8 lane, JSONWriter &json)
{
    if (lane >= kLanes)
        return 1;
    u32 word = 0;
    const u32 status = GetCurrentAdapter()->ExecutePCIeLCB(kReceivers, word, PCIE_LCB_READ);
    // One word covers the eight lanes, with lane n's flag at bit n.
    if (status == 0)
        json.AddKeyValue("RX-DETECT", Bit(word, lane));
    return status;
}

u32 PCIeRxOndel::GetVGA(u8 lane, JSONWriter &json)
{
    if (lane >= kLanes)
        return 1;
    // A single read feeds all nine keys, so they describe the same moment.
    u32 word = 0;
    const u32 status = ReadAnalog(lane, kVga, word);
    if (status != 0)
        return status;
    json.AddKeyValue("VGA-GAIN-1", Field(word, 0, 7));
    json.AddKeyValue("VGA-GAIN-1-STABLE", Bit(word, 8));
    json.AddKeyValue("VGA-GAIN-2-STABLE", Bit(word, 29));
    json.AddKeyValue("VGA-SHORT-CH", Bit(word, 25));
    json.AddKeyValue("VGA-FSM-STATE", Field(word, 26, 3));
    json.AddKeyValue("EVEN-VGA-GAIN-2", Field(word, 9, 7));
    json.AddKeyValue("EVEN-VGA-2-STABLE", Bit(word, 30));
    json.AddKeyValue("ODD-VGA-GAIN-2", Field(word, 17, 7));
    json.AddKeyValue("ODD-VGA-2-STABLE", Bit(word, 31));
    return 0;
}

u32 PCIeRxOndel::GetCtle(u8 lane, JSONWriter &json)
{
    if (lane >= kLanes)
        return 1;
    // Everything is read before the first key is added.
    const u32 addresses[] = {kVga, kCtleShort, kCtleLpf, kCtleTune, kCtleTune};
    u32 words[5] = {};
    for (size_t i = 0; i < 5; i++) {
        const u32 status = ReadAnalog(lane, addresses[i], words[i]);
        if (status != 0)
            return status;
    }
    // Either register can mark the channel short, and a short channel also forces CTLE-BP to 1
    // below.
    const bool shortChannel = Bit(words[1], 1) || Bit(words[0], 25);
    json.AddKeyValue("CTLE-SHORT-CH", shortChannel);
    json.AddKeyValue("CTLE-LPF-R1-SEL", Field(words[2], 2, 3));
    json.AddKeyValue("CTLE-BP", (u32)(Bit(words[3], 10) || shortChannel));
    json.AddKeyValue("CTLE-TUNE", Field(words[4], 0, 10));
    return 0;
}

u32 PCIeRxOndel::GetVOM(u8 lane, JSONWriter &json)
{
    if (lane >= kLanes)
        return 1;
    double results[kVomMeasurements] = {};
    for (u32 k = 0; k < kVomMeasurements; k++) {
        for (const AnalogWrite &write : kVomSequence) {
            const u32 status = WriteAnalog(lane, write.address, write.value);
            if (status != 0)
                return status;
        }
        // Sixteen rounds block the caller for at least 8 seconds; a failing access ends the run
        // early with no key.
        ZelDelayMilliseconds(kVomWaitMs);
        u32 a = 0, b = 0;
        u32 status = ReadAnalog(lane, kVomHigh, a);
        if (status == 0)
            status = ReadAnalog(lane, kVomLow, b);
        if (status != 0)
            return status;
        results[k] = PCIeVomResult(a, b);
    }
    json.AddKeyValue("VOM", (results[7] + results[8]) / 2.0);
    return 0;
}
