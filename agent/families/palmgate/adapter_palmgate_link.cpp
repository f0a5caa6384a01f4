// Adapter_PalmgateNS's "LINK GET-STATUS" (the internal PHY's link from the
// firmware, or the external PHY's link-status component) and "LINK
// GET-STATUS-BAR" (the internal PHY's link, the port's counters and rates),
// with the link-status decodings both share.
#include <cstring>
#include <string>
#include <vector>

#include "adapter_palmgate.h"
#include "admin_queue_ctrl_status.h"
#include "command_checks.h"
#include "dorv.h"
#include "dorv_link.h"
#include "json_writer.h"
#include "link_status.h"
#include "link_status_readings.h"
#include "number_word.h"
#include "palmgate_words.h"
#include "register_explorer.h"

namespace {

constexpr char kEmptyObject[] = "{\r\n}";
constexpr u32 kRefused = 1;
constexpr u32 kAnStatusStore = 21;
constexpr u32 kAnStatusBits = 0x3800; // bits 11-13
constexpr u16 kAbilitiesReportMode = 4;

struct Bit {
    const char *key;
    size_t byte;
    u8 mask;
};
// Keys 2 to 18 of the internal PHY's status: link, autonegotiation and
// extended information bits.
constexpr Bit kStatusBits[] = {
    {"LINK-UP", 2, 0x01},           {"LINK-FAULT", 2, 0x02},
    {"TX-LOCAL-FAULT", 2, 0x04},    {"RX-LOCAL-FAULT", 2, 0x08},
    {"REMOTE-FAULT", 2, 0x10},      {"EXTERNAL-PORT-LINK-UP", 2, 0x20},
    {"MEDIA-AVAILABLE", 2, 0x40},   {"SIGNAL-DETECT", 2, 0x80},
    {"AN-COMPLETED", 3, 0x01},      {"LP-AN-ABILITY", 3, 0x02},
    {"PARALLEL-DETECTION-FAULT", 3, 0x04}, {"FEC-ENABLED", 3, 0x08},
    {"LOW-POWER", 3, 0x10},         {"TX-LINK-PAUSE", 3, 0x20},
    {"RX-LINK-PAUSE", 3, 0x40},     {"PHY-TEMPERATURE-ALARM", 4, 0x01},
    {"EXCESSIVE-LINK-ERRORS", 4, 0x02},
};
// Keys 25 to 28: capability bits of byte 16.
constexpr Bit kCapabilityBits[] = {{"AN-MODE-ENABLED", 16, 0x10},
                                   {"MODULE-QUAL-ENABLED", 16, 0x20},
                                   {"LESM-ENABLED", 16, 0x40},
                                   {"AUTO-FEC-ENABLED", 16, 0x80}};

const u8 *Bytes(const void *record) { return static_cast<const u8 *>(record); }

template <size_t N> void AddBits(JSONWriter &w, const Bit (&bits)[N], const void *record)
{
    for (const Bit &bit : bits)
        w.AddKeyValue(bit.key, (Bytes(record)[bit.byte] & bit.mask) != 0);
}

} // namespace

std::string Adapter_PalmgateNS::FecModeText(const ozuk_aqc_get_link_status_data &data) const
{
    if (data.fec_pacing & 0x01)
        return "BASE-R";
    if (data.fec_pacing & 0x02)
        return "RS-528";
    if (data.fec_pacing & 0x04)
        return "RS-544";
    return data.an_info & 0x08 ? "BASE-R" : "NO";
}

std::string Adapter_PalmgateNS::LinkSpeedText(const ozuk_aqc_get_link_status_data &data) const
{
    for (size_t bit = 0; bit < 16; bit++) {
        if (data.link_speed >> bit & 1)
            return bit < linkSpeedNames.size() ? linkSpeedNames[bit] : "UNKNOWN";
    }
    return "UNKNOWN";
}

std::string Adapter_PalmgateNS::LinkModeText(const ozuk_aqc_get_link_status_data &data,
                                             AdminQueueCtrlStatus &queue) const
{
    if (data.phy_type_low != 0)
        return queue.GetLinkGetStatusPhyType(data.phy_type_low, false);
    if (data.phy_type_high != 0)
        return queue.GetLinkGetStatusPhyType(data.phy_type_high, true);
    return "UNKNOWN";
}

u32 Adapter_PalmgateNS::LinkGetStatus(std::list<std::string> &words, std::string &out)
{
    std::string side;
    // A lane or port text is checked before it is kept: a refused one would
    // otherwise stay for the QLLN PHY's later commands.
    auto keepLane = [this](const std::string &text, bool againstLanes) -> u32 {
        if (!PalmgateWords::IsU16Number(text) || (againstLanes && CheckedDecimal(text) >= lanesPrimaryPhyLine))
            return kRefused;
        laneArgument = text;
        return 0;
    };
    const PalmgateWords read({{"PHY:", PalmgateWords::Phy(*this)},
                              {"SIDE:", PalmgateWords::Store(side)},
                              {"L:", [&](const std::string &lane) { return keepLane(lane, true); }}},
                             PalmgateWords::Others::kIgnore, [&](const std::string &word) -> u32 {
                                 return IsNumber(word) ? keepLane(word, false) : 0;
                             });
    if (const u32 status = read.Read(words))
        return status;

    Phy *current = getCurrentPhy();
    u32 status = 0;
    switch (getCurrentPhyType()) {
    case PHY_TYPE_LDRV: {
        LinkStatus *link = current ? current->getLinkStatusObj() : nullptr;
        if ((side != "LINE" && side != "HOST") || !link)
            return kRefused;
        side == "LINE" ? link->LinkGetStatusLineSide() : link->LinkGetStatusHostSide();
        JSONWriter *json = selectJsonObj("LINK-STATUS");
        out = json ? json->GetJsonString() : kEmptyObject;
        break;
    }
    case PHY_TYPE_QLLN: {
        LinkStatus *link = current ? current->getLinkStatusObj() : nullptr;
        if ((side != "LINE" && side != "HOST") || !link)
            return kRefused;
        phySide = side == "HOST" ? 1 : 0;
        QuillonPortText();
        for (LinkStatusReading reading : kLinkStatusReadings)
            (link->*reading)();
        JSONWriter *json = selectJsonObj("LINK-STATUS");
        out = json ? json->GetJsonString() : kEmptyObject;
        break;
    }
    case PHY_TYPE_PALMGATE_NS: {
        AdminQueueCtrlStatus *queue = current ? current->getAdminQueueObj() : nullptr;
        RegisterExplorer *explorer = current ? current->getRegisterExplorer() : nullptr;
        if (side != "LINE")
            return kRefused;
        if (!queue || !explorer)
            return ZEL_NOT_IMPLEMENTED;
        ozuk_aqc_get_link_status_data data{};
        const bool linkRead = queue->GetAQLinkStatus(data) == 0;
        if (!linkRead)
            std::memset(&data, 0, sizeof(data));
        JSONWriter w;
        w.AddKeyValue("MAC-LINK-UP", linkRead && (data.link_info & 0x01) != 0);
        AddBits(w, kStatusBits, &data);
        w.AddKeyValue("FEC-MODE", FecModeText(data));
        w.AddKeyValue("LINK-SPEED", LinkSpeedText(data));
        w.AddKeyValue("LINK-MODE", LinkModeText(data, *queue));
        u32 anStatus = 0;
        if (const u32 failed = explorer->ReadDNLpStore("PORT", kAnStatusStore, anStatus))
            return failed;
        const bool negotiating = (anStatus & kAnStatusBits) != 0;
        w.AddKeyValue("AUTO-NEG-STATUS", negotiating);
        std::vector<std::string> local, remote;
        if (negotiating) {
            if (const u32 failed = queue->GetANAbilitiesPhyPStores(local, remote))
                return failed;
        }
        w.AddKeyValue("LOCAL-AN-ABILITIES", local);
        w.AddKeyValue("REMOTE-AN-ABILITIES", remote);
        ozuk_aqc_get_phy_caps_data caps{};
        status = queue->GetAQPhyAbilities(false, kAbilitiesReportMode, caps);
        if (status != 0)
            std::memset(&caps, 0, sizeof(caps));
        AddBits(w, kCapabilityBits, &caps);
        out = w.GetJsonString();
        break;
    }
    default:
        return kRefused;
    }
    if (out == kEmptyObject)
        return ZEL_NOT_IMPLEMENTED;
    if (JSONWriter *json = selectJsonObj("LINK-STATUS"))
        json->clear();
    return status;
}

u32 Adapter_PalmgateNS::LinkGetStatusBar(std::list<std::string> &words, std::string &out)
{
    if (const u32 status = PalmgateWords::OnlyPhyAndSideLine(*this).Read(words))
        return status;
    AdminQueueCtrlStatus *queue = JastroQueue();
    if (!queue)
        return ZEL_NOT_IMPLEMENTED;
    ozuk_aqc_get_link_status_data data{};
    if (queue->GetAQLinkStatus(data) != 0)
        std::memset(&data, 0, sizeof(data));
    JSONWriter w;
    w.AddKeyValue("LOCAL-FAULT", (data.link_info & 0x0C) != 0);
    w.AddKeyValue("REMOTE-FAULT", (data.link_info & 0x10) != 0);
    w.AddKeyValue("MAC-LINK-UP", (data.link_info & 0x01) != 0);
    w.AddKeyValue("FEC-MODE", FecModeText(data));
    w.AddKeyValue("LINK-SPEED", LinkSpeedText(data));
    w.AddKeyValue("LINK-MODE", LinkModeText(data, *queue));

    if (!DorvGetHardwareStatsStruct(&adapterNode))
        return kRefused;
    // The counters are read after the refresh: read before it, they would
    // show the previous call's totals (zeros on the first call).
    if (const u32 refresh = GetStats())
        return refresh;
    const auto *counters = static_cast<const u64 *>(DorvGetHardwareStatsStruct(&adapterNode));
    w.AddKeyValue("GOOD-TRANSMITS", static_cast<uint64_t>(counters[7] + counters[8] + counters[9]));
    w.AddKeyValue("GOOD-RECEIVES", static_cast<uint64_t>(counters[1] + counters[2] + counters[3]));
    w.AddKeyValue("TRANSMIT-ERRORS", static_cast<uint64_t>(counters[11]));
    w.AddKeyValue("RECEIVE-ERRORS", static_cast<uint64_t>(counters[15]));
    if (const u32 rate = DorvCalculateCurrentWireSpeed(&adapterNode))
        return rate;
    const _DIAG_STATS *diags = DorvGetDiagsStatsStruct(&adapterNode);
    w.AddKeyValue("TX-MBPS", static_cast<uint64_t>(diags ? diags->TransmitMbps : 0));
    w.AddKeyValue("RX-MBPS", static_cast<uint64_t>(diags ? diags->ReceiveMbps : 0));
    out = w.GetJsonString();
    return out == kEmptyObject ? ZEL_NOT_IMPLEMENTED : 0;
}
