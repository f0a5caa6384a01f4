// HSS_Brenmoor's link side: link and autonegotiation flags from the admin
// queue, the arbitration state's name, the link and lane status as JSON
// text for the structured LINK and LANE commands, and the ability bits.
#include <string>
#include <iterator>
#include <utility>

#include "adapter.h"
#include "hss_brenmoor.h"
#include "json_writer.h"
#include "link_status.h"
#include "link_status_readings.h"
#include "phy.h"
#include "sim/brenmoor/brenmoor_serdes_config.h"
#include "zel_branding.h"
#include "zel_status.h"

namespace bs = brenmoor_serdes;

namespace {

// Queries here read through the firmware family object, the adapter's MAC registers or the current
// PHY's LinkStatus object, and leave their result in a member or a string. The two status methods
// divide on the PHY's tag: LDRV goes to HssTaggedStatus at once, while other PHYs have their
// readings run before the tagged JSON object is taken as text. A missing PHY skips those readings
// without ending the command. The names below stand in the order of the register's state values.
constexpr const char *kArbitrationStates[] = {
    "CHANGE_SPEED_ENTRY", "CHANGE_SPEED_EXIT",  "ABILITY_DETECT_1G",    "ABILITY_DETECT_10G",
    "ABILITY_DETECT_AN",  "ACKNOWLEDGE_DETECT", "COMPLETE_ACKNOWLEDGE", "LINK_STATUS_CHECK",
    "AN_GOOD_CHECK",      "AN_GOOD",            "NEXT_PAGE_WAIT",
};

// Supported physical-layer bit and the ability bits it gives.
struct AbilityRow {
    // A bit position, not a mask, in the word SupportedPhysicalLayerBits returns.
    u32 supported;
    // Positions in dutAbilities. In a one-bit row the second entry is 0 and must stay unused,
    // since it would mean bit 0.
    u32 bits[2];
    u32 count;
};
// Supported bits without a row, such as 5, 8, 10, 13 and 22, add no ability.
constexpr AbilityRow kAbilities[] = {
    {0, {24}, 1},  {1, {23}, 1},  {2, {22}, 1},      {3, {28}, 1},  {4, {18}, 1},  {6, {20}, 1},  {7, {7}, 1},
    {9, {4}, 1},   {11, {10}, 1}, {12, {5}, 1},      {14, {13}, 1}, {15, {17, 26}, 2}, {16, {16, 27}, 2},
    {17, {21}, 1}, {18, {19}, 1}, {19, {25}, 1},     {20, {3}, 1},  {21, {8, 11}, 2},  {23, {14}, 1},
    {24, {15}, 1},
};

LinkStatus *StatusOf(CAdapter *adapter)
{
    Phy *phy = adapter->getCurrentPhy();
    return phy ? phy->getLinkStatusObj() : nullptr;
}

bool OnLdrv(CAdapter *adapter)
{
    Phy *phy = adapter->getCurrentPhy();
    return phy && phy->getTag() == "LDRV";
}

} // namespace

BrenmoorLinkStatus HSS_Brenmoor::QueryLinkStatus()
{
    BrenmoorLinkStatus reply;
    if (BrenmoorFamilyAccess *family = Family())
        family->GetLinkStatus(reply);
    return reply;
}

u64 HSS_Brenmoor::SupportedPhysicalLayerBits()
{
    u64 bits = 0;
    ZelGetSupportedPhysicalLayerType(adapter->adapterNode.AdapterHandle, &bits);
    return bits;
}

// The answer goes into linkUp; the return value is 0 whether the link is up or down.
u32 HSS_Brenmoor::GetLink()
{
    linkUp = (QueryLinkStatus().linkInfo & 1) != 0;
    return 0;
}

u32 HSS_Brenmoor::GetAne()
{
    anEnabled = (QueryLinkStatus().anInfo & 1) != 0;
    return 0;
}

u32 HSS_Brenmoor::GetANState(std::string &out)
{
    u32 value = 0;
    // The ports' registers lie 4 bytes apart, so port 2 reads kAnState + 8.
    const u32 status = adapter->ReadMac(bs::kAnState + 4 * port, &value);
    if (status)
        return status;
    const u32 state = value & 0xF;
    // Four bits reach 15 but there are 11 names, so 11 to 15 give INVALID STATE, still with status
    // 0.
    out = state < std::size(kArbitrationStates) ? kArbitrationStates[state] : "INVALID STATE";
    return 0;
}

u32 HSS_Brenmoor::LinkGetStatus(std::string &out)
{
    if (OnLdrv(adapter))
        return HssTaggedStatus(adapter, HssStatusKind::Link, out);
    if (adapter->adminqLinkStatus) {
        adapter->AQGetLinkStatus();
        adapter->GetAQLinkFWManagementStatus();
        JSONWriter *object = adapter->selectJsonObj(std::string("LINK-STATUS"));
        out = object ? object->GetJsonString() : "{\r\n}";
        // The text is copied out before the object is emptied.
        if (object)
            object->clear();
        return 0;
    }
    adapter->getAdminqStatus();
    adapter->GetAQLinkFWManagementStatus();
    if (LinkStatus *status = StatusOf(adapter)) {
        for (auto readOut : kLinkStatusReadings)
            (status->*readOut)();
    }
    return HssTakeTaggedObject(adapter, "LINK-STATUS", out);
}

u32 HSS_Brenmoor::GetLaneSummary(std::string &out)
{
    if (OnLdrv(adapter))
        return HssTaggedStatus(adapter, HssStatusKind::Lane, out);
    if (LinkStatus *status = StatusOf(adapter))
        status->GetLaneStatus();
    return HssTakeTaggedObject(adapter, "LANE-STATUS", out);
}

u32 HSS_Brenmoor::GetDUTLPAbilities()
{
    const u64 supported = SupportedPhysicalLayerBits();
    partnerAbilities = 0;
    dutAbilities = 0;
    for (const AbilityRow &row : kAbilities) {
        // Supported bit 15 sets bits 17 and 26, adding 0x4020000.
        if (supported >> row.supported & 1) {
            for (u32 i = 0; i < row.count; i++)
                dutAbilities |= u64{1} << row.bits[i];
        }
    }
    return 0;
}

u32 HSS_Brenmoor::GetValidLinkModes(std::vector<std::string> &out)
{
    LinkStatus *status = StatusOf(adapter);
    return status ? status->GetValidLinkModes(out) : ZEL_NOT_IMPLEMENTED;
}
