// Adapter_Oskaland's test packets: the packet settings in the adapter's own
// transmit/receive parameter record (size, random size and data, format,
// reset, link status) and destination address, their report, and the
// transmit worker that copies the record when it starts.
#include <cstdio>
#include <list>
#include <optional>
#include <string>

#include "adapter_oskaland.h"
#include "command_checks.h"
#include "json_writer.h"
#include "number_word.h"
#include "oskaland_words.h"
#include "io_controller.h"

namespace {

constexpr u64 kMarching = 0xFFFFFFFFFF020000ull;
constexpr s32 kSmallestSize = 48, kLargestSize = 9720;

// Packet formats: code, name, and whether "F:" takes the name.
struct PacketFormat {
    u64 code;
    const char *name;
    bool settable;
};
constexpr PacketFormat kFormats[] = {
    {0xFFFFFFFFFF000003ull, "USER-DEFINED-NO-HEADER", false},
    {0xFFFFFFFFFF000005ull, "RAW-ALL-FF", false},
    {0xFFFFFFFFFF000006ull, "RAW-ALL-AA", false},
    {0xFFFFFFFFFF010000ull, "LEGACY", false},
    {0xFFFFFFFFFF010001ull, "LEGACY-RANDOM", false},
    {0xFFFFFFFFFF010003ull, "LEGACY-USER", false},
    {0xFFFFFFFFFF010004ull, "LEGACY-ALL-00", false},
    {0xFFFFFFFFFF010005ull, "LEGACY-ALL-FF", false},
    {0xFFFFFFFFFF010007ull, "LEGACY-PATTERN", false},
    {kMarching, "MARCHING", true},
    {0xFFFFFFFFFF020001ull, "RANDOM", true},
    {0xFFFFFFFFFF020003ull, "USER-DEFINED", false},
    {0xFFFFFFFFFF020004ull, "ALL-00", true},
    {0xFFFFFFFFFF020005ull, "ALL-FF", true},
    {0xFFFFFFFFFF020006ull, "ALL-AA", true},
    {0xFFFFFFFFFF020007ull, "ALL-5A", true},
};

const PacketFormat *SettableFormat(const std::string &name)
{
    for (const PacketFormat &f : kFormats)
        if (f.settable && name == f.name)
            return &f;
    return nullptr;
}

// Decimal digits of a signed 16-bit number within the packet sizes.
bool IsPacketSize(const std::string &value)
{
    u64 size = 0;
    return ReadDecimal(value, kLargestSize, &size) && size >= static_cast<u64>(kSmallestSize);
}

bool IsAddress(const std::string &value)
{
    return value.size() == 12 && value.find_first_not_of("1234567890abcdefABCDEF") == std::string::npos;
}

// The settings a command gives, before any is stored.
struct Pending {
    std::optional<u64> format;
    std::optional<std::string> address;
    std::optional<bool> randomData, reset, randomSize, ignoreLink;
    std::optional<u32> size, minSize, maxSize;

    void Defaults()
    {
        format = kMarching;
        address = "FFFFFFFFFFFF";
        randomData = false;
        reset = true;
        size = 1512;
        randomSize = false;
        maxSize = 1024;
        minSize = 64;
    }
};

} // namespace

_DORV_TXRX_PARAMETERS Adapter_Oskaland::InitialTransmitParameters()
{
    _DORV_TXRX_PARAMETERS p{};
    p.PacketsToSend = 0xFFFFFFFFu;
    p.PacketSize = 1512;
    p.MinRandomPacketSize = 64;
    p.MaxRandomPacketSize = 1024;
    p.PacketFormat = kMarching;
    p.PacketVerifyPercentage = 100;
    p.AcceptBroadcastPackets = 1;
    return p;
}

_DORV_TXRX_PARAMETERS Adapter_Oskaland::TransmitParameters()
{
    u32 count = 0;
    getPacketsCount(&count);
    if (count != 0)
        txrxParameters.PacketsToSend = count;
    return txrxParameters;
}

u32 Adapter_Oskaland::SetPacketConfig(std::list<std::string> &words)
{
    if (txThreadRunning && txThread) {
        vexasend("WARNING: TX Thread not created.\r\n", PRI_SILENT);
        return 0;
    }
    const auto check = [](bool (*test)(const std::string &)) { return OskalandWords::Check(test); };
    Pending pending;
    // Each word in turn, so that M:DEFAULT sits between the words around it.
    for (const std::string &word : words) {
        OskalandWords read({{"EN-RND-DATA:", check(OskalandWords::IsBool)},
                            {"EN-RND-SIZE:", check(OskalandWords::IsBool)},
                            {"MIN-RND-SIZE:", check(IsPacketSize)},
                            {"MAX-RND-SIZE:", check(IsPacketSize)},
                            {"SIZE:", check(IsPacketSize)},
                            {"RESET:", check(OskalandWords::IsBool)},
                            {"I:", check(OskalandWords::IsBool)},
                            {"F:", [](const std::string &v) { return SettableFormat(v) != nullptr; }},
                            {"A:", check(IsAddress)},
                            {"M:", {}}},
                           OskalandWords::Style::kStrict);
        if (read.Read(*this, {word}) != 0)
            return 1;
        const auto flag = [&](const char *key, std::optional<bool> &into) {
            if (read.Has(key))
                into = OskalandWords::ToBool(read.Value(key));
        };
        const auto size = [&](const char *key, std::optional<u32> &into) {
            if (read.Has(key))
                into = static_cast<u32>(CheckedDecimal(read.Value(key)));
        };
        flag("EN-RND-DATA:", pending.randomData);
        flag("EN-RND-SIZE:", pending.randomSize);
        flag("RESET:", pending.reset);
        flag("I:", pending.ignoreLink);
        size("MIN-RND-SIZE:", pending.minSize);
        size("MAX-RND-SIZE:", pending.maxSize);
        size("SIZE:", pending.size);
        if (read.Has("F:"))
            pending.format = SettableFormat(read.Value("F:"))->code;
        if (read.Has("A:"))
            pending.address = read.Value("A:");
        if (read.Value("M:") == "DEFAULT")
            pending.Defaults();
    }
    _DORV_TXRX_PARAMETERS &p = txrxParameters;
    if (pending.minSize && pending.maxSize ? *pending.maxSize < *pending.minSize
        : pending.maxSize                  ? *pending.maxSize < p.MinRandomPacketSize
        : pending.minSize                  ? *pending.minSize > p.MaxRandomPacketSize
                                           : false)
        return 1;
    if (pending.format)
        p.PacketFormat = *pending.format;
    if (pending.reset)
        p.DontResetAdapter = !*pending.reset;
    if (pending.ignoreLink)
        p.IgnoreLinkStatus = *pending.ignoreLink;
    if (pending.randomData)
        p.GenerateRandomPacketData = *pending.randomData;
    if (pending.randomSize)
        p.GenerateRandomPacketSize = *pending.randomSize;
    if (pending.minSize)
        p.MinRandomPacketSize = *pending.minSize;
    if (pending.maxSize)
        p.MaxRandomPacketSize = *pending.maxSize;
    if (pending.size)
        p.PacketSize = *pending.size;
    if (pending.address)
        setPacketDestAddress(CheckedHexDigits(*pending.address));
    return 0;
}

u32 Adapter_Oskaland::GetPacketConfig(std::list<std::string> &, std::string &result)
{
    const _DORV_TXRX_PARAMETERS &p = txrxParameters;
    char address[13];
    for (int i = 0; i < 6; i++)
        std::snprintf(address + 2 * i, 3, "%02X", packetDestAddress[i]);
    const char *format = "ERROR";
    for (const PacketFormat &f : kFormats)
        if (f.code == p.PacketFormat)
            format = f.name;
    JSONWriter w;
    w.AddKeyValue("DESTINATION-ADDRESS", std::string(address));
    w.AddKeyValue("ENABLE-RANDOM-PACKET-DATA", p.GenerateRandomPacketData != 0);
    w.AddKeyValue("ENABLE-RANDOM-PACKET-SIZE", p.GenerateRandomPacketSize != 0);
    w.AddKeyValue("MIN-RANDOM-PACKET-SIZE", p.MinRandomPacketSize);
    w.AddKeyValue("MAX-RANDOM-PACKET-SIZE", p.MaxRandomPacketSize);
    w.AddKeyValue("PACKET-SIZE", p.PacketSize);
    w.AddKeyValue("RESET-ADAPTER", p.DontResetAdapter == 0);
    w.AddKeyValue("IGNORE-LINK-STATUS", p.IgnoreLinkStatus != 0);
    w.AddKeyValue("PACKET-FORMAT", format);
    result = w.GetJsonString();
    return 0;
}
