// The PHY-type tables of the shared code: the media a single PHY type
// stands for, the link speed of a PHY type, the PHY types of a set of
// speeds, and the link default override kept in the NVM.
#include "ozuk_common.h"
#include "ozuk_i2c_tlv.h"
#include "ozuk_link.h"

namespace {

// Media of each single bit of the low PHY-type word; kCage: direct attach
// when the media cage is present, else backplane.
constexpr u8 kCage = 0xFF;
constexpr u8 F = OZUK_MEDIA_FIBER, C = OZUK_MEDIA_BASET, B = OZUK_MEDIA_BACKPLANE, D = OZUK_MEDIA_DA, X = kCage;
constexpr u8 kLowMedia[64] = {
    C, 0, C, F, F, B, 0, C, B, B, // 0-9
    C, B, C, D, F, F, B, 0, F, C, // 10-19
    D, D, D, F, F, B, B, B, 0, X, // 20-29
    D, F, F, B, 0, X, D, F, F, B, // 30-39
    0, X, 0, X, D, F, F, F, B, 0, // 40-49
    X, D, F, F, B, 0, X, 0, X, D, // 50-59
    B, D, F, F,                   // 60-63
};

// Speed groups of the PHY-type bits: words 0 (low) and 1 (high).
struct SpeedGroup {
    u8 word;
    u8 first;
    u8 last;
    u16 speed;
};
constexpr SpeedGroup kSpeedGroups[] = {
    {0, 0, 1, 0x0002},   {0, 2, 6, 0x0004},   {0, 7, 9, 0x0008},   {0, 10, 11, 0x0010}, {0, 12, 18, 0x0020},
    {0, 19, 29, 0x0080}, {0, 30, 35, 0x0100}, {0, 36, 50, 0x0200}, {0, 51, 63, 0x0400}, {1, 0, 4, 0x0400},
};

bool SingleBit(u64 value)
{
    return value && !(value & (value - 1));
}

u32 BitIndex(u64 value)
{
    return (u32)__builtin_ctzll(value);
}

u16 SpeedOfBit(u8 word, u32 bit)
{
    for (const SpeedGroup &group : kSpeedGroups) {
        if (group.word == word && bit >= group.first && bit <= group.last)
            return group.speed;
    }
    return OZUK_LINK_SPEED_UNKNOWN;
}

u32 CageMedia(port_info_100g *pi)
{
    return ozuk_is_media_cage_present(pi) ? OZUK_MEDIA_DA : OZUK_MEDIA_BACKPLANE;
}

} // namespace

u32 ozuk_get_media_type(port_info_100g *pi)
{
    if (!pi)
        return OZUK_MEDIA_UNKNOWN;
    const u64 low = pi->phy.link_info.phy_type_low, high = pi->phy.link_info.phy_type_high;
    if (low && high)
        return OZUK_MEDIA_UNKNOWN;
    if (low) {
        if (!SingleBit(low))
            return OZUK_MEDIA_UNKNOWN;
        const u8 media = kLowMedia[BitIndex(low)];
        return media == kCage ? CageMedia(pi) : media;
    }
    if (high == 0x1)
        return OZUK_MEDIA_BACKPLANE;
    if (high == 0x10)
        return CageMedia(pi);
    return OZUK_MEDIA_UNKNOWN;
}

u16 ozuk_get_link_speed_based_on_phy_type(u64 phy_type_low, u64 phy_type_high)
{
    const u16 low = SingleBit(phy_type_low) ? SpeedOfBit(0, BitIndex(phy_type_low)) : OZUK_LINK_SPEED_UNKNOWN;
    const u16 high = SingleBit(phy_type_high) ? SpeedOfBit(1, BitIndex(phy_type_high)) : OZUK_LINK_SPEED_UNKNOWN;
    if ((low == OZUK_LINK_SPEED_UNKNOWN) == (high == OZUK_LINK_SPEED_UNKNOWN))
        return OZUK_LINK_SPEED_UNKNOWN;
    return low != OZUK_LINK_SPEED_UNKNOWN ? low : high;
}

void ozuk_update_phy_type(u64 *phy_type_low, u64 *phy_type_high, u16 link_speeds_bitmap)
{
    for (u32 bit = 0; bit < 64 && phy_type_low; bit++) {
        if (ozuk_get_link_speed_based_on_phy_type(1ull << bit, 0) & link_speeds_bitmap)
            *phy_type_low |= 1ull << bit;
    }
    for (u32 bit = 0; bit < 20 && phy_type_high; bit++) {
        if (ozuk_get_link_speed_based_on_phy_type(0, 1ull << bit) & link_speeds_bitmap)
            *phy_type_high |= 1ull << bit;
    }
}

s32 ozuk_get_link_default_override(ozuk_link_default_override *override_rec, port_info_100g *pi)
{
    if (!override_rec || !pi)
        return OZUK_ERR_PARAM;
    hw_100g *hw = pi->hw;
    u16 tlv = 0, tlv_len = 0;
    s32 status = ozuk_get_pfa_module_tlv(hw, &tlv, &tlv_len, OZUK_SR_LINK_DEFAULT_OVERRIDE_TLV);
    if (status != OZUK_SUCCESS) {
        ozuk_debug(hw, 2, "Failed to read link override TLV.\n");
        return status;
    }
    const u32 start = (u32)tlv + 2 + 10u * pi->lport;
    u16 word = 0;
    status = ozuk_read_sr_word_within(hw, start, &word);
    if (status != OZUK_SUCCESS) {
        ozuk_debug(hw, 2, "Failed to read override link options.\n");
        return status;
    }
    override_rec->options = word & 0x3F;
    override_rec->fec_opts = (u8)((word & 0xC300) >> 8);
    status = ozuk_read_sr_word_within(hw, start + 1, &word);
    if (status != OZUK_SUCCESS) {
        ozuk_debug(hw, 2, "Failed to read override phy config.\n");
        return status;
    }
    override_rec->phy_config = (u8)word;
    u64 *types[2] = {&override_rec->phy_type_low, &override_rec->phy_type_high};
    for (u32 w = 0; w < 2; w++) {
        *types[w] = 0;
        for (u32 i = 0; i < 4; i++) {
            status = ozuk_read_sr_word_within(hw, start + 2 + 4 * w + i, &word);
            if (status != OZUK_SUCCESS) {
                ozuk_debug(hw, 2, "Failed to read override link options.\n");
                return status;
            }
            *types[w] |= (u64)word << (16 * i);
        }
    }
    return OZUK_SUCCESS;
}
