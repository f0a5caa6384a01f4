// Adapter_Quenwick's link commands: "LINK GET-STATUS" (the MAC and copper
// PHY keys with the copper PHY current, the firmware's link status through
// the internal PHY), "LINK GET-TTL" (the internal PHY's time-to-link
// measurement, whichever PHY is current), "LINK GET-STATS" (38 counters of the
// 40-gigabit module's statistics record, decimal or "F:HEX"), "LINK
// RESTART-AUTO-NEG" (the copper PHY's restart, or the firmware's through the
// internal PHY), "LINK ENABLE-LINK-MANAGEMENT" and "LINK SET-PCS-CONFIG"
// (the firmware's set-PHY-configuration, speed by the mode's prefix).
#include <algorithm>
#include <iterator>
#include <string>

#include "adapter_quenwick.h"
#include "base_t_link.h"
#include "counter_json.h"
#include "json_writer.h"
#include "link_ctrl.h"
#include "link_status.h"
#include "mac_link_status.h"
#include "palmgate_words.h"
#include "phy.h"
#include "ttl_ctrl.h"

namespace {

constexpr u64 kFortyGigabitFamily = 5;
// The answer for words or a PHY that a command does not take. A missing PHY component is answered
// with ZEL_NOT_IMPLEMENTED instead, so a caller can tell the two apart.
constexpr u32 kRefused = 1;

// One reported key and its place in the record. The index counts 8-byte values, not bytes: index
// 63 starts at byte 504, and the 832 bytes hold indexes 0 to 103.
struct Counter {
    const char *key;
    unsigned index; // the u64 of the 832-byte record
};
// LinkGetStats reports in this order. The indexes are not continuous: they run from 0 to 18 and
// then from 63 to 81, so a row's position in the table cannot replace its index.
constexpr Counter kCounters[] = {
    {"GOOD-OCTETS-RECEIVED", 0},           {"UNICAST-PACKETS-RECEIVED", 1},     {"MULTICAST-PACKETS-RECEIVED", 2},
    {"BROADCAST-PACKETS-RECEIVED", 3},     {"RECEIVE-DISCARD-PACKETS", 4},      {"RECEIVE-ERROR-PACKETS", 5},
    {"GOOD-OCTETS-TRANSMITTED", 6},        {"UNICAST-PACKETS-TRANSMITTED", 7},  {"MULTICAST-PACKETS-TRANSMITTED", 8},
    {"BROADCAST-PACKETS-TRANSMITTED", 9},  {"TRANSMITTED-DISCARD-PACKETS", 10}, {"TRANSMITTED-ERROR-PACKETS", 11},
    {"TRANSMIT-DROPPED-LINK-DOWN", 12},    {"CRC-ERRORS", 13},                  {"ILLEGAL-BYTES", 14},
    {"ERROR-BYTES", 15},                   {"MAC-LOCAL-FAULTS", 16},            {"MAC-REMOTE-FAULTS", 17},
    {"RECEIVE-LENGTH-ERRORS", 18},         {"PACKETS-RECEIVED-64", 63},         {"PACKETS-RECEIVED-127", 64},
    {"PACKETS-RECEIVED-255", 65},          {"PACKETS-RECEIVED-511", 66},        {"PACKETS-RECEIVED-1023", 67},
    {"PACKETS-RECEIVED-1522", 68},         {"PACKETS-RECEIVED-9522", 69},       {"RECEIVE-UNDERSIZE", 70},
    {"RECEIVE-FRAGMENT", 71},              {"RECEIVE-OVERSIZE", 72},            {"RECEIVE-JABBER", 73},
    {"PACKETS-TRANSMITTED-64", 74},        {"PACKETS-TRANSMITTED-127", 75},     {"PACKETS-TRANSMITTED-255", 76},
    {"PACKETS-TRANSMITTED-511", 77},       {"PACKETS-TRANSMITTED-1023", 78},    {"PACKETS-TRANSMITTED-1522", 79},
    {"PACKETS-TRANSMITTED-9522", 80},      {"MAC-SHORT-PACKET-DISCARD", 81},
};
// 19 rows for indexes 0 to 18 and 19 for 63 to 81. This stops a row from being lost or added
// unnoticed, but it does not detect a wrong index.
static_assert(std::size(kCounters) == 38);

// The link modes the firmware takes and the speed each mode's prefix names.
constexpr const char *kLinkModes[] = {"1GBASE-KX",  "10GBASE-KR", "XFI",        "SFI",        "100BASE-TX",
                                      "1GBASE-T",   "10GBASE-T",  "10GBASE-SR", "10GBASE-LR", "10GBASE-SFP",
                                      "1GBASE-SX",  "1GBASE-LX",  "1GBASE-T-OPTICAL", "2.5GBASE-T", "5GBASE-T"};
struct SpeedPrefix {
    const char *prefix;
    const char *speed;
};
// Each accepted mode matches exactly one row, so the order of the rows does not matter: 1GBASE-T
// does not begin with 10G, nor 10GBASE-T with 1GBASE.
constexpr SpeedPrefix kSpeedPrefixes[] = {{"100BASE", "100M"}, {"1GBASE", "1G"}, {"2.5G", "2.5G"}, {"5G", "5G"},
                                          {"XFI", "10G"},      {"SFI", "10G"},   {"10G", "10G"}};

// The search is tied to position 0, which makes it a test for the start of the text. 2.5GBASE-T
// thus gives 2.5G and cannot match the 5G row, although it contains those letters.
std::string SpeedOfMode(const std::string &mode)
{
    for (const SpeedPrefix &p : kSpeedPrefixes)
        if (mode.rfind(p.prefix, 0) == 0)
            return p.speed;
    // Not reached from SetPhyConfig, which checks the mode against kLinkModes first; a mode added
    // there needs a matching prefix, or the firmware call gets an empty speed.
    return "";
}

// The copper PHY's readings, in the order they are reported after the MAC's.
using MacReading = u32 (MacLinkStatus::*)();
constexpr MacReading kMacReadings[] = {&MacLinkStatus::GetLinkState, &MacLinkStatus::GetLocalFault,
                                       &MacLinkStatus::GetRemoteFault};
using CopperReading = u32 (BaseTLinkStatus::*)();
constexpr CopperReading kCopperReadings[] = {
    &BaseTLinkStatus::GetMacLinkSpeed,         &BaseTLinkStatus::GetPhyLinkStatus,
    &BaseTLinkStatus::GetANCapabilities,       &BaseTLinkStatus::GetEnergyDetect,
    &BaseTLinkStatus::GetPMDSignalAllPairs,    &BaseTLinkStatus::GetLocalReceiverStatus,
    &BaseTLinkStatus::GetRemoteReceiverStatus, &BaseTLinkStatus::GetPhysicalLayerStatus,
    &BaseTLinkStatus::GetMDIXConnectionState,  &BaseTLinkStatus::BaseTGetCurrentMSConfig,
    &BaseTLinkStatus::GetLpANCapabilities,     &BaseTLinkStatus::GetFrameType,
};

// Decides by tag. A null PHY counts as not copper, so callers go on to the firmware branch and
// have to test the pointer again there.
bool IsCopper(Phy *phy)
{
    return phy && phy->getTag() == Adapter_Quenwick::kExternalTag;
}

} // namespace

// Reads the words first and asks for the current PHY afterwards, so that a selection made by the
// PHY word counts. The readings are not handed a writer: they report into the LINK-STATUS object
// selected here, whose text becomes the answer.
u32 Adapter_Quenwick::LinkGetStatus(std::list<std::string> &words, std::string &out)
{
    if (const u32 status = PalmgateWords::OnlyPhyAndSideLine(*this).Read(words))
        return status;
    JSONWriter *writer = selectJsonObj("LINK-STATUS");
    if (!writer)
        return ZEL_NOT_IMPLEMENTED;
    // getAdminqStatus adds its key to this same object, so without the clearing, keys from earlier
    // calls would appear in this answer.
    writer->clear();
    // A reading that fails leaves its keys out; the others still report.
    Phy *current = getCurrentPhy();
    // The copper PHY reports through its MAC and copper status objects, any other through the
    // firmware. A missing PHY or status object just adds no keys, and the command still answers 0.
    if (IsCopper(current)) {
        if (MacLinkStatus *mac = current->getMacLinkStatusObj())
            for (MacReading reading : kMacReadings)
                (mac->*reading)();
        if (BaseTLinkStatus *copper = current->getBaseTLinkStatusObj())
            for (CopperReading reading : kCopperReadings)
                (copper->*reading)();
    } else if (LinkStatus *link = current ? current->getLinkStatusObj() : nullptr) {
        link->GetANCapabilitiesImproved();
        link->AQLinkStatus();
    }
    // The text has to be taken before the writer is cleared for its next user.
    out = writer->GetJsonString();
    writer->clear();
    return 0;
}

u32 Adapter_Quenwick::LinkGetTTL(std::list<std::string> &words, std::string &)
{
    // Starts from the shared defaults, which the words then overwrite, so everything has to be
    // read before runTtl gets the structure.
    _TTL_PARAMS params = LinkTtlDefaults();
    params.laneText = "NONE";
    // Called with the link-down method while the words are read. It writes into params by
    // reference, and a method other than AN-RESTART makes the command fail before a measurement
    // starts.
    const auto linkDown = [&params](const std::string &method) -> u32 {
        if (method != "AN-RESTART")
            return kRefused;
        params.linkDownMethod = LINKDOWN_AN_RESTART;
        return 0;
    };
    const PalmgateWords read(PalmgateWords::TimeToLinkKeys(*this, params, linkDown), PalmgateWords::Others::kRefuse);
    if (const u32 status = read.Read(words))
        return status;
    // The internal PHY measures, whichever PHY is current.
    Phy *internal = selectPhy(kInternalTag);
    TtlCtrl *ttl = internal ? internal->getTtlCtrlObj() : nullptr;
    return ttl ? ttl->runTtl(params) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Quenwick::LinkGetStats(std::list<std::string> &words, std::string &out)
{
    bool hex = false;
    const u64 *counters = nullptr;
    // Fills both the number format and the record pointer. On failure the command returns before
    // the pointer is used and leaves the output text as it was.
    if (const u32 status = ReadCounterRecord(*this, words, kFortyGigabitFamily, hex, counters))
        return status;
    CounterJson w(counters, hex);
    for (const Counter &c : kCounters)
        w.Add(c.key, c.index);
    out = w.Text();
    return 0;
}

u32 Adapter_Quenwick::RestartLink(std::list<std::string> &words, std::string &)
{
    if (const u32 status = PalmgateWords::OnlyPhyAndSideLine(*this).Read(words))
        return status;
    Phy *current = getCurrentPhy();
    // The copper PHY restarts negotiation through its own control object; for another PHY the
    // firmware is asked. The output text is not written on either path.
    if (IsCopper(current)) {
        BaseTLinkCtrl *control = current->getBaseTLinkCtrlObj();
        return control ? control->restartAn() : ZEL_NOT_IMPLEMENTED;
    }
    LinkCtrl *link = current ? current->getLinkCtrlObj() : nullptr;
    return link ? link->AQRestartAn() : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Quenwick::EnableLinkManagement(std::list<std::string> &words)
{
    // Stays true when no EN word changes it.
    bool enable = true;
    const PalmgateWords read({{"PHY:", PalmgateWords::Phy(*this)},
                              {"SIDE:", PalmgateWords::SideLine()},
                              {"EN:", PalmgateWords::Bool(enable)}},
                             PalmgateWords::Others::kRefuse);
    if (const u32 status = read.Read(words))
        return status;
    Phy *current = getCurrentPhy();
    // Link management is a firmware request made through the internal PHY's control object, so
    // with the copper PHY current the command is refused.
    if (IsCopper(current))
        return kRefused;
    LinkCtrl *link = current ? current->getLinkCtrlObj() : nullptr;
    return link ? link->AQEnableLinkManagement(enable ? 1 : 0, 0) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Quenwick::SetPhyConfig(std::list<std::string> &words, std::string &)
{
    if (words.empty())
        return kRefused;
    // A missing FEC word counts as NO, while a missing MODE word leaves an empty text that the
    // mode check refuses. The SPD word is accepted only so that it is not refused as unknown:
    // MODE:XFI with SPD:1G still asks for 10G.
    std::string mode, fec = "NO", ignoredSpeed;
    const PalmgateWords read({{"PHY:", PalmgateWords::Phy(*this)},
                              {"SIDE:", PalmgateWords::SideLine()},
                              {"MODE:", PalmgateWords::Store(mode)},
                              {"SPD:", PalmgateWords::Store(ignoredSpeed)},
                              {"FEC:", PalmgateWords::Store(fec)}},
                             PalmgateWords::Others::kRefuse);
    if (const u32 status = read.Read(words))
        return status;
    Phy *current = getCurrentPhy();
    // Tested before the mode and FEC, so with the copper PHY current even a bad mode is answered
    // as not implemented.
    if (IsCopper(current))
        return ZEL_NOT_IMPLEMENTED;
    // The whole name must match: 10GBASE is refused here, although SpeedOfMode would find a speed
    // for it.
    if (std::find_if(std::begin(kLinkModes), std::end(kLinkModes), [&](const char *m) { return mode == m; }) ==
            std::end(kLinkModes) ||
        fec != "NO")
        return kRefused;
    LinkCtrl *link = current ? current->getLinkCtrlObj() : nullptr;
    return link ? link->AQSetPhyConfig(mode, SpeedOfMode(mode), fec) : ZEL_NOT_IMPLEMENTED;
}
