// AdminQueueCtrlStatusOKL's report operations: the PHY types the port
// supports without media, by speed group, the autonegotiation abilities
// of the port and its link partner from the P-Store, the module's identity
// and the firmware's default configuration written back.
#include <cstring>
#include <string>
#include <vector>

#include "adapter.h"
#include "admin_queue_ctrl_status_okl.h"
#include "json_writer.h"

namespace {

constexpr u16 kAnAbilityStore = 34;
// How much of the abilities record the module report and the restored
// default read.
constexpr u16 kModuleAbilityBytes = 80, kDefaultAbilityBytes = 40;

// One ability bit: the byte of the local set (the partner's is 8 lower)
// and its mask, in report order.
struct AnAbility {
    u8 localByte, mask;
    const char *name;
};
constexpr AnAbility kAnAbilities[] = {
    {14, 0x20, "PAUSE-C1"},
    {14, 0x10, "PAUSE-C0"},
    {14, 0x08, "NEXT-PAGE"},
    {14, 0x04, "10G-BASE-R-FEC-REQUESTED"},
    {14, 0x02, "10G-BASE-R-FEC-ABILITY"},
    {14, 0x01, "25G-BASE-R-FEC-REQUESTED"},
    {13, 0x80, "25G-RS-FEC-REQUESTED"},
    {13, 0x40, "100GBASE-KR2-CR2"},
    {13, 0x20, "50GBASE-KR-CR"},
    {13, 0x04, "25GBASE-KR-CR"},
    {13, 0x02, "25GBASE-KRS-CRS"},
    {13, 0x01, "100GBASE-CR4"},
    {12, 0x80, "100GBASE-KR4"},
    {12, 0x10, "40GBASE-CR4"},
    {12, 0x08, "40GBASE-KR4"},
    {12, 0x04, "10GBASE-KR"},
    {12, 0x02, "10GBASE-KX4"},
    {12, 0x01, "1GBASE-KX"},
    {8, 0x01, "25GBASE-KR1"},
    {8, 0x02, "25GBASE-CR1"},
    {8, 0x04, "50GBASE-KR2"},
    {8, 0x08, "50GBASE-CR2"},
    {8, 0x10, "25G-RS-FEC-ABILITY-CONSORTIUM"},
    {8, 0x20, "25G-BASE-R-FEC-ABILITY-CONSORTIUM"},
    {8, 0x40, "25G-RS-FEC-REQUESTED-CONSORTIUM"},
    {8, 0x80, "25G-BASE-R-FEC-REQUESTED-CONSORTIUM"},
};
constexpr u8 kPartnerOffset = 8;

// The speed groups of the no-media report: a range of low PHY-type bits
// (the 100G group also takes every high bit).
struct SpeedGroup {
    const char *key;
    unsigned first, last;
    bool high;
};
constexpr SpeedGroup kSpeedGroups[] = {{"100M-ABILITIES", 0, 1, false},  {"1G-ABILITIES", 2, 6, false},
                                       {"10G-ABILITIES", 12, 18, false}, {"25G-ABILITIES", 19, 29, false},
                                       {"50G-ABILITIES", 36, 50, false}, {"100G-ABILITIES", 51, 63, true}};

} // namespace

u32 AdminQueueCtrlStatusOKL::GetAQPhyAbilitiesNoMedia(std::string &report)
{
    ozuk_aqc_get_phy_caps_data caps{};
    const u32 status = GetAQPhyAbilities(false, 0, caps);
    if (status != 0)
        caps = ozuk_aqc_get_phy_caps_data{};
    u64 low = 0, high = 0;
    std::memcpy(&low, &caps, sizeof low);
    std::memcpy(&high, reinterpret_cast<const u8 *>(&caps) + 8, sizeof high);
    static const std::vector<std::string> kNone;
    const std::vector<std::string> &lowNames = adapter_ ? adapter_->phyTypeNamesLow : kNone;
    const std::vector<std::string> &highNames = adapter_ ? adapter_->phyTypeNamesHigh : kNone;
    std::vector<std::string> all;
    std::vector<std::vector<std::string>> groups(std::size(kSpeedGroups));
    for (unsigned bit = 0; bit < lowNames.size() && bit < 64; bit++) {
        if (!(low >> bit & 1))
            continue;
        all.push_back(lowNames[bit]);
        for (size_t g = 0; g < groups.size(); g++)
            if (bit >= kSpeedGroups[g].first && bit <= kSpeedGroups[g].last)
                groups[g].push_back(lowNames[bit]);
    }
    for (unsigned bit = 0; bit < highNames.size() && bit < 64; bit++) {
        if (!(high >> bit & 1))
            continue;
        all.push_back(highNames[bit]);
        for (size_t g = 0; g < groups.size(); g++)
            if (kSpeedGroups[g].high)
                groups[g].push_back(highNames[bit]);
    }
    JSONWriter w;
    w.AddKeyValue("PHY-ABILITIES", all);
    w.AddKeyValue("FEC-ABILITIES", std::vector<std::string>{});
    for (size_t g = 0; g < groups.size(); g++)
        w.AddKeyValue(kSpeedGroups[g].key, groups[g]);
    report = w.GetJsonString();
    return status;
}

u32 AdminQueueCtrlStatusOKL::GetANAbilitiesPhyPStores(std::vector<std::string> &local,
                                                      std::vector<std::string> &remote)
{
    u8 buffer[16] = {};
    if (const u32 status = PortStore(kAnAbilityStore, buffer, sizeof(buffer)))
        return status;
    for (const AnAbility &a : kAnAbilities) {
        if (buffer[a.localByte] & a.mask)
            local.push_back(a.name);
    }
    for (const AnAbility &a : kAnAbilities) {
        if (buffer[a.localByte - kPartnerOffset] & a.mask)
            remote.push_back(a.name);
    }
    return 0;
}

u32 AdminQueueCtrlStatusOKL::GetModuleInfoAQPhyAbilities(std::string &report)
{
    AQOpcodeDetails details;
    if (const u32 lookup = GetAQOpcodeInfo(0x0600, details))
        return lookup;
    u8 caps[kModuleAbilityBytes] = {};
    const u32 status = AbilitiesWithMedia(details.flags, kModuleAbilityBytes, caps);
    if (status != 0)
        std::memset(caps, 0, sizeof(caps));
    JSONWriter w;
    w.AddKeyValue("CURRENT-MODULE-TYPE", (u32)(caps[39] << 16 | caps[38] << 8 | caps[37]));
    w.AddKeyValue("PHY-ID-OUI", (u32)(caps[22] | caps[23] << 8 | caps[24] << 16 | (u32)caps[25] << 24));
    w.AddKeyValue("MODULE-TYPE-EXTENSION", (u16)(caps[35] >> 5));
    w.AddKeyValue("MODULE-EXTENDED-COMPLIANCE-CODE", (u16)caps[36]);
    w.AddKeyValue("QUALIFIED-MODULE-COUNT", (u16)caps[40]);
    w.AddKeyValue("MODULE-QUALIFICATION-ENABLED", (u16)(caps[16] >> 5 & 1));
    report = w.GetJsonString();
    return status;
}

u32 AdminQueueCtrlStatusOKL::RestoreFWDefault()
{
    u8 caps[kDefaultAbilityBytes] = {};
    if (const u32 status = AbilitiesWithMedia(0x1200, kDefaultAbilityBytes, caps))
        return status;
    ozuk_aqc_set_phy_cfg_data config{};
    u8 *bytes = reinterpret_cast<u8 *>(&config);
    std::memcpy(bytes, caps, 22);
    bytes[16] = (u8)((bytes[16] & ~0x10) | 0x28);
    bytes[22] = caps[34];
    bytes[23] = 0;
    return AdminQueueCtrlStatusOKL::AQSetPhyConfigOzuk(config);
}
