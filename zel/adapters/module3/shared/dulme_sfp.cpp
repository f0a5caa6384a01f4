// SFP+ and QSFP+ modules of the shared 10-gigabit code: identification from
// the module EEPROM into the PHY type and SFP type, the supported-module
// policy, the init-sequence search in the adapter EEPROM, the soft rate
// select of dual-rate modules and the physical layer a module offers.
#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

using namespace zel::dulme;

constexpr u8 kSfpId = 0x03, kQsfpId = 0x0D;
// SFP+ bytes and bits.
constexpr u8 kSfpIdentifier = 0, kSfp10g = 3, kSfp1g = 6, kSfpCable = 8, kSfpOui = 37, kSfpCableSpec = 60;
constexpr u8 k10gSr = 0x10, k10gLr = 0x20, k10gEr = 0x80, k1gSx = 0x1, k1gLx = 0x2, k1gT = 0x8, kDaPassive = 0x4,
             kDaActive = 0x8, kActiveLimiting = 0x4;
// QSFP+ bytes and bits.
constexpr u8 kQsfpConnector = 130, kQsfp40g = 131, kQsfp1g = 134, kQsfpLength = 146, kQsfpTechnology = 147,
             kQsfpOui = 165;
constexpr u8 kQsfpActive = 0x1, kQsfpPassive = 0x8;
// Vendor OUIs (byte 37 << 24 | byte 38 << 16 | byte 39 << 8).
constexpr u32 kOuiTyco = 0x00407600, kOuiFinisar = 0x00906500, kOuiKelvra = 0x00176A00, kOuiMaker = 0x001E5A00;
constexpr u16 kZv58NoDirectAttachId = 0x2A03;
constexpr u16 kInitSequenceList = 0x2B;

// Reads module bytes at 0xA0, stopping at the first failure.
struct ModuleReader {
    dulme_hw *hw;
    s32 status = DULME_OK;
    u8 Byte(u8 offset)
    {
        u8 value = 0;
        if (status == DULME_OK)
            status = hw->phy.ops.read_i2c_eeprom ? hw->phy.ops.read_i2c_eeprom(hw, offset, &value) : DULME_OP_ABSENT;
        return status == DULME_OK ? value : 0;
    }
    u32 Oui(u8 first) { return (u32)Byte(first) << 24 | (u32)Byte((u8)(first + 1)) << 16 | (u32)Byte((u8)(first + 2)) << 8; }
};

s32 DulmeSfpAbsent(dulme_hw *hw, bool keep_nl)
{
    hw->phy.sfp_type = DULME_SFP_TYPE_NOT_PRESENT;
    if (!keep_nl || hw->phy.type != dulme_phy_nl) {
        hw->phy.id = 0;
        hw->phy.type = dulme_phy_unknown;
    }
    return DULME_ERR_MODULE_ABSENT;
}

bool AnyModuleAllowed(dulme_hw *hw)
{
    u16 caps = 0;
    return dulme_get_device_caps(hw, &caps) == DULME_OK && (caps & 0x1);
}

// The policy for a module that is none of the always-accepted kinds.
s32 Untested(dulme_hw *hw, const char *refusal)
{
    if (hw->allow_unsupported_sfp) {
        DULME_DEBUG("%s: WARNING: Untested modules are not supported and may cause unstable operation or damage "
                    "to the module or the adapter.\n");
        return DULME_OK;
    }
    DULME_DEBUG(refusal);
    hw->phy.type = dulme_phy_sfp_unsupported;
    return DULME_ERR_MODULE_UNSUPPORTED;
}

void NoteType(dulme_hw *hw, u32 before, u32 type)
{
    hw->phy.sfp_type = type;
    if (type != before)
        hw->phy.sfp_setup_needed = 1;
}

u32 Lan(dulme_hw *hw)
{
    return hw->bus.lan_id ? 1u : 0u;
}

} // namespace

s32 dulme_identify_module_generic(dulme_hw *hw)
{
    DULME_TRACE();
    switch (dulme_get_media_type(hw)) {
    case dulme_media_fiber:
        return dulme_identify_sfp_module_generic(hw);
    case dulme_media_fiber_qsfp:
        return dulme_identify_qsfp_module_generic(hw);
    default:
        hw->phy.sfp_type = DULME_SFP_TYPE_NOT_PRESENT;
        return DULME_ERR_MODULE_ABSENT;
    }
}

s32 dulme_identify_sfp_module_generic(dulme_hw *hw)
{
    DULME_TRACE();
    const u32 before = hw->phy.sfp_type;
    if (dulme_get_media_type(hw) != dulme_media_fiber) {
        hw->phy.sfp_type = DULME_SFP_TYPE_NOT_PRESENT;
        return DULME_ERR_MODULE_ABSENT;
    }
    if (hw->mac.ops.set_lan_id)
        hw->mac.ops.set_lan_id(hw);
    ModuleReader read{hw};
    const u8 identifier = read.Byte(kSfpIdentifier);
    if (read.status != DULME_OK)
        return DulmeSfpAbsent(hw, true);
    if (identifier != kSfpId) {
        hw->phy.type = dulme_phy_sfp_unsupported;
        return DULME_ERR_MODULE_UNSUPPORTED;
    }
    const u8 one_g = read.Byte(kSfp1g), ten_g = read.Byte(kSfp10g), cable = read.Byte(kSfpCable);
    if (read.status != DULME_OK)
        return DulmeSfpAbsent(hw, true);
    const u32 lan = Lan(hw);
    u32 type = 0xFFFF;
    if (hw->mac.type == kMacZv58) {
        type = (cable & kDaPassive) ? 0 : (ten_g & k10gSr) ? 1 : (ten_g & k10gLr) ? 2 : 0xFFFF;
    } else if (cable & kDaPassive) {
        type = 3 + lan;
    } else if (cable & kDaActive) {
        const u8 spec = read.Byte(kSfpCableSpec);
        if (read.status != DULME_OK)
            return DulmeSfpAbsent(hw, true);
        type = (spec & kActiveLimiting) ? 7 + lan : 0xFFFF;
    } else if (ten_g & (k10gSr | k10gLr)) {
        type = 5 + lan;
    } else if (ten_g & k10gEr) {
        type = 15 + lan;
    } else if (one_g & k1gT) {
        type = 9 + lan;
    } else if (one_g & k1gSx) {
        type = 11 + lan;
    } else if (one_g & k1gLx) {
        type = 13 + lan;
    }
    NoteType(hw, before, type);
    hw->phy.multispeed_fiber = ((one_g & k1gSx) && (ten_g & k10gSr)) || ((one_g & k1gLx) && (ten_g & k10gLr));
    bool maker = false;
    if (hw->phy.type != dulme_phy_nl) {
        hw->phy.id = identifier;
        const u32 oui = read.Oui(kSfpOui);
        if (read.status != DULME_OK)
            return DulmeSfpAbsent(hw, true);
        maker = oui == kOuiMaker;
        if (maker)
            hw->phy.type = dulme_phy_sfp_corvane;
        else if (oui == kOuiTyco) {
            if (cable & kDaPassive)
                hw->phy.type = dulme_phy_sfp_passive_tyco;
        } else if (oui == kOuiFinisar)
            hw->phy.type = (cable & kDaActive) ? dulme_phy_sfp_ftl_active : dulme_phy_sfp_ftl;
        else if (oui == kOuiKelvra)
            hw->phy.type = dulme_phy_sfp_kelvra;
        else
            hw->phy.type = (cable & kDaPassive)  ? dulme_phy_sfp_passive_unknown
                           : (cable & kDaActive) ? dulme_phy_sfp_active_unknown
                                                 : dulme_phy_sfp_unknown;
    }
    if ((cable & (kDaPassive | kDaActive)) || hw->mac.type == kMacZv58 || AnyModuleAllowed(hw) ||
        (type >= 9 && type <= 16) || maker)
        return DULME_OK;
    return Untested(hw, "%s: SFP+ module not supported\n");
}

s32 dulme_identify_qsfp_module_generic(dulme_hw *hw)
{
    DULME_TRACE();
    const u32 before = hw->phy.sfp_type;
    if (dulme_get_media_type(hw) != dulme_media_fiber_qsfp) {
        hw->phy.sfp_type = DULME_SFP_TYPE_NOT_PRESENT;
        return DULME_ERR_MODULE_ABSENT;
    }
    if (hw->mac.ops.set_lan_id)
        hw->mac.ops.set_lan_id(hw);
    ModuleReader read{hw};
    const u8 identifier = read.Byte(kSfpIdentifier);
    if (read.status != DULME_OK)
        return DulmeSfpAbsent(hw, false);
    if (identifier != kQsfpId) {
        hw->phy.type = dulme_phy_sfp_unsupported;
        return DULME_ERR_MODULE_UNSUPPORTED;
    }
    hw->phy.id = kQsfpId;
    const u8 compliance = read.Byte(kQsfp40g), one_g = read.Byte(kQsfp1g);
    if (read.status != DULME_OK)
        return DulmeSfpAbsent(hw, false);
    const u32 lan = Lan(hw);
    const bool optical = (compliance & (k10gSr | k10gLr)) != 0;
    u32 type = 0xFFFF;
    if (compliance & kQsfpPassive) {
        hw->phy.type = dulme_phy_qsfp_passive_unknown;
        type = 3 + lan;
    } else if (optical) {
        type = 5 + lan;
    } else {
        bool active = (compliance & kQsfpActive) != 0;
        if (!active) {
            // A cable that is not separable, has a length and no laser of its own.
            ModuleReader unchecked{hw};
            const u8 connector = unchecked.Byte(kQsfpConnector);
            unchecked.status = DULME_OK;
            const u8 length = unchecked.Byte(kQsfpLength);
            unchecked.status = DULME_OK;
            const u8 technology = unchecked.Byte(kQsfpTechnology);
            active = connector == 0x23 && length && !(technology & 0xF0);
        }
        if (!active) {
            hw->phy.type = dulme_phy_sfp_unsupported;
            return DULME_ERR_MODULE_UNSUPPORTED;
        }
        hw->phy.type = dulme_phy_qsfp_active_unknown;
        type = 7 + lan;
    }
    NoteType(hw, before, type);
    hw->phy.multispeed_fiber =
        ((one_g & k1gSx) && (compliance & k10gSr)) || ((one_g & k1gLx) && (compliance & k10gLr));
    if (!optical)
        return DULME_OK;
    const u32 oui = read.Oui(kQsfpOui);
    if (read.status != DULME_OK)
        return DulmeSfpAbsent(hw, false);
    hw->phy.type = oui == kOuiMaker ? dulme_phy_qsfp_corvane : dulme_phy_qsfp_unknown;
    if (AnyModuleAllowed(hw) || oui == kOuiMaker)
        return DULME_OK;
    return Untested(hw, "%s: QSFP module not supported\n");
}

s32 dulme_get_sfp_init_sequence_offsets(dulme_hw *hw, u16 *list_offset, u16 *data_offset)
{
    DULME_TRACE();
    u32 type = hw->phy.sfp_type;
    if (type == 0xFFFF)
        return DULME_ERR_MODULE_UNSUPPORTED;
    if (type == DULME_SFP_TYPE_NOT_PRESENT)
        return DULME_ERR_MODULE_ABSENT;
    if (hw->device_id == kZv58NoDirectAttachId && type == 0)
        return DULME_ERR_MODULE_UNSUPPORTED;
    if (type >= 7 && type <= 16)
        type = (type & 1) ? 5 : 6;
    u16 at = 0;
    if (dulme_read_eeprom(hw, kInitSequenceList, &at) != DULME_OK) {
        DULME_DEBUG("%s: eeprom read at offset %d failed\n", (int)kInitSequenceList);
        return DULME_ERR_NO_MODULE_SEQUENCE;
    }
    if (at == 0 || at == 0xFFFF)
        return DULME_ERR_NO_MODULE_SEQUENCE;
    at++;
    for (;;) {
        u16 entry = 0;
        if (dulme_read_eeprom(hw, at, &entry) != DULME_OK) {
            DULME_DEBUG("%s: eeprom read at offset %d failed\n", (int)at);
            return DULME_ERR_PHY;
        }
        if (entry == 0xFFFF) {
            DULME_DEBUG("%s: No matching SFP+ module found\n");
            return DULME_ERR_MODULE_UNSUPPORTED;
        }
        if (entry == type) {
            at++;
            u16 sequence = 0;
            if (dulme_read_eeprom(hw, at, &sequence) != DULME_OK) {
                DULME_DEBUG("%s: eeprom read at offset %d failed\n", (int)at);
                return DULME_ERR_PHY;
            }
            if (sequence == 0 || sequence == 0xFFFF) {
                DULME_DEBUG("%s: SFP+ module not supported\n");
                return DULME_ERR_MODULE_UNSUPPORTED;
            }
            *list_offset = at;
            *data_offset = sequence;
            return DULME_OK;
        }
        at = (u16)(at + 2);
    }
}

void dulme_set_soft_rate_select_speed(dulme_hw *hw, u32 speed)
{
    DULME_TRACE();
    bool high = false;
    if (speed == DULME_LINK_SPEED_10GB_FULL)
        high = true;
    else if (speed != DULME_LINK_SPEED_1GB_FULL) {
        DULME_DEBUG("%s: Invalid fixed module speed\n");
        return;
    }
    struct RateSelect {
        u8 byte;
        const char *read_failed, *write_failed;
    } selects[] = {{110, "%s: Failed to read Rx Rate Select RS0\n", "%s: Failed to write Rx Rate Select RS0\n"},
                   {118, "%s: Failed to read Rx Rate Select RS1\n", "%s: Failed to write Rx Rate Select RS1\n"}};
    for (const RateSelect &select : selects) {
        u8 value = 0;
        if (dulme_read_i2c_byte(hw, select.byte, 0xA2, &value) != DULME_OK) {
            DULME_DEBUG(select.read_failed);
            return;
        }
        value = high ? (u8)(value | 0x8) : (u8)(value & ~0x8);
        if (dulme_write_i2c_byte(hw, select.byte, 0xA2, value) != DULME_OK) {
            DULME_DEBUG(select.write_failed);
            return;
        }
    }
}

u64 dulme_get_supported_phy_sfp_layer_generic(dulme_hw *hw)
{
    DULME_TRACE();
    if (hw->phy.ops.identify_sfp)
        (void)hw->phy.ops.identify_sfp(hw);
    if (hw->phy.sfp_type == DULME_SFP_TYPE_NOT_PRESENT)
        return 0;
    ModuleReader read{hw};
    switch (hw->phy.type) {
    case dulme_phy_sfp_passive_tyco:
    case dulme_phy_sfp_passive_unknown:
    case dulme_phy_qsfp_passive_unknown:
        return DULME_PHYSICAL_LAYER_SFP_PLUS_CU;
    case dulme_phy_sfp_active_unknown:
    case dulme_phy_sfp_ftl_active:
    case dulme_phy_qsfp_active_unknown:
        return DULME_PHYSICAL_LAYER_SFP_ACTIVE_DA;
    case dulme_phy_qsfp_corvane:
    case dulme_phy_qsfp_unknown: {
        const u8 compliance = read.Byte(kQsfp40g);
        return (compliance & k10gSr) ? DULME_PHYSICAL_LAYER_10GBASE_SR
               : (compliance & k10gLr) ? DULME_PHYSICAL_LAYER_10GBASE_LR
                                       : 0;
    }
    case dulme_phy_sfp_kelvra:
    case dulme_phy_sfp_ftl:
    case dulme_phy_sfp_unknown:
    case dulme_phy_sfp_corvane: {
        const u8 ten_g = read.Byte(kSfp10g), one_g = read.Byte(kSfp1g);
        return (ten_g & k10gSr)  ? DULME_PHYSICAL_LAYER_10GBASE_SR
               : (ten_g & k10gLr) ? DULME_PHYSICAL_LAYER_10GBASE_LR
               : (one_g & k1gT)   ? DULME_PHYSICAL_LAYER_1000BASE_T
               : (one_g & k1gSx)  ? DULME_PHYSICAL_LAYER_1000BASE_SX
                                  : 0;
    }
    default:
        return 0;
    }
}
