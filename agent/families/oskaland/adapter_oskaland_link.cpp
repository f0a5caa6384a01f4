// Adapter_Oskaland's link reports: "LINK GET-STATUS" (the firmware's link
// status, the autonegotiation state and abilities, the active PHY
// capabilities and the FEC codeword counters) and "LINK GET-STATUS-BAR"
// (PCIe speed and width, faults, FEC mode, speed and mode, packet counters
// and wire speed).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "adapter_oskaland.h"
#include "admin_queue_ctrl_status_okl.h"
#include "dorv.h"
#include "json_writer.h"
#include "oskaland_words.h"
#include "pcie_link.h"
#include "phy_ctrl_status.h"
#include "register_explorer.h"

namespace {

constexpr u32 kAnStateStore = 21;
const char *const kEmptyObject = "{\r\n}";

// One flag of the link-status data: byte, bit, key.
struct StatusFlag {
    // The byte is an index into the raw buffer and the bit counts from the least significant one,
    // so {2, 5} tests mask 0x20 of the third byte.
    u8 byte, bit;
    const char *key;
};
// Keys go into the report in table order. The first two entries test the same bit, so
// "MAC-LINK-UP" and "LINK-UP" always agree. FecMode() also reads the "FEC-ENABLED" bit, {3, 3}, as
// its last resort.
constexpr StatusFlag kStatusFlags[] = {
    {2, 0, "MAC-LINK-UP"},         {2, 0, "LINK-UP"},          {2, 1, "LINK-FAULT"},
    {2, 2, "TX-LOCAL-FAULT"},      {2, 3, "RX-LOCAL-FAULT"},   {2, 4, "REMOTE-FAULT"},
    {2, 5, "EXTERNAL-PORT-LINK-UP"}, {2, 6, "MEDIA-AVAILABLE"}, {2, 7, "SIGNAL-DETECT"},
    {3, 0, "AN-COMPLETED"},        {3, 1, "LP-AN-ABILITY"},    {3, 2, "PARALLEL-DETECTION-FAULT"},
    {3, 3, "FEC-ENABLED"},         {3, 4, "LOW-POWER"},        {3, 5, "TX-LINK-PAUSE"},
    {3, 6, "RX-LINK-PAUSE"},       {4, 0, "PHY-TEMPERATURE-ALARM"}, {4, 1, "EXCESSIVE-LINK-ERRORS"},
};

// Bits of the active capability byte (16) of the PHY capabilities.
constexpr StatusFlag kCapabilityFlags[] = {
    {16, 4, "AN-MODE-ENABLED"}, {16, 5, "MODULE-QUAL-ENABLED"}, {16, 6, "LESM-ENABLED"}, {16, 7, "AUTO-FEC-ENABLED"}};

// The hardware statistics words the status bar adds up.
constexpr unsigned kTxUnicast = 7, kTxMulticast = 8, kTxBroadcast = 9, kRxUnicast = 1, kRxMulticast = 2,
                   kRxBroadcast = 3, kTxErrors = 11, kCrcErrors = 15;

// There is no bounds check: the buffer must be longer than the largest byte index of the table
// used with it, 4 for kStatusFlags and 16 for kCapabilityFlags.
bool Bit(const u8 *bytes, const StatusFlag &flag) { return (bytes[flag.byte] >> flag.bit) & 1; }

// Little-endian whatever the host: bytes 0x34, 0x12 give 0x1234.
u16 Get16(const u8 *bytes, size_t at) { return static_cast<u16>(bytes[at] | bytes[at + 1] << 8); }

u64 Get64(const u8 *bytes, size_t at)
{
    u64 value = 0;
    // Each byte is widened to u64 before the shift. Left as a promoted int, it would be shifted by
    // up to 56 bits, which is undefined from 32 on.
    for (size_t i = 0; i < 8; i++)
        value |= static_cast<u64>(bytes[at + i]) << (8 * i);
    return value;
}

const char *FecMode(const u8 *status)
{
    // The lowest set bit wins, so the order of the tests matters: 0x06 in byte 8 gives "RS-528",
    // not "RS-544".
    if (status[8] & 0x01)
        return "BASE-R";
    if (status[8] & 0x02)
        return "RS-528";
    if (status[8] & 0x04)
        return "RS-544";
    // With none of the three bits set, the FEC-enabled flag in byte 3 alone decides between
    // "BASE-R" and "NO".
    return status[3] & 0x08 ? "BASE-R" : "NO";
}

} // namespace

// The link-status data, all zero when it cannot be read.
void Adapter_Oskaland::ReadLinkStatus(u8 (&bytes)[32])
{
    // Cleared first because a missing queue or a failed read returns silently. Callers then see a
    // link that is down, without faults, and the speed and mode come out as "UNKNOWN".
    std::memset(bytes, 0, sizeof bytes);
    ozuk_aqc_get_link_status_data data{};
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    if (queue && queue->GetAQLinkStatus(data) == 0)
        std::memcpy(bytes, &data, sizeof bytes);
}

// "FEC-MODE", "LINK-SPEED" (the lowest set bit of the speed mask; a bit past
// the name table is "UNKNOWN") and "LINK-MODE" of the link-status data.
void Adapter_Oskaland::AddLinkModeKeys(JSONWriter &w, const u8 *status)
{
    // Both reports share these keys. The buffer must hold all 32 bytes, since the second PHY type
    // word ends at byte 31.
    w.AddKeyValue("FEC-MODE", FecMode(status));
    const u16 speeds = Get16(status, 10);
    std::string speed = "UNKNOWN";
    // __builtin_ctz is undefined for zero, so an empty mask has to be caught first. A mask of
    // 0x0024 gives bit 2 and thus linkSpeedNames[2]; bit 5 is ignored.
    if (speeds != 0) {
        const unsigned bit = static_cast<unsigned>(__builtin_ctz(speeds));
        if (bit < linkSpeedNames.size())
            speed = linkSpeedNames[bit];
    }
    w.AddKeyValue("LINK-SPEED", speed);
    // Two 64-bit PHY type words, of which the low one has precedence: the high one is looked at
    // only when the low one is zero. The flag in the call tells the lookup which word it was
    // given.
    const u64 low = Get64(status, 16), high = Get64(status, 24);
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    std::string mode = "UNKNOWN";
    if (queue && low != 0)
        mode = queue->GetLinkGetStatusPhyType(low, false);
    else if (queue && high != 0)
        mode = queue->GetLinkGetStatusPhyType(high, true);
    w.AddKeyValue("LINK-MODE", mode);
}

// The result is assigned only at the end, so an early return leaves the caller's string as it was.
// Refused words give 1, and a missing component gives ZEL_NOT_IMPLEMENTED before anything is read.
u32 Adapter_Oskaland::LinkGetStatus(std::list<std::string> &words, std::string &result)
{
    OskalandWords strict({}, OskalandWords::Style::kStrict);
    if (strict.Read(*this, words) != 0)
        return 1;
    AdminQueueCtrlStatusOKL *queue = AdminQueue();
    PhyCtrlStatus *serdes = SerdesControl();
    Phy *current = getCurrentPhy();
    RegisterExplorer *explorer = current ? current->getRegisterExplorer() : nullptr;
    if (!queue || !serdes || !explorer)
        return ZEL_NOT_IMPLEMENTED;

    u8 status[32];
    ReadLinkStatus(status);
    JSONWriter w;
    for (const StatusFlag &flag : kStatusFlags)
        w.AddKeyValue(flag.key, Bit(status, flag));
    AddLinkModeKeys(w, status);
    // A link that is down restarts the FEC totals.
    if (!(status[2] & 0x01))
        serdes->ClearAllFECCounters();

    u32 anState = 0;
    if (const u32 read = explorer->ReadDNLpStore("PORT", kAnStateStore, anState))
        return read;
    // Tests bits 11 to 13, as the shift binds tighter than the mask: 0x1800 gives 3 and counts as
    // on, 0x0400 gives 0 and counts as off.
    const bool autoNegotiation = (anState >> 11 & 0x7) != 0;
    w.AddKeyValue("AUTO-NEG-STATUS", autoNegotiation);
    // Both lists stay empty when autonegotiation is off, but their keys are still written, so the
    // report keeps the same keys.
    std::vector<std::string> local, remote;
    if (autoNegotiation) {
        if (const u32 read = queue->GetANAbilitiesPhyPStores(local, remote))
            return read;
    }
    w.AddKeyValue("LOCAL-AN-ABILITIES", local);
    w.AddKeyValue("REMOTE-AN-ABILITIES", remote);

    ozuk_aqc_get_phy_caps_data caps{};
    // A failed read is not an error here. The structure is reset so that nothing the call left in
    // it reaches the flags, which then all read false.
    if (queue->GetAQPhyAbilities(false, 4, caps) != 0)
        caps = ozuk_aqc_get_phy_caps_data{};
    const u8 *capabilities = reinterpret_cast<const u8 *>(&caps);
    for (const StatusFlag &flag : kCapabilityFlags)
        w.AddKeyValue(flag.key, Bit(capabilities, flag));

    u64 rsUncorrected = 0, rsCorrected = 0;
    // The uncorrected count comes first in the call, while the report writes the corrected one
    // first. Swapping the arguments would compile without complaint, as both are u64.
    if (const u32 read = serdes->GetRsFecCountersMTIP(rsUncorrected, rsCorrected))
        return read;
    w.AddKeyValue("RS-FEC-CORRECTED-WORDS", rsCorrected);
    w.AddKeyValue("RS-FEC-UNCORRECTED-WORDS", rsUncorrected);
    bool seen = false;
    u16 baseRUncorrected = 0, baseRCorrected = 0;
    // Unlike the reads above, a failure here does not end the report: the status is kept and
    // returned after the result is set, so a non-zero return can come with a complete report.
    const u32 baseR = serdes->GetBaseRFecStats(seen, baseRUncorrected, baseRCorrected);
    w.AddKeyValue("BASE-R-FEC-UNCORRECTED-WORDS", baseRUncorrected);
    w.AddKeyValue("BASE-R-FEC-CORRECTED-WORDS", baseRCorrected);
    result = w.GetJsonString();
    return result == kEmptyObject ? ZEL_NOT_IMPLEMENTED : baseR;
}

u32 Adapter_Oskaland::LinkGetStatusBar(std::list<std::string> &words, std::string &result)
{
    OskalandWords strict({}, OskalandWords::Style::kStrict);
    if (strict.Read(*this, words) != 0)
        return 1;
    Phy *current = getCurrentPhy();
    PCIeLink *link = current ? current->getPCIeLinkObj() : nullptr;
    float speed = 0;
    u32 width = 0;
    std::string aspm;
    // The values are reset on failure because the call may have changed them. With no link object
    // or a failed read, the report shows "0 GT/s" and width 0 and goes on.
    if (link && link->GetLinkStatusRoot(speed, width, aspm) != 0) {
        speed = 0;
        width = 0;
    }
    JSONWriter w;
    char text[32];
    // The 9 fills the '*' as the number of significant digits, and %g drops trailing zeros: 2.5
    // prints as "2.5 GT/s" and 8 as "8 GT/s".
    std::snprintf(text, sizeof text, "%.*g GT/s", 9, static_cast<double>(speed));
    w.AddKeyValue("PCIE-SPEED", text);
    w.AddKeyValue("PCIE-LINK-WIDTH", width);
    u8 status[32];
    ReadLinkStatus(status);
    // Mask 0x0C joins bits 2 and 3, the transmit and receive local faults that kStatusFlags lists
    // separately; either one sets this key.
    w.AddKeyValue("LOCAL-FAULT", (status[2] & 0x0C) != 0);
    w.AddKeyValue("REMOTE-FAULT", (status[2] & 0x10) != 0);
    w.AddKeyValue("MAC-LINK-UP", (status[2] & 0x01) != 0);
    AddLinkModeKeys(w, status);

    // Asks for the statistics before the refresh, so an adapter without them is refused with 1 and
    // GetStats() is not run.
    if (!DorvGetHardwareStatsStruct(&adapterNode))
        return 1;
    // The counters are reported after the refresh: before it they would lag
    // one poll behind (zeros on the first call).
    if (const u32 refresh = GetStats())
        return refresh;
    // The block is read as an array of u64 words indexed by the constants above, so it must reach
    // at least word 15.
    const auto *counters = static_cast<const u64 *>(DorvGetHardwareStatsStruct(&adapterNode));
    w.AddKeyValue("GOOD-TRANSMITS", counters[kTxUnicast] + counters[kTxMulticast] + counters[kTxBroadcast]);
    w.AddKeyValue("GOOD-RECEIVES", counters[kRxUnicast] + counters[kRxMulticast] + counters[kRxBroadcast]);
    w.AddKeyValue("TRANSMIT-ERRORS", counters[kTxErrors]);
    w.AddKeyValue("RECEIVE-ERRORS", counters[kCrcErrors]);
    if (const u32 rate = DorvCalculateCurrentWireSpeed(&adapterNode))
        return rate;
    // Read after the wire speed calculation has succeeded. Missing diagnostics give 0 for both
    // rates instead of an error.
    const _DIAG_STATS *diags = DorvGetDiagsStatsStruct(&adapterNode);
    w.AddKeyValue("TX-MBPS", diags ? diags->TransmitMbps : 0);
    w.AddKeyValue("RX-MBPS", diags ? diags->ReceiveMbps : 0);
    result = w.GetJsonString();
    return result == kEmptyObject ? ZEL_NOT_IMPLEMENTED : 0;
}
