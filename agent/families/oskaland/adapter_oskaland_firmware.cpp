// Adapter_Oskaland's firmware commands: the firmware status, the LESM
// states, the DNL engine's reset, DNL P-Store words, the firmware's PHY and
// link management, and the health configuration, events and clearing.
#include <cstdio>
#include <string>
#include <vector>

#include "adapter_oskaland.h"
#include "admin_queue_ctrl_status_okl.h"
#include "command_checks.h"
#include "json_writer.h"
#include "number_word.h"
#include "register_explorer.h"

namespace {

// Flags of the link-status data as the status report names them.
struct FirmwareFlag {
    const char *key;
    u8 byte, mask;
};
constexpr FirmwareFlag kFirmwareFlags[] = {
    {"TOPOLOGY-CONFLICT", 0, 0x01},   {"MEDIA-CONFLICT", 0, 0x02},      {"NETLIST-CORRUPTED", 0, 0x04},
    {"UNREACHABLE-PORT", 0, 0x10},    {"UNDERUTILIZED-PORT", 0, 0x20},  {"UNDERUTILIZED-MEDIA", 0, 0x40},
    {"UNSUPPORTED-MEDIA", 0, 0x80},   {"LINK-CONFIG-ERROR", 1, 0x01},   {"QUALIFIED-MODULE", 3, 0x80},
};
const char *const kPowerClasses[] = {"Class 1", "Class 2", "Class 3", "Class 4"};
constexpr size_t kLesmStates = 4;

// The P-Store ranges of the two contexts.
struct StoreRange {
    const char *context;
    u32 first, last;
};
constexpr StoreRange kStoreRanges[] = {{"PORT", 0x00, 0x47}, {"GLOBAL", 0x48, 0x6F}};
constexpr u32 kLastStore = 0x6F;

// One or two hexadecimal digits up to the last P-Store word; an empty value
// is no address.
bool StoreAddress(const std::string &value, u32 *address)
{
    u64 number = 0;
    if (value.size() > 2 || !ReadHexDigits(value, kLastStore, &number))
        return false;
    *address = static_cast<u32>(number);
    return true;
}

bool IsStoreAddress(const std::string &value)
{
    u32 address = 0;
    return StoreAddress(value, &address);
}

bool IsHealthScope(const std::string &value) { return value == "PF" || value == "ALLPF" || value == "GLOBAL"; }

std::string FirmwareHex(u32 value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

const std::string &Entry(const std::vector<std::string> &list, size_t i)
{
    static const std::string kUnknown = "UNKNOWN";
    return i < list.size() ? list[i] : kUnknown;
}

} // namespace

u32 Adapter_Oskaland::StrictPhyAndSideWords(const std::list<std::string> &words)
{
    OskalandWords strict({}, OskalandWords::Style::kStrict);
    return strict.Read(*this, words) != 0 ? 1 : 0;
}

u32 Adapter_Oskaland::OnlyPhyWords(const std::list<std::string> &words)
{
    for (const std::string &word : words)
        if (word.rfind("PHY:", 0) != 0)
            return 1;
    return StrictPhyAndSideWords(words);
}

u32 Adapter_Oskaland::FwGetStatus(std::list<std::string> &words, std::string &result)
{
    if (StrictPhyAndSideWords(words) != 0)
        return 1;
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    if (!queue)
        return ZEL_NOT_IMPLEMENTED;
    ozuk_aqc_get_link_status_data data{};
    if (queue->GetAQLinkStatus(data) != 0)
        data = ozuk_aqc_get_link_status_data{};
    const u8 *bytes = reinterpret_cast<const u8 *>(&data);
    JSONWriter w;
    for (const FirmwareFlag &flag : kFirmwareFlags)
        w.AddKeyValue(flag.key, (bytes[flag.byte] & flag.mask) != 0);
    w.AddKeyValue("MODULE-POWER-CLASS", kPowerClasses[bytes[9] & 0x3]);
    std::string version, status;
    queue->GetDNLStatus(version, status);
    w.AddKeyValue("DNL-STATUS", status.empty() ? "FAILED-READ" : status);
    GetPortNumberMappingByPF((int)functionNumber);
    w.AddKeyValue("MAC-PORT", ownPortMapping.macPort);
    w.AddKeyValue("LANE-0-PMD", ownPortMapping.pmdSerdesNumber);
    w.AddKeyValue("CAGE-TYPE", CageTypeName(ownPortMapping.cageType));
    result = w.GetJsonString();
    return 0;
}

u32 Adapter_Oskaland::FwGetLesmStates(std::list<std::string> &words, std::string &result)
{
    if (StrictPhyAndSideWords(words) != 0)
        return 1;
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    if (!queue)
        return ZEL_NOT_IMPLEMENTED;
    u32 milliseconds = 0;
    if (queue->LESMStateTimer(milliseconds) != 0)
        milliseconds = 0;
    std::vector<std::string> timeouts, types;
    queue->LESMStateTimeout(timeouts);
    queue->LESMPhyTypes(types);
    std::vector<std::vector<std::string>> fecs(kLesmStates);
    const u32 status = queue->LESMFecModes(fecs);
    JSONWriter w;
    w.AddKeyValue("LESM-STATE-0-TIMEOUT", milliseconds ? std::to_string(milliseconds) + " ms" : "DISABLED");
    // A read that failed left its list short: the missing entries are
    // "UNKNOWN", never read past the list.
    for (size_t i = 0; i < kLesmStates; i++) {
        const std::string state = "LESM-STATE-" + std::to_string(i + 1);
        w.AddKeyValue(state, std::vector<std::string>{Entry(types, i), Entry(timeouts, i)});
        w.AddKeyValue(state + "-ENABLED-FECS", fecs[i]);
    }
    result = w.GetJsonString();
    return status;
}

u32 Adapter_Oskaland::DNLEngineReset(std::list<std::string> &words)
{
    if (StrictPhyAndSideWords(words) != 0)
        return 1;
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    return queue ? queue->DNLRunCommand(DNL_RUN_RESET, 0, false) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Oskaland::ReadDNLpStore(std::list<std::string> &words, std::string &result)
{
    auto isContext = [](const std::string &v) { return v == "PORT" || v == "GLOBAL"; };
    auto isStart = [](const std::string &v) { return v == "ALL" || IsStoreAddress(v); };
    OskalandWords read({{"C:", isContext}, {"A:", isStart}, {"E:", IsStoreAddress}}, OskalandWords::Style::kStrict);
    if (read.Read(*this, words) != 0 || !read.Has("C:") || !read.Has("A:"))
        return 1;
    const StoreRange &range = read.Value("C:") == "PORT" ? kStoreRanges[0] : kStoreRanges[1];
    u32 first = range.first, last = range.last;
    if (read.Value("A:") != "ALL") {
        if (!StoreAddress(read.Value("A:"), &first))
            return 1;
        last = first;
        if (read.Has("E:") && !StoreAddress(read.Value("E:"), &last))
            return 1;
        if (first < range.first || last > range.last || last < first)
            return 1;
    }
    Phy *current = getCurrentPhy();
    RegisterExplorer *explorer = current ? current->getRegisterExplorer() : nullptr;
    if (!explorer)
        return ZEL_NOT_IMPLEMENTED;
    JSONWriter w;
    for (u32 address = first; address <= last; address++) {
        u32 value = 0;
        if (const u32 status = explorer->ReadDNLpStore(range.context, address, value))
            return status;
        w.AddKeyValue(FirmwareHex(address, 2), FirmwareHex(value, 8));
    }
    result = w.GetJsonString();
    return 0;
}

u32 Adapter_Oskaland::EnableFWManagement(std::list<std::string> &words)
{
    OskalandWords read({{"PM:", OskalandWords::IsBool}, {"LM:", OskalandWords::IsBool}, {"ALL:", OskalandWords::IsBool}});
    if (read.Read(*this, words) != 0)
        return 1;
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    if (!queue)
        return ZEL_NOT_IMPLEMENTED;
    auto choice = [&read](const char *prefix) { return !read.Has(prefix) || OskalandWords::ToBool(read.Value(prefix)); };
    return queue->AQEnableFWManagement(choice("PM:"), choice("LM:"), choice("ALL:"));
}

u32 Adapter_Oskaland::setHealthConfig(std::list<std::string> &words)
{
    // "SIDE:" is no word of this handler: ignored like any other.
    std::list<std::string> own;
    for (const std::string &word : words)
        if (word.rfind("SIDE:", 0) != 0)
            own.push_back(word);
    OskalandWords read({{"CFG:", IsHealthScope}});
    if (words.empty() || read.Read(*this, own) != 0 || !read.Has("CFG:"))
        return 1;
    SharedAQ *shared = SharedQueue();
    return shared ? shared->SetHealthConfig(this, read.Value("CFG:")) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Oskaland::getHealthEvents(std::list<std::string> &words, std::string &result)
{
    if (OnlyPhyWords(words) != 0)
        return 1;
    SharedAQ *shared = SharedQueue();
    return shared ? shared->GetHealthEvents(this, result) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Oskaland::clearHealthEvents(std::list<std::string> &words)
{
    if (OnlyPhyWords(words) != 0)
        return 1;
    SharedAQ *shared = SharedQueue();
    return shared ? shared->ClearHealthEvents(this) : ZEL_NOT_IMPLEMENTED;
}
