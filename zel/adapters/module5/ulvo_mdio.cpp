// The external PHY over the controller's MDIO (clause-45 and clause-22
// frames), the dispatch by device, the PHY address map, the GPIO port LEDs
// and the LEDs inside the external PHY with their blinking.
#include "ulvo_common.h"
#include "ulvo_osdep.h"
#include "ulvo_phy.h"

namespace {

constexpr u32 kMdioPolls = 1000, kMdioPollUs = 10;
constexpr u32 kC45Address = 0xC0000000u, kC45Write = 0xC4000000u, kC45Read = 0xCC000000u;
constexpr u32 kC22Write = 0x54000000u, kC22Read = 0x58000000u;
constexpr int kFirstLedPin = 22, kLastLedPin = 29;
constexpr u16 kPhyLedRegisters[] = {0xC430, 0xC431, 0xC432};
constexpr const char *kCantWrite = "PHY: Can't write command to external PHY.\n";
constexpr const char *kCantRead = "PHY: Can't read register value from external PHY.\n";

u32 Interface(const hw_40g *hw) { return hw->func_caps.mdio_port_num; }

// One frame to the command register and its completion; −37 with the text.
// A command register that cannot be read ends the frame with that read's
// status: its busy bit is unknown, not clear.
s32 Frame(hw_40g *hw, u32 command, const char *timeout_text)
{
    ulvo_wr32(hw, ULVO_GLGEN_MSCA(Interface(hw)), command);
    for (u32 i = 0; i < kMdioPolls; i++) {
        u32 state = 0;
        const s32 status = ulvo_rd32_status(hw, ULVO_GLGEN_MSCA(Interface(hw)), &state);
        if (status)
            return status;
        if (!(state & ULVO_MDIO_BUSY))
            return ULVO_SUCCESS;
        ulvo_usec_delay(kMdioPollUs);
    }
    ulvo_debug(hw, 0, "%s", timeout_text);
    return ULVO_ERR_TIMEOUT;
}

u32 Target(u8 device_or_register, u8 phy_address)
{
    return (u32)(device_or_register & 0x1F) << 16 | (u32)(phy_address & 0x1F) << 21;
}

u8 PhyAccess(const hw_40g *hw)
{
    const ulvo_device_id_row *row = ulvo_find_device_id(hw->device_id);
    return row ? row->phy_access : (u8)ULVO_PHY_ACCESS_NONE;
}

// The word a finished read frame left in the data register (bits 16-31); a
// failed read of the register leaves *value alone and gives its status.
s32 ReadData(hw_40g *hw, u16 *value)
{
    u32 data = 0;
    const s32 status = ulvo_rd32_status(hw, ULVO_GLGEN_MSRWD(Interface(hw)), &data);
    if (!status)
        *value = (u16)(data >> 16);
    return status;
}

bool IgnoredLedMode(u32 mode) { return mode == 10 || mode == 12 || mode == 13 || mode == 14; }

// The first LED pin of this port in a mode we may change, or −1.
int OwnLedPin(hw_40g *hw, u32 *value)
{
    for (int pin = kFirstLedPin; pin <= kLastLedPin; pin++) {
        const u32 v = ulvo_led_is_mine(hw, pin);
        if (!v || IgnoredLedMode((v >> 12) & 0x1F))
            continue;
        *value = v;
        return pin;
    }
    return -1;
}

u8 AddressInMap(u32 map, u32 port)
{
    return (u8)((map >> (5u * (port + 1u))) & 0x1F);
}

// This port's PHY address from its port number and the MDIO address map as
// read: a register that cannot be read names no PHY (read as 0 it would
// name another PHY), and its failure is the answer.
s32 PortPhyAddress(hw_40g *hw, u8 *address)
{
    u32 port = 0, map = 0;
    s32 read = ulvo_rd32_status(hw, ULVO_PFGEN_PORTNUM, &port);
    if (read == ULVO_SUCCESS)
        read = ulvo_rd32_status(hw, ULVO_GLGEN_MDIO_I2C_SEL(Interface(hw)), &map);
    if (read == ULVO_SUCCESS)
        *address = AddressInMap(map, port & 0x3);
    return read;
}

} // namespace

s32 ulvo_read_phy_register_clause45(hw_40g *hw, u8 device_address, u16 reg, u8 phy_address, u16 *value)
{
    if (!value)
        return ULVO_ERR_PARAM;
    const u32 target = Target(device_address, phy_address);
    s32 status = Frame(hw, reg | target | kC45Address, kCantWrite);
    if (status)
        return status;
    status = Frame(hw, target | kC45Read, kCantRead);
    if (status)
        return status;
    return ReadData(hw, value);
}

s32 ulvo_write_phy_register_clause45(hw_40g *hw, u8 device_address, u16 reg, u8 phy_address, u16 value)
{
    const u32 target = Target(device_address, phy_address);
    s32 status = Frame(hw, reg | target | kC45Address, kCantWrite);
    if (status)
        return status;
    ulvo_wr32(hw, ULVO_GLGEN_MSRWD(Interface(hw)), value);
    return Frame(hw, target | kC45Write, kCantWrite);
}

s32 ulvo_read_phy_register_clause22(hw_40g *hw, u16 reg, u8 phy_address, u16 *value)
{
    if (!value)
        return ULVO_ERR_PARAM;
    const s32 status = Frame(hw, Target((u8)reg, phy_address) | kC22Read, kCantWrite);
    if (status)
        return status;
    return ReadData(hw, value);
}

s32 ulvo_write_phy_register_clause22(hw_40g *hw, u16 reg, u8 phy_address, u16 value)
{
    ulvo_wr32(hw, ULVO_GLGEN_MSRWD(Interface(hw)), value);
    return Frame(hw, Target((u8)reg, phy_address) | kC22Write, kCantWrite);
}

s32 ulvo_read_phy_register(hw_40g *hw, u8 page, u16 reg, u8 phy_address, u16 *value)
{
    switch (PhyAccess(hw)) {
    case ULVO_PHY_ACCESS_CLAUSE45:
    case ULVO_PHY_ACCESS_EXTERNAL_COPPER:
        return ulvo_read_phy_register_clause45(hw, page, reg, phy_address, value);
    case ULVO_PHY_ACCESS_CLAUSE22:
        return ulvo_read_phy_register_clause22(hw, reg, phy_address, value);
    default:
        return ULVO_ERR_UNKNOWN_PHY;
    }
}

s32 ulvo_write_phy_register(hw_40g *hw, u8 page, u16 reg, u8 phy_address, u16 value)
{
    switch (PhyAccess(hw)) {
    case ULVO_PHY_ACCESS_CLAUSE45:
    case ULVO_PHY_ACCESS_EXTERNAL_COPPER:
        return ulvo_write_phy_register_clause45(hw, page, reg, phy_address, value);
    case ULVO_PHY_ACCESS_CLAUSE22:
        return ulvo_write_phy_register_clause22(hw, reg, phy_address, value);
    default:
        return ULVO_ERR_UNKNOWN_PHY;
    }
}

u8 ulvo_get_phy_address(hw_40g *hw, u8 port)
{
    return AddressInMap(ulvo_rd32(hw, ULVO_GLGEN_MDIO_I2C_SEL(Interface(hw))), port);
}

u32 ulvo_led_is_mine(hw_40g *hw, int pin)
{
    if (pin < 0 || pin >= (int)(sizeof(hw->func_caps.led) / sizeof(hw->func_caps.led[0])))
        return 0;
    if (!ulvo_is_external_copper(hw) && !hw->func_caps.led[pin])
        return 0;
    const u32 value = ulvo_rd32(hw, ULVO_GLGEN_GPIO_CTL(pin));
    if ((value & 0x8) || (value & 0x3) != hw->port)
        return 0;
    return value;
}

u32 ulvo_led_get(hw_40g *hw)
{
    u32 value = 0;
    return OwnLedPin(hw, &value) >= 0 ? (value >> 12) & 0x1F : 0;
}

void ulvo_led_set(hw_40g *hw, u32 mode, bool blink)
{
    if (mode >= 32) {
        ulvo_debug(hw, 0, "%s: invalid mode passed in %X\n", __func__, mode);
        return;
    }
    u32 value = 0;
    const int pin = OwnLedPin(hw, &value);
    if (pin < 0)
        return;
    if (ulvo_is_external_copper(hw)) {
        value &= ~0x380u;
        if (!(mode & 0x10))
            value |= 0x80u;
    }
    value = (value & ~0x1F800u) | mode << 12 | (blink ? 0x800u : 0);
    ulvo_wr32(hw, ULVO_GLGEN_GPIO_CTL(pin), value);
}

s32 ulvo_led_get_reg(hw_40g *hw, u16 led_register, u32 *value)
{
    if (!value)
        return ULVO_ERR_PARAM;
    *value = 0;
    if (hw->flags & ULVO_HW_FLAG_AQ_PHY_ACCESS_CAPABLE)
        return ulvo_aq_get_phy_register_ext(hw, ULVO_AQ_PHY_REG_ACCESS_EXTERNAL, ULVO_PHY_LED_DEVICE, true, false, 0,
                                            ULVO_PHY_LED_PROV_REG_1, value, nullptr);
    u16 word = 0;
    u8 address = 0;
    s32 status = PortPhyAddress(hw, &address);
    if (status == ULVO_SUCCESS)
        status = ulvo_read_phy_register_clause45(hw, ULVO_PHY_LED_DEVICE, led_register, address, &word);
    *value = word;
    return status;
}

s32 ulvo_led_set_reg(hw_40g *hw, u16 led_register, u32 value)
{
    if (hw->flags & ULVO_HW_FLAG_AQ_PHY_ACCESS_CAPABLE)
        return ulvo_aq_set_phy_register_ext(hw, ULVO_AQ_PHY_REG_ACCESS_EXTERNAL, ULVO_PHY_LED_DEVICE, true, false, 0,
                                            ULVO_PHY_LED_PROV_REG_1, value, nullptr);
    u8 address = 0;
    const s32 status = PortPhyAddress(hw, &address);
    if (status != ULVO_SUCCESS)
        return status;
    return ulvo_write_phy_register_clause45(hw, ULVO_PHY_LED_DEVICE, led_register, address, (u16)value);
}

s32 ulvo_led_get_phy(hw_40g *hw, u16 *led_register, u16 *value)
{
    if (!led_register || !value)
        return ULVO_ERR_PARAM;
    u32 read = 0;
    if (hw->flags & ULVO_HW_FLAG_AQ_PHY_ACCESS_CAPABLE) {
        const s32 status = ulvo_led_get_reg(hw, ULVO_PHY_LED_PROV_REG_1, &read);
        if (!status) {
            *value = (u16)read;
            *led_register = ULVO_PHY_LED_PROV_REG_1;
        }
        return status;
    }
    for (u16 reg : kPhyLedRegisters) {
        const s32 status = ulvo_led_get_reg(hw, reg, &read);
        if (status)
            return status;
        *value = (u16)read;
        if (read & ULVO_PHY_LED_LINK_MODE_MASK) {
            *led_register = reg;
            break;
        }
    }
    return ULVO_SUCCESS;
}

s32 ulvo_led_set_phy(hw_40g *hw, bool on, u16 led_register, u32 mode)
{
    u32 value = 0;
    s32 status = ulvo_led_get_reg(hw, led_register, &value);
    if (status)
        return status;
    u32 final_value = value;
    if (value & ULVO_PHY_LED_LINK_MODE_MASK) {
        status = ulvo_led_set_reg(hw, led_register, 0);
        if (status)
            return status;
    }
    status = ulvo_led_get_reg(hw, led_register, &value);
    if (!status)
        status = ulvo_led_set_reg(hw, led_register, on ? ULVO_PHY_LED_MANUAL_ON : 0);
    if (!status) {
        if (!(mode & ULVO_LED_MODE_VALID))
            return ULVO_SUCCESS;
        final_value = mode & 0xFFFF;
    }
    return ulvo_led_set_reg(hw, led_register, final_value);
}

s32 ulvo_blink_phy_link_led(hw_40g *hw, u32 seconds, u32 interval_ms)
{
    // The register that follows the link blinks; without one, the first.
    u16 led_register = kPhyLedRegisters[0];
    u32 saved = 0;
    for (u16 reg : kPhyLedRegisters) {
        u32 value = 0;
        const s32 status = ulvo_led_get_reg(hw, reg, &value);
        if (status)
            return status;
        if (reg == kPhyLedRegisters[0])
            saved = value;
        if (value & ULVO_PHY_LED_LINK_MODE_MASK) {
            led_register = reg;
            saved = value;
            break;
        }
    }
    s32 status = ulvo_led_set_reg(hw, led_register, 0);
    if (status)
        return status;
    if (interval_ms) {
        // Counted in 64 bits: a long blink neither shrinks nor runs for ever.
        const u64 total_ms = (u64)seconds * 1000;
        for (u64 elapsed = 0; elapsed < total_ms; elapsed += interval_ms) {
            u32 value = 0;
            if (ulvo_led_get_reg(hw, led_register, &value))
                break;
            value = (value & ULVO_PHY_LED_MANUAL_ON) ? 0 : ULVO_PHY_LED_MANUAL_ON;
            if (ulvo_led_set_reg(hw, led_register, value))
                break;
            ulvo_msec_delay(interval_ms);
        }
    }
    return ulvo_led_set_reg(hw, led_register, saved);
}
