// Adapter_Brenmoor: the PCIe core's error latches (framing, LTSSM, elastic
// buffer) and the four PCIe device event counters with their LBC feature
// and configuration, and the PCIe summary.
#include <cstdio>
#include <map>

#include "adapter_brenmoor.h"
#include "function_info.h"
#include "json_writer.h"
#include "pcie_link_ondel.h"

namespace {

constexpr u32 kFramingErrors = 0x71EC, kLtssmErrors = 0x7180, kLtssmErrors2 = 0x7184, kElasticBuffer = 0x7174;
constexpr u32 kCounterControl = 0x9C48C, kCounterTypes = 0x9C490, kThresholds = 0x9C494, kCounts = 0x9C4A4;
constexpr u32 kStartAll = 1u << 31, kStopAll = 1u << 30, kResetAll = 1u << 29, kWideMode = 1u << 28;

struct CounterType {
    u32 code;
    const char *name;
};
constexpr CounterType kCounterTypeNames[] = {
    {0, "CYCLES"},        {16, "BAD-REQUEST-TLP"},        {17, "BAD-COMPLETIONS"},
    {18, "COMPLETION-TIMEOUT"}, {19, "POISONED-TLP"},     {20, "ECRC-CHECK"},
    {49, "RETRY-BUFFER-TIMEOUT"}, {50, "RETRY-BUFFER-REPLAY-ROLL-OVER"}, {80, "RECEIVE-ERROR"},
};
// The spelling the help offers for the bad-request type.
constexpr const char *kBadRequestAlias = "BAD-REQUEST-TLPS";

// The names (by bit) of the set bits, highest bit first.
template <size_t N> std::vector<std::string> SetFlags(u32 value, const char *const (&names)[N])
{
    std::vector<std::string> set;
    for (size_t bit = N; bit-- > 0;)
        if (value >> bit & 1)
            set.push_back(names[bit]);
    return set;
}

// A non-empty text of decimal digits no larger than the limit.
bool SmallNumber(const std::string &text, u32 limit, u32 *number)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *number = static_cast<u32>(std::stoul(text));
    return *number <= limit;
}

} // namespace

u32 Adapter_Brenmoor::GetFramingErrors(std::string &json)
{
    u32 value = 0;
    if (const u32 status = Lcb(kFramingErrors, value, false))
        return status;
    JSONWriter out;
    out.AddKeyValue("FIRST-FRAMING-ERROR-PTR", (value >> 27) & 0xF);
    out.AddKeyValue("FRAMING-ERROR-LIST", SetFlags(value, kPCIeFramingErrorNames));
    json = out.GetJsonString();
    return 0;
}

u32 Adapter_Brenmoor::GetLTSSMErrors(std::string &json)
{
    u32 first = 0, second = 0;
    if (const u32 status = Lcb(kLtssmErrors, first, false))
        return status;
    std::vector<std::string> names = SetFlags(first, kPCIeLtssmErrorNames);
    if (const u32 status = Lcb(kLtssmErrors2, second, false))
        return status;
    if (second & 0x80)
        names.push_back("G3FAILLIMERR");
    if (second & 0x08)
        names.push_back("G2FAILLIMERR");
    JSONWriter out;
    out.AddKeyValue("G3FAILCTR", (second >> 4) & 0x7);
    out.AddKeyValue("G2FAILCTR", second & 0x7);
    out.AddKeyValue("FIRST-LTSSM-ERROR-PTR", second >> 27);
    out.AddKeyValue("LTSSM-ERROR-LIST", names);
    json = out.GetJsonString();
    return 0;
}

u32 Adapter_Brenmoor::GetElasticBufferStatus(JSONWriter &json)
{
    u32 value = 0;
    if (const u32 status = Lcb(kElasticBuffer, value, false))
        return status;
    for (const u32 low : {16u, 0u}) {
        std::vector<std::string> lanes;
        for (u32 lane = 0; lane < 8; lane++)
            if (value >> (low + lane) & 1)
                lanes.push_back(std::to_string(lane));
        json.AddKeyValue(low ? "EB-FULL" : "EB-EMPTY", lanes);
    }
    return 0;
}

u32 Adapter_Brenmoor::ClearFramingErrors()
{
    u32 value = 0;
    if (const u32 status = Lcb(kFramingErrors, value, false))
        return status;
    value = 0xFFF;
    return Lcb(kFramingErrors, value, true);
}

u32 Adapter_Brenmoor::ClearLTSSMErrors()
{
    u32 value = 0;
    if (const u32 status = Lcb(kLtssmErrors, value, false))
        return status;
    value = 0xCFFFFFFFu;
    if (const u32 status = Lcb(kLtssmErrors, value, true))
        return status;
    if (const u32 status = Lcb(kLtssmErrors2, value, false))
        return status;
    value &= ~0x88u;
    return Lcb(kLtssmErrors2, value, true);
}

u32 Adapter_Brenmoor::ClearElasticBuffer()
{
    u32 value = 0;
    if (const u32 status = Lcb(kElasticBuffer, value, false))
        return status;
    value = 0x00FF00FF;
    return Lcb(kElasticBuffer, value, true);
}

u32 Adapter_Brenmoor::GetPcieSummaryStatus(std::string &json)
{
    std::string number;
    if (const u32 status = GetPCIeLinkNumber(number))
        return status;
    JSONWriter out;
    out.AddKeyValue("LINK-NUMBER", number);
    if (const u32 status = GetElasticBufferStatus(out))
        return status;
    json = out.GetJsonString();
    return 0;
}

u32 Adapter_Brenmoor::CounterControl(u32 set)
{
    u32 value = 0;
    if (const u32 status = ReadMac(kCounterControl, &value))
        return status;
    return WriteMac(kCounterControl, value | set);
}

u32 Adapter_Brenmoor::PCIeDeviceStartCounters()
{
    return CounterControl(kStartAll);
}

u32 Adapter_Brenmoor::PCIeDeviceStopCounters()
{
    return CounterControl(kStopAll);
}

u32 Adapter_Brenmoor::PCIeDeviceResetCounters()
{
    return CounterControl(kResetAll);
}

u32 Adapter_Brenmoor::DecodePCIeCounterType(u32 type, std::string &name)
{
    for (const CounterType &row : kCounterTypeNames) {
        if (row.code == type) {
            name = row.name;
            return 0;
        }
    }
    name = "INVALID";
    return 1;
}

u32 Adapter_Brenmoor::PCIeDeviceGetStatus(std::string &json)
{
    u32 control = 0, types = 0;
    if (const u32 status = ReadMac(kCounterControl, &control))
        return status;
    JSONWriter out;
    out.AddKeyValue("COUNTER-MODE", control & kWideMode ? "64" : "32");
    for (u32 n = 0; n < 4; n++) {
        u32 value = 0;
        if (const u32 status = ReadMac(kCounterControl, &value))
            return status;
        if (const u32 status = ReadMac(kCounterTypes, &types))
            return status;
        std::string type;
        DecodePCIeCounterType((types >> (8 * n)) & 0xFF, type);
        u32 threshold = 0, count = 0;
        if (const u32 status = ReadMac(kThresholds + 4 * n, &threshold))
            return status;
        if (const u32 status = ReadMac(kCounts + 4 * n, &count))
            return status;
        JSONWriter counter;
        counter.AddKeyValue("COUNTER-ENABLE", (value >> n & 1) != 0);
        counter.AddKeyValue("LBC-ENABLE", (value >> (4 + n) & 1) != 0);
        counter.AddKeyValue("TYPE", type);
        counter.AddKeyValue("THRESHOLD", threshold & 0xFFFF);
        counter.AddKeyValue("EVENT-COUNTER", count);
        out.AddKeyValue(std::to_string(n), counter);
    }
    json = out.GetJsonString();
    return 0;
}

u32 Adapter_Brenmoor::execLBC(E_LBCSUBCOMMAND sub, i32 counter, i32 value)
{
    u32 control = 0;
    if (ReadMac(kCounterControl, &control) != 0)
        control = 0;
    const u32 lbcBit = 1u << ((4 + counter) & 31);
    switch (static_cast<u32>(sub)) {
    case 0: WriteMac(kCounterControl, control | kStartAll); break;
    case 1: WriteMac(kCounterControl, control | kStopAll); break;
    case 2: WriteMac(kCounterControl, control | kResetAll); break;
    case 3: WriteMac(kCounterControl, control | lbcBit); break;
    case 4: WriteMac(kCounterControl, control & ~lbcBit); break;
    case 5: {
        u32 threshold = 0;
        ReadMac(kThresholds + 4 * counter, &threshold);
        WriteMac(kThresholds + 4 * counter, (threshold & 0xFFFF0000u) | (static_cast<u32>(value) & 0xFFFF));
        break;
    }
    case 6: {
        CFunctionInfo record;
        for (u32 j = 0; j < 4; j++) {
            char name[32];
            std::snprintf(name, sizeof(name), "LBC_%i", static_cast<int>(j));
            record.AddResult(name, std::string(control >> (4 + j) & 1 ? "Enabled" : "Disabled"));
            u32 threshold = 0;
            if (ReadMac(kThresholds + 4 * j, &threshold) != 0)
                threshold = 0;
            std::snprintf(name, sizeof(name), "LBC_THRESHOLD_%i", static_cast<int>(j));
            record.AddResult(name, static_cast<u16>(threshold));
        }
        record.PrintResults(16);
        break;
    }
    default:
        break;
    }
    return 0;
}

// Counter numbers and thresholds are taken whole: a number with other
// characters after it, or one past the range, is refused (the bare modulo
// would wrap 65536 onto counter 0). The help's spelling "BAD-REQUEST-TLPS"
// is taken as "BAD-REQUEST-TLP".
u32 Adapter_Brenmoor::PCIeDeviceConfigureCounters(std::map<std::string, std::string> settings)
{
    u32 result = ZEL_NOT_IMPLEMENTED;
    const auto modify = [this](u32 reg, u32 clear, u32 set) -> u32 {
        u32 value = 0;
        if (const u32 status = ReadMac(reg, &value))
            return status;
        return WriteMac(reg, (value & ~clear) | set);
    };
    const auto width = settings.find("W");
    if (width != settings.end()) {
        if (width->second != "64" && width->second != "32")
            return 1;
        if (const u32 status = modify(kCounterControl, kWideMode, width->second == "64" ? kWideMode : 0))
            return status;
        result = 0;
    }
    const auto index = settings.find("I");
    if (index == settings.end())
        return result;
    const auto enable = settings.find("E"), type = settings.find("T");
    if (enable == settings.end() || type == settings.end())
        return 1;
    u32 counter = 0;
    if (!SmallNumber(index->second, 3, &counter))
        return 1;
    if (enable->second != "TRUE" && enable->second != "FALSE")
        return 1;
    if (const u32 status = modify(kCounterControl, 1u << counter, enable->second == "TRUE" ? 1u << counter : 0))
        return status;
    const std::string typeName = type->second == kBadRequestAlias ? "BAD-REQUEST-TLP" : type->second;
    const CounterType *found = nullptr;
    for (const CounterType &row : kCounterTypeNames)
        if (typeName == row.name)
            found = &row;
    if (!found)
        return 1;
    if (const u32 status = modify(kCounterTypes, 0xFFu << (8 * counter), found->code << (8 * counter)))
        return status;
    const auto lbc = settings.find("LBC");
    if (lbc != settings.end()) {
        if (lbc->second != "TRUE" && lbc->second != "FALSE")
            return 1;
        const u32 bit = 1u << (4 + counter);
        if (const u32 status = modify(kCounterControl, bit, lbc->second == "TRUE" ? bit : 0))
            return status;
    }
    const auto threshold = settings.find("THRES");
    if (threshold != settings.end()) {
        u32 number = 0;
        if (!SmallNumber(threshold->second, 255, &number))
            return 1;
        if (const u32 status = modify(kThresholds + 4 * counter, 0xFFFF, number))
            return status;
    }
    return 0;
}
