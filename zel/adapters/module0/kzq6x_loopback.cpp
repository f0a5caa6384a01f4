// Gigabit loopback selection: the mode a link reset asks for is set up here
// (none, MAC, PHY, transceiver, external, mPHY), the mode in force is read
// back from the registers, and the MAC, transceiver (SerDes), mPHY and line
// loopbacks are performed. PHY loopback per PHY kind and external loopback
// live beside this file.
#include "kzq6x_loopback.h"

#include <string.h>

#include "public_call.h"
#include "shared/tavo_osdep.h"
#include "shared/tavo_phy_access.h"
#include "shared/tavo_phy_paths.h"
#include "shared/tavo_regs.h"
#include "zel_eeprom_calls.h"
#include "zel_os.h"

namespace {

using namespace zel::module0;
using namespace zel::module0::loopback;

constexpr u32 kRctl = 0x0100;
constexpr u32 kRctlLoopbackMask = 0xC0;
constexpr u32 kRctlMacLoopback = 0x40;
constexpr u32 kRctlTransceiverLoopback = 0xC0;
constexpr u32 kCtrlSpeedMask = 0x300;
constexpr u32 kCtrlSetLinkUp = 0x40;
constexpr u32 kCtrlInvertLos = 0x80;
constexpr u32 kPcsLinkUp = 0x10;
constexpr u32 kPcsAutonegEnable = 0x10000;

// The emulation platforms of the ZV20 family and of the last chipset LAN
// generation.
constexpr u16 kZv20FpgaId = 0x12FC;
constexpr u16 kSecondChipsetFpgaId = 0x12CE;

// The mPHY registers of the JQ84's SAPIS mode.
constexpr u32 kMphySapis1 = 0x40000015u, kMphySapis1Value = 0x13061A20u;
constexpr u32 kMphySapis2 = 0x40000024u, kMphySapis2Value = 0x1E00001Cu;
constexpr u32 kMphyLoopback = 0x40000004u, kMphyLoopbackValue = 0x00600770u;
constexpr u32 kMphyMacControlValue = 0x50000000u;
constexpr u16 kMphyTablePointerWord = 0x27;

void GigabitEthernetMode(ADAPTER_STRUCTURE *adapter)
{
    _ZelKzq6xSetMphyGbeMode(adapter);
}

// Leaves every loopback: receive control, the SerDes or extended control of
// fibre parts, the Quillon extra bits and the PHY's loopback bit.
u8 ClearLoopback(ADAPTER_STRUCTURE *adapter, u32 code)
{
    tavo_hw *hw = HwOf(adapter);
    ZelMaskedDebugPrint(kMessages, "Ensuring loopback mode is not set.\n");
    PrivateOf(adapter)->LoopbackMode = ZEL_LOOPBACK_MODE_NONE;
    RegisterBits(adapter, kRctl, kRctlLoopbackMask, 0);
    if (!Copper(adapter)) {
        if (code > 60 || code == 20) {
            WriteRegister(adapter, KZQ6X_SERDES_CONTROL, 0x400);
        } else if (code == 40) {
            // Without a saved value the register is written back as read;
            // one that cannot be read is left alone, not cleared.
            const u32 *saved = PrivateOf(adapter)->SavedExtendedControl;
            u32 value = saved ? *saved : 0;
            if (saved || ZelReadMacRegister32(adapter, TAVO_CTRL_EXT, &value) == ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kMessages, "Writing 0x%08x to CTRL_EXT\n", value);
                WriteRegister(adapter, TAVO_CTRL_EXT, value);
            }
        } else {
            return 1;
        }
    } else {
        if (hw->phy.id == kQuillonPage6Reg16)
            PhyExBits(adapter, 6, 16, 0x20, 0);
        if (IsQuillonPage6Reg18(hw->phy.id))
            PhyExBits(adapter, 6, 18, 0x08, 0);
        const u16 control = Phy(adapter, 0);
        if (control & 0x4000) {
            SetPhy(adapter, 0, (u16)(control & ~0x4000));
            if (code == 70) {
                u16 value = 0;
                tavo_read_phy_reg_qzt(hw, 0x10004, &value);
                tavo_write_phy_reg_qzt(hw, 0x10004, (u16)(value | 0x2000));
            }
            ZelMaskedDebugPrint(kMessages, "Resetting PHY via shared code\n");
            tavo_phy_hw_reset(hw);
        }
    }
    if (code == 67)
        GigabitEthernetMode(adapter);
    return 1;
}

// Mode 2: the PHY loopback at the forced speed, or on an emulation platform
// an external loopback.
u8 PhyLoopbackMode(ADAPTER_STRUCTURE *adapter, LINK_SETTINGS *settings, u32 code)
{
    tavo_hw *hw = HwOf(adapter);
    if (code == 67)
        GigabitEthernetMode(adapter);
    if (hw->mac.emulation_device && adapter->DeviceId != kSecondChipsetFpgaId) {
        settings->AutoNegEnabled = 0;
        settings->LoopbackMode = ZEL_LOOPBACK_MODE_EXTERNAL;
        settings->ForcedSpeedDuplex = adapter->DeviceId == kZv20FpgaId ? 0x8 : 0x2;
        return _ZelKzq6xSetExternalLoopback(adapter, settings);
    }
    const u32 forced = settings->ForcedSpeedDuplex;
    u32 speed = 2500;
    if (forced == 0x2) {
        ZelMaskedDebugPrint(kMessages, "Setting PHY loopback mode at 10mbit.\n");
        speed = 10;
    } else if (forced == 0x8) {
        ZelMaskedDebugPrint(kMessages, "Setting PHY loopback mode at 100mbit.\n");
        speed = 100;
    } else if (forced == 0x20 || (code != 70 && forced != 0x400)) {
        ZelMaskedDebugPrint(kMessages, "Setting PHY loopback mode at 1gb.\n");
        speed = 1000;
    } else {
        ZelMaskedDebugPrint(kMessages, "Setting PHY loopback mode at 2.5gb.\n");
    }
    return _ZelKzq6xSetPhyLoopback(adapter, speed);
}

u8 SelectLoopback(ADAPTER_STRUCTURE *adapter, LINK_SETTINGS *settings)
{
    const u32 code = CodeOf(adapter);
    switch (settings->LoopbackMode) {
    case ZEL_LOOPBACK_MODE_NONE:
        return ClearLoopback(adapter, code);
    case ZEL_LOOPBACK_MODE_MAC:
        ZelMaskedDebugPrint(kMessages, "Setting MAC loopback mode.\n");
        if (code == 67)
            GigabitEthernetMode(adapter);
        return _ZelKzq6xSetMacLoopback(adapter);
    case ZEL_LOOPBACK_MODE_PHY:
        return PhyLoopbackMode(adapter, settings, code);
    case ZEL_LOOPBACK_MODE_TRANSCEIVER:
        ZelMaskedDebugPrint(kMessages, "Setting transceiver loopback mode.\n");
        if (code == 67)
            GigabitEthernetMode(adapter);
        if (code >= 6 && code <= 8) {
            settings->LoopbackMode = ZEL_LOOPBACK_MODE_PHY;
            return SelectLoopback(adapter, settings);
        }
        return Copper(adapter) ? 0 : _ZelKzq6xSetSerdesLoopback(adapter);
    case ZEL_LOOPBACK_MODE_EXTERNAL:
        if (code == 67)
            GigabitEthernetMode(adapter);
        if (code == 70)
            return _ZelJQ63xSetExternalLoopback(adapter, settings);
        return _ZelKzq6xSetExternalLoopback(adapter, settings);
    case ZEL_LOOPBACK_MODE_MPHY: {
        ZelMaskedDebugPrint(kMessages, "Setting mPHY loopback mode.\n");
        RegisterBits(adapter, TAVO_CTRL, kCtrlSpeedMask, 0x1A41);
        RegisterBits(adapter, TAVO_PCS_LCTL, kPcsAutonegEnable, 0x39);
        const bool done = _ZelKzq6xSetMphyLoopbackInSapisMode(adapter) == ZEL_SUCCESS;
        PrivateOf(adapter)->LoopbackMode = done ? ZEL_LOOPBACK_MODE_MPHY : ZEL_LOOPBACK_MODE_NONE;
        return done ? 1 : 0;
    }
    default:
        ZelMaskedDebugPrint(kMessages, "Invalid Loopback Mode %x specified - not setting loopback.\n",
                            settings->LoopbackMode);
        if (code == 67)
            GigabitEthernetMode(adapter);
        PrivateOf(adapter)->LoopbackMode = ZEL_LOOPBACK_MODE_NONE;
        settings->LoopbackMode = ZEL_LOOPBACK_MODE_NONE;
        return 0;
    }
}

// The SerDes link test of the transceiver loopback: a link that is down
// is forced and the loss of signal inverted.
void SerdesLinkTest(ADAPTER_STRUCTURE *adapter, u32 code)
{
    // A link status that cannot be read forces nothing: only a link seen
    // down is forced up with the loss of signal inverted.
    u32 status = 0;
    const bool read = ZelReadMacRegister32(adapter, TAVO_PCS_LSTAT, &status) == ZEL_SUCCESS;
    ZelMaskedDebugPrint(kMessages, "_ZelKzq6xSetSerdesLoopback: TAVO_PCS_LSTAT reads 0x%08x\n", status);
    if (!read) {
        ZelMaskedDebugPrint(kMessages, "_ZelKzq6xSetSerdesLoopback: link status cannot be read\n");
    } else if (status & kPcsLinkUp) {
        ZelMaskedDebugPrint(kMessages, "_ZelKzq6xSetSerdesLoopback: Link is up\n");
    } else {
        ZelMaskedDebugPrint(kMessages, "_ZelKzq6xSetSerdesLoopback: Link is down\n");
        RegisterBits(adapter, TAVO_PCS_LCTL, code >= 64 ? kPcsAutonegEnable : 0, 0x3D);
        ZelMaskedDebugPrint(kMessages, "_ZelKzq6xSetSerdesLoopback: setting ILOS\n");
        RegisterBits(adapter, TAVO_CTRL, 0, kCtrlInvertLos);
    }
    ZelMaskedDebugPrint(kMessages, "_ZelKzq6xSetSerdesLoopback: setting SerDes loopback mode\n");
}

} // namespace

u8 _ZelKzq6xSetLoopbackMode(ADAPTER_STRUCTURE *adapter, LINK_SETTINGS *settings)
{
    if (!adapter || !settings || !PrivateOf(adapter))
        return 0;
    DebugClassScope scope(ZEL_DEBUG_LINK_RESET, ZEL_DEBUG_MAC_WRITES);
    return SelectLoopback(adapter, settings);
}

STATUS_CODE _ZelKzq6xGetLoopbackMode(ADAPTER_STRUCTURE *adapter, u32 *mode, u32 media)
{
    if (!mode)
        return ZEL_SUCCESS;
    *mode = ZEL_LOOPBACK_MODE_NONE;
    if (!adapter || !PrivateOf(adapter))
        return ZEL_SUCCESS;
    tavo_hw *hw = HwOf(adapter);
    const u32 code = CodeOf(adapter);
    const u32 current = PrivateOf(adapter)->LoopbackMode;
    if (IsChipsetLan(code)) {
        *mode = current;
        if (hw->phy.type == tavo_phy_zfq)
            return ZEL_SUCCESS;
        u16 value = 0;
        tavo_read_tlsk_reg_generic(hw, 3, &value);
        const u32 bits = (value >> 12) & 3u;
        if (bits == 1 || bits == 3)
            *mode = ZEL_LOOPBACK_MODE_MAC;
        else if (bits == 2)
            *mode = ZEL_LOOPBACK_MODE_PHY;
        return ZEL_SUCCESS;
    }
    const u32 rctl = ReadRegister(adapter, kRctl) & kRctlLoopbackMask;
    if (rctl == kRctlMacLoopback)
        *mode = ZEL_LOOPBACK_MODE_MAC;
    else if (rctl == kRctlTransceiverLoopback)
        *mode = ZEL_LOOPBACK_MODE_TRANSCEIVER;
    else if (!(media != 0 && code < 8) && (Phy(adapter, 0) & 0x4000))
        *mode = ZEL_LOOPBACK_MODE_PHY;
    else
        *mode = current;
    return ZEL_SUCCESS;
}

u8 _ZelKzq6xSetMacLoopback(ADAPTER_STRUCTURE *adapter)
{
    tavo_hw *hw = HwOf(adapter);
    const u32 code = CodeOf(adapter);
    const bool chipset = IsChipsetLan(code);
    const bool copper = Copper(adapter);
    ZelMaskedDebugPrint(kMessages, "_ZelKzq6xSetMacLoopback\n");
    if (code == 54 || code == 55 || code == 57 || code == 58)
        _ZelWkh2ConfigureJumboFrames(adapter, 0);
    if (chipset) {
        ZelMaskedDebugPrint(kMessages, "Starting Tembrix loopback script.\n");
        {
            DebugClassScope scope(ZEL_DEBUG_LINK_RESET, ZEL_DEBUG_MAC_WRITES);
            tavo_write_tlsk_reg_generic(hw, 2, 0x05CC);
            tavo_write_tlsk_reg_generic(hw, 3, 0x1000);
            if (hw->mac.emulation_device) {
                tavo_write_tlsk_reg_generic(hw, 31, 0x2110);
                tavo_write_tlsk_reg_generic(hw, 31, 0x2190);
            } else {
                tavo_write_tlsk_reg_generic(hw, 31, 0x2590);
            }
        }
        ZelMaskedDebugPrint(kMessages, "Ending Tembrix loopback script.\n");
        ZelDelayMilliseconds(500);
    }
    // Device control that cannot be read is not written as the loopback
    // bits over 0 (which would drop its reset and link settings).
    u32 ctrl = 0;
    const bool ctrl_read = ZelReadMacRegister32(adapter, TAVO_CTRL, &ctrl) == ZEL_SUCCESS;
    if (!copper) {
        if (code == 40) {
            ZelMaskedDebugPrint(kMessages,
                                "QRB2 Fiber/SerDes MAC Loopback - clearing bits 22 & 23 of EXT CTRL\n");
            RegisterBits(adapter, TAVO_CTRL_EXT, 3u << 22, 0);
        }
    } else {
        Phy(adapter, 1);
        const u16 status = Phy(adapter, 1);
        if (!(status & 0x4) && !chipset) {
            ZelMaskedDebugPrint(kMessages, "Setting I_LOS because link is down.\n");
            ctrl |= kCtrlInvertLos;
        }
    }
    if (!chipset)
        ctrl &= ~kCtrlSpeedMask;
    ctrl |= hw->phy.type == tavo_phy_zfq ? 0x1941u : 0x1A41u;
    if (hw->mac.emulation_device && hw->mac.type == tavo_jq80) {
        ZelMaskedDebugPrint(kMessages, "FPGA detected, using 10mb speed\n");
        ctrl &= ~kCtrlSpeedMask;
    }
    if (ctrl_read)
        WriteRegister(adapter, TAVO_CTRL, ctrl);
    if (!chipset)
        RegisterBits(adapter, kRctl, 0, kRctlMacLoopback);
    if (!copper && code == 40) {
        ZelMaskedDebugPrint(kMessages, "Writing 0x1F0582 to TZK CTRL\n");
        WriteRegister(adapter, KZQ6X_COPPER_FIBRE_CONTROL, 0x1F0582);
    }
    if (code == 31) {
        SetPhy(adapter, 0, 0x2140);
        SetPhy(adapter, 0, 0xA140);
    } else if (code == 62) {
        PhyBits(adapter, 0, 0x1000, 0);
    }
    ZelMaskedDebugPrint(kMessages, "MAC Loop Back Set\n");
    PrivateOf(adapter)->LoopbackMode = ZEL_LOOPBACK_MODE_MAC;
    return 1;
}

u8 _ZelKzq6xSetSerdesLoopback(ADAPTER_STRUCTURE *adapter)
{
    const u32 code = CodeOf(adapter);
    PrivateOf(adapter)->LoopbackMode = ZEL_LOOPBACK_MODE_TRANSCEIVER;
    if (code == 20) {
        ZelMaskedDebugPrint(kMessages, "Fiber/SerDes Crevath script running.\n");
        RegisterBits(adapter, TAVO_CTRL, 0, kCtrlSetLinkUp);
        RegisterBits(adapter, TAVO_TXCW, TAVO_TXCW_ANE, 0);
        if (ReadBitsClear(adapter, TAVO_STATUS, 0x2))
            RegisterBits(adapter, TAVO_CTRL, 0, kCtrlInvertLos);
    } else if (code == 62) {
        ZelMaskedDebugPrint(kMessages, "Fiber/SerDes Pemaro script running.\n");
        RegisterBits(adapter, kRctl, 0, kRctlTransceiverLoopback);
        WriteRegister(adapter, KZQ6X_SERDES_CONTROL, 0x410);
        RegisterBits(adapter, TAVO_CTRL, ~0xE7FFFFF7u, 0x41);
        RegisterBits(adapter, KZQ6X_COPPER_FIBRE_CONTROL, 0x4, 0);
        RegisterBits(adapter, TAVO_PCS_LCTL, kPcsAutonegEnable, 0x3D);
        return 1;
    } else if (code == 61) {
        ZelMaskedDebugPrint(kMessages, "Fiber/SerDes Irnok script running.\n");
        RegisterBits(adapter, TAVO_CTRL, kCtrlInvertLos, 0);
        SerdesLinkTest(adapter, code);
    } else if (code < 64) {
        RegisterBits(adapter, kRctl, 0, kRctlTransceiverLoopback);
        return 1;
    } else {
        ZelMaskedDebugPrint(kMessages, "Fiber/SerDes Garvik Downs script running.\n");
        RegisterBits(adapter, TAVO_CTRL, ~0xE7FFFF7Fu, 0x41);
        RegisterBits(adapter, kRctl, 0, kRctlTransceiverLoopback);
        RegisterBits(adapter, KZQ6X_COPPER_FIBRE_CONTROL, 0x4, 0);
        if (code <= 67)
            RegisterBits(adapter, KZQ6X_PCS_CONFIG0, 0, 0x1);
        SerdesLinkTest(adapter, code);
    }
    WriteRegister(adapter, KZQ6X_SERDES_CONTROL, 0x410);
    ZelDelayMilliseconds(10);
    return 1;
}

STATUS_CODE _ZelKzq6xSetMphySapisMode(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ZelWriteMphyRegister32(handle, kMphySapis1, kMphySapis1Value, 0);
    if (status == ZEL_SUCCESS)
        status = ZelWriteMphyRegister32(handle, kMphySapis2, kMphySapis2Value, 0);
    if (status == ZEL_SUCCESS)
        status = ZelWriteMacRegister32(handle, KZQ6X_SERDES_CONTROL, kMphyMacControlValue);
    return status;
}

STATUS_CODE _ZelKzq6xSetMphyLoopbackInSapisMode(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ZelSetMphySapisMode(handle);
    if (status == ZEL_SUCCESS)
        status = ZelWriteMphyRegister32(handle, kMphyLoopback, kMphyLoopbackValue, 0);
    if (status == ZEL_SUCCESS)
        status = ZelWriteMacRegister32(handle, KZQ6X_SERDES_CONTROL, kMphyMacControlValue);
    return status;
}

// The mPHY's gigabit Ethernet mode from the NVM's table: word 0x27 points at
// the table (its first word the length); triples of (kind, low, high) give
// an address (kind 9) and then the data (kind 900) written to it.
STATUS_CODE _ZelKzq6xSetMphyGbeMode(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u16 pointer = 0;
    STATUS_CODE status = ZelReadEeprom16(handle, kMphyTablePointerWord, &pointer);
    if (status != ZEL_SUCCESS)
        return status;
    if (pointer == 0 || pointer == 0xFFFF)
        return ZEL_SUCCESS;
    u16 length = 0;
    status = ZelReadEeprom16(handle, pointer, &length);
    if (status != ZEL_SUCCESS)
        return status;
    bool address_state = true;
    u32 address = 0;
    u8 line_override = 0;
    const u32 end = (u32)pointer + length + 2;
    for (u32 at = (u32)pointer + 2; at < end; at += 3) {
        u16 triple[3] = {};
        for (u32 i = 0; i < 3; i++) {
            status = ZelReadEeprom16(handle, at + i, &triple[i]);
            if (status != ZEL_SUCCESS)
                return status;
        }
        if (address_state) {
            if (triple[0] == 9) {
                address = (u32)triple[2] << 16 | triple[1];
                line_override = triple[1] < 0xC000 ? 1 : 0;
                if ((address & 0xC000u) == 0xC000u)
                    address &= ~0xC000u;
                if (address == kMphyMacControlValue)
                    ZelWriteMacRegister32(handle, KZQ6X_SERDES_CONTROL, kMphyMacControlValue);
                address_state = false;
            }
        } else {
            if (triple[0] == 900) {
                status = ZelWriteMphyRegister32(handle, address, (u32)triple[2] << 16 | triple[1], line_override);
                if (status != ZEL_SUCCESS)
                    return status;
            }
            address_state = true;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetLineLoopback(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const tavo_hw *hw = HwOf(adapter);
    if (!Copper(adapter))
        return ZEL_NOT_IMPLEMENTED;
    if (hw->phy.type == tavo_phy_ggzq83 || hw->phy.type == tavo_phy_yqd)
        return _ZelKzq6xSetQuillonLineLoopback(handle, enable, 2, 21);
    if (CodeOf(adapter) == 30 && hw->phy.type == tavo_phy_m88)
        return _ZelKzq6xSetQuillonLineLoopback(handle, enable, 0, 20);
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelKzq6xSetQuillonLineLoopback(ADAPTER_HANDLE handle, u8 enable, u32 page, u32 reg)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    LINK_STATE state = {};
    state.Size = sizeof(state);
    ZelGetLinkState(handle, &state);
    if (enable && state.LoopbackMode != ZEL_LOOPBACK_MODE_NONE)
        return ZEL_NOT_IMPLEMENTED;
    u16 value = 0;
    // A register that cannot be read is not written with a guess.
    const STATUS_CODE status = ZelReadPhyRegister16Ex(handle, page, reg, &value);
    if (status != ZEL_SUCCESS)
        return status;
    value = enable ? (u16)(value | 0x4000) : (u16)(value & ~0x4000);
    return ZelWritePhyRegister16Ex(handle, page, reg, value);
}

namespace zel::module0 {

bool LoopbackModeSupported(ADAPTER_STRUCTURE *adapter, u32 mode)
{
    const u32 code = CodeOf(adapter);
    switch (mode) {
    case ZEL_LOOPBACK_MODE_TRANSCEIVER:
        return (code >= 6 && code <= 8) || !Copper(adapter);
    case ZEL_LOOPBACK_MODE_MPHY:
        return code == 67;
    default:
        return mode <= ZEL_LOOPBACK_MODE_MPHY;
    }
}

} // namespace zel::module0

// ---- Names ----

namespace {

#define KZQ6X_LOOPBACK_OPERATION(function) ZEL_NAMED_OPERATION(function)

const Operation kLoopbackOperations[] = {
    KZQ6X_LOOPBACK_OPERATION(_ZelKzq6xSetLineLoopback),
    KZQ6X_LOOPBACK_OPERATION(_ZelKzq6xSetMphyGbeMode),
    KZQ6X_LOOPBACK_OPERATION(_ZelKzq6xSetMphySapisMode),
    KZQ6X_LOOPBACK_OPERATION(_ZelKzq6xSetMphyLoopbackInSapisMode),
    KZQ6X_LOOPBACK_OPERATION(_ZelKzq6xGetEeeParameter),
    KZQ6X_LOOPBACK_OPERATION(_ZelKzq6xSetEeeParameter),
    KZQ6X_LOOPBACK_OPERATION(_ZelKzq6xSetEeeParametersDefaults),
    KZQ6X_LOOPBACK_OPERATION(_ZelKzq6xSetEeeSupport),
    KZQ6X_LOOPBACK_OPERATION(_ZelKzq6xGetEeeStatus),
    KZQ6X_LOOPBACK_OPERATION(_ZelWkhConfigureEcc),
    KZQ6X_LOOPBACK_OPERATION(_ZelKzq6xConfigureK1),
    KZQ6X_LOOPBACK_OPERATION(_ZelWkh2ConfigureJumboFrames),
    KZQ6X_LOOPBACK_OPERATION(_ZelKzq6xToggleAdapterLed),
    KZQ6X_LOOPBACK_OPERATION(_ZelKzq6xBlinkAdapterLed),
    KZQ6X_LOOPBACK_OPERATION(_ZelJQ80BlinkAdapterLeds),
    KZQ6X_LOOPBACK_OPERATION(_ZelKzq6xSetWakeUpFilters),
    KZQ6X_LOOPBACK_OPERATION(_ZelKzq6xClearWakeUpStatus),
    KZQ6X_LOOPBACK_OPERATION(_ZelKzq6xGetWakeUpStatus),
};

} // namespace

namespace zel::module0 {

const Operation *FindLoopbackOperation(const char *name)
{
    for (const Operation &operation : kLoopbackOperations) {
        if (name && strcmp(operation.name, name) == 0)
            return &operation;
    }
    return nullptr;
}

const char *LoopbackOperationName(ZEL_SLOT_FUNCTION function)
{
    for (const Operation &operation : kLoopbackOperations) {
        if (operation.function == function)
            return operation.name;
    }
    return nullptr;
}

} // namespace zel::module0
