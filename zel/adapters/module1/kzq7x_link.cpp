// The 100-megabit link: link settings and state, the latched link change,
// copper autonegotiation and forced speed, the fiber board's set-up and link
// recovery, loopback modes, link reset and the LED. The configure byte map
// bits changed here take effect with the next configure command.
//
// After the advertisement and flow-control steps the copper set-up restarts
// autonegotiation (and waits for it when asked) for every valid flow-control
// value 0 to 3, not only for 0: the values 1 to 3 are as valid a request.
#include <string.h>

#include "kzq7x.h"
#include "phy_modify.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

using namespace zel::kzq7x;
using zel::core::ModifyPhyRegister16;

namespace {

constexpr u32 kLink = 0x1000;
constexpr u32 kPhyDebug = 0x100;
constexpr u16 kStatusLink = 0x0004, kStatusAutoNegDone = 0x0020;

u16 ReadPhy(ADAPTER_HANDLE adapter, u32 reg)
{
    u16 value = 0;
    ZelReadPhyRegister16(adapter, reg, &value);
    return value;
}

// Register 1 read twice; the second value counts, and `read` takes that
// read's status.
u16 PhyStatus(ADAPTER_HANDLE adapter, STATUS_CODE *read = nullptr)
{
    ReadPhy(adapter, 1);
    u16 value = 0;
    const STATUS_CODE status = ZelReadPhyRegister16(adapter, 1, &value);
    if (read)
        *read = status;
    return value;
}

bool IntegratedPhy(ADAPTER_HANDLE adapter)
{
    u32 id = 0;
    ZelGetPhyId(adapter, &id);
    return _ZelKzq7xIsIntegratedPhyId(id);
}

// While link debugging is on, PHY access messages are on too.
class LinkDebugScope {
public:
    LinkDebugScope() { pushed_ = ZelDebugPrintCheckAndPushMask(kLink, kPhyDebug, &index_, 1) == ZEL_SUCCESS; }
    ~LinkDebugScope()
    {
        if (pushed_)
            ZelDebugPrintCheckAndPopMask(kLink, index_);
    }

private:
    u32 index_ = 0;
    bool pushed_ = false;
};

// The answer is the status of the last PHY read, whether or not link came:
// a PHY that could not be read has not been seen to loop back.
STATUS_CODE _ZelKzq7xWaitForLink(ADAPTER_HANDLE adapter)
{
    STATUS_CODE read = ZEL_SUCCESS;
    for (u32 i = 0; i < 55; i++) {
        if (PhyStatus(adapter, &read) & kStatusLink)
            return read;
        ZelDelayMilliseconds(100);
    }
    return read;
}

void SetAutoNegSpeedDuplex(ADAPTER_HANDLE adapter, u32 advertised)
{
    static const struct {
        u32 value;
        u16 bit;
        const char *text;
    } kAbilities[] = {
        {1, 0x020, "_ZelKzq7xSetAutoNegSpeedDuplex Setting 10 half\n"},
        {2, 0x040, "_ZelKzq7xSetAutoNegSpeedDuplex Setting 10 full\n"},
        {4, 0x080, "_ZelKzq7xSetAutoNegSpeedDuplex Setting 100 half\n"},
        {8, 0x100, "_ZelKzq7xSetAutoNegSpeedDuplex Setting 100 full\n"},
    };
    u16 advertisement = 0;
    for (const auto &ability : kAbilities) {
        if (advertised & ability.value) {
            advertisement |= ability.bit;
            ZelMaskedDebugPrint(kLink, "%s", ability.text);
        }
    }
    ModifyPhyRegister16(adapter, 4, 0x1E0, advertisement);
    ModifyPhyRegister16(adapter, 0, 0, 0x9000);
}

// 0 for the valid values 0 to 3, 1 for any other.
u32 _ZelKzq7xSetAutoNegFlowControl(ADAPTER_HANDLE adapter, KZQ7X_ADAPTER_DATA *data, u32 value)
{
    u8 &byte19 = data->ConfigureMap[19];
    constexpr u16 kPause = 0x0400;
    switch (value) {
    case 0:
        ZelMaskedDebugPrint(kLink, "Setting flow control to none\n");
        byte19 = (u8)((byte19 | 0x04) & ~0x18u);
        break;
    case 1:
        byte19 |= 0x0C;
        break;
    case 2:
        byte19 &= (u8)~0x04u;
        break;
    case 3:
        byte19 = (u8)((byte19 & ~0x04u) | 0x18);
        break;
    default:
        break;
    }
    ModifyPhyRegister16(adapter, 4, kPause, value != 0 ? kPause : 0);
    return value <= 3 ? 0 : 1;
}

STATUS_CODE _ZelKzq7x100mbitFiberSetup(ADAPTER_HANDLE adapter)
{
    for (u32 i = 0; i < 31; i++) {
        ZelWritePhyRegister16(adapter, 0, 0x0400);
        ZelDelayMicroseconds(100);
    }
    ModifyPhyRegister16(adapter, 0, 0x4C00, 0);
    ZelDelayMicroseconds(100);
    ModifyPhyRegister16(adapter, 19, 0xC0, 0x80);
    return ZEL_SUCCESS;
}

void _ZelKzq7xCheckForMissingLink(ADAPTER_HANDLE adapter)
{
    const u16 status = PhyStatus(adapter);
    if ((status & kStatusLink) && (ReadPhy(adapter, 5) & 0x4000))
        return;
    for (u32 i = 0; i < 200; i++) {
        ZelWritePhyRegister16(adapter, 0, 0);
        ZelWritePhyRegister16(adapter, 0, 0x2000);
    }
    ZelWritePhyRegister16(adapter, 0, 0xB000);
    for (u32 i = 0; i < 15; i++) {
        if (PhyStatus(adapter) & kStatusLink)
            return;
        ZelDelayMilliseconds(100);
    }
}

// No link, no media, and no speed, flow control, media type or loopback.
void _ZelKzq7xInitializeLinkState(LINK_STATE *state)
{
    memset(state, 0, sizeof(*state));
    state->Size = sizeof(LINK_STATE);
    state->SpeedDuplex = state->FlowControl = state->MediaType = state->LoopbackMode = KZQ7X_NO_VALUE;
}

} // namespace

STATUS_CODE _ZelKzq7xGetLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings)
{
    const ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!settings)
        return ZEL_INVALID_PARAMETER;
    memcpy(settings, &adapter->LinkSettings, sizeof(LINK_SETTINGS));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    const KZQ7X_ADAPTER_DATA *data = PrivateOf(adapter);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!state)
        return ZEL_INVALID_PARAMETER;
    _ZelKzq7xInitializeLinkState(state);
    // The link bit comes from the PHY; a PHY register that cannot be read
    // gives no link state, and its status is the answer (the record stays
    // preset).
    u32 phy_id = 0;
    STATUS_CODE read = ZelGetPhyId(handle, &phy_id);
    if (read != ZEL_SUCCESS)
        return read;
    const bool integrated = _ZelKzq7xIsIntegratedPhyId(phy_id);
    u16 reg17 = 0, status = 0;
    if (integrated) {
        read = ZelReadPhyRegister16(handle, 17, &reg17);
    } else {
        read = ZelReadPhyRegister16(handle, 1, &status); // the first read clears the latched bits
        if (read == ZEL_SUCCESS)
            read = ZelReadPhyRegister16(handle, 1, &status);
    }
    if (read != ZEL_SUCCESS)
        return read;
    const bool link = integrated ? (reg17 & 0x0400) != 0 : (status & kStatusLink) != 0;
    state->LinkEstablished = state->LinkEstablishedCopy = link ? 1 : 0;
    state->MediaType = ZelGetMediaType(handle);
    state->LoopbackMode = data->LoopbackMode;
    if (data->LoopbackMode != KZQ7X_NO_VALUE && data->LoopbackMode != 0) {
        ZelMaskedDebugPrint(0x2000, "_ZelKzq7xGetLinkState: Unknown link status\n");
        return KZQ7X_NO_LINK;
    }
    if (adapter->LinkSettings.AutoNegEnabled) {
        u32 code;
        if (integrated) {
            code = (reg17 >> 13) & 3;
        } else {
            u16 reg16 = 0;
            const STATUS_CODE status = ZelReadPhyRegister16(handle, 16, &reg16);
            if (status != ZEL_SUCCESS)
                return status;
            code = reg16 & 3;
        }
        static const struct {
            u32 speed;
            const char *text;
        } kSpeeds[] = {{1, "_ZelKzq7xGetLinkState: 10_HALF\n"},
                       {2, "_ZelKzq7xGetLinkState: 10_FULL\n"},
                       {4, "_ZelKzq7xGetLinkState: 100_HALF\n"},
                       {8, "_ZelKzq7xGetLinkState: 100_FULL\n"}};
        state->SpeedDuplex = kSpeeds[code].speed;
        ZelMaskedDebugPrint(0x2000, "%s", kSpeeds[code].text);
    } else {
        state->SpeedDuplex = adapter->LinkSettings.ForcedSpeedDuplex;
        adapter->LinkSettings.AutoNegAdvertisedSpeedDuplex = adapter->LinkSettings.ForcedSpeedDuplex;
    }
    ZelMaskedDebugPrint(0x2000, " LinkEstablished = %d\n", state->LinkEstablished);
    ZelMaskedDebugPrint(0x2000, " LinkSpeedDuplex = 0x%x\n", state->SpeedDuplex);
    ZelMaskedDebugPrint(0x2000, " LinkFlowControl = 0x%x\n", state->FlowControl);
    ZelMaskedDebugPrint(0x2000, " MediaPresent    = %d\n", state->LinkEstablishedCopy);
    ZelMaskedDebugPrint(0x2000, " MediaType       = %d\n", state->MediaType);
    ZelMaskedDebugPrint(0x2000, " LoopbackMode    = 0x%x\n", state->LoopbackMode);
    ZelMaskedDebugPrint(0x2000, "_ZelKzq7xGetLinkState: returning(%08X)\n", ZEL_SUCCESS);
    return ZEL_SUCCESS;
}

u8 _ZelKzq7xHasLinkChanged(ADAPTER_HANDLE adapter)
{
    if (!ValidAdapter(adapter))
        return 0;
    u32 value = 0;
    ZelReadMacRegister32(adapter, KZQ7X_LINK_CHANGE, &value);
    if (!(value & 0x80000000u))
        return 0;
    ZelWriteMacRegister32(adapter, KZQ7X_LINK_CHANGE, value);
    return 1;
}

u8 _ZelKzq7xForceSpeedDuplex(ADAPTER_HANDLE adapter, const LINK_SETTINGS *settings)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data || !settings)
        return 0;
    u16 control = 0;
    const bool read = ZelReadPhyRegister16(adapter, 0, &control) == ZEL_SUCCESS;
    control &= (u16)~0x5000u;
    u8 &byte19 = data->ConfigureMap[19];
    bool refused = false;
    switch (settings->ForcedSpeedDuplex) {
    case 1:
        control &= (u16)~0x2100u;
        byte19 &= (u8)~0x40u;
        break;
    case 2:
        control = (u16)((control & ~0x2000u) | 0x0100);
        byte19 |= 0x40;
        break;
    case 4:
        control = (u16)((control & ~0x0100u) | 0x2000);
        byte19 &= (u8)~0x40u;
        break;
    case 8:
        control |= 0x2100;
        byte19 |= 0x40;
        break;
    case 0:
    case KZQ7X_NO_VALUE:
        break;
    default:
        refused = true;
        break;
    }
    // A control register that could not be read is not written over.
    if (read)
        ZelWritePhyRegister16(adapter, 0, control);
    ZelDelayMilliseconds(100);
    return refused ? 1 : 0;
}

STATUS_CODE _ZelKzq7xWaitForAutoNegToComplete(ADAPTER_HANDLE adapter)
{
    for (u32 i = 0; i < 55; i++) {
        if (PhyStatus(adapter) & kStatusAutoNegDone)
            return ZEL_SUCCESS;
        ZelDelayMilliseconds(100);
    }
    return KZQ7X_NO_LINK;
}

STATUS_CODE _ZelKzq7xSetupCopperLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    KZQ7X_ADAPTER_DATA *data = PrivateOf(adapter);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const LINK_SETTINGS *use = settings ? settings : &adapter->LinkSettings;
    if (use->AutoNegEnabled != 1) {
        _ZelKzq7xForceSpeedDuplex(handle, use);
        ZelDelayMilliseconds(100);
        return ZEL_SUCCESS;
    }
    SetAutoNegSpeedDuplex(handle, use->AutoNegAdvertisedSpeedDuplex);
    if (_ZelKzq7xSetAutoNegFlowControl(handle, data, adapter->LinkSettings.AutoNegAdvertisedFlowControl) == 0) {
        // No restart written, nothing to wait for.
        if (ModifyPhyRegister16(handle, 0, 0x4000, 0x1200) == ZEL_SUCCESS && use->WaitForAutoNeg)
            _ZelKzq7xWaitForAutoNegToComplete(handle);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq7xSetupFiberLink(ADAPTER_HANDLE adapter, LINK_SETTINGS *settings)
{
    if (!ValidAdapter(adapter) || !settings)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kLink, "Setting up link for fiber adapter\n");
    settings->AutoNegEnabled = 0;
    settings->ForcedSpeedDuplex = 8;
    const STATUS_CODE status = _ZelKzq7x100mbitFiberSetup(adapter);
    _ZelKzq7xCheckForMissingLink(adapter);
    return status;
}

STATUS_CODE _ZelKzq7xSetupLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    LinkDebugScope scope;
    if (_ZelKzq7xIsFiberBoard(adapter))
        return _ZelKzq7xSetupFiberLink(handle, settings ? settings : &adapter->LinkSettings);
    return _ZelKzq7xSetupCopperLink(handle, settings);
}

STATUS_CODE _ZelKzq7xSetLoopbackMode(ADAPTER_HANDLE adapter, LINK_SETTINGS *settings)
{
    KZQ7X_ADAPTER_DATA *data = PrivateOf(ValidAdapter(adapter));
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!settings)
        return ZEL_INVALID_PARAMETER;
    LinkDebugScope scope;
    const u32 mode = settings->LoopbackMode;
    data->LoopbackMode = mode;
    u8 &byte10 = data->ConfigureMap[10];
    u8 &byte19 = data->ConfigureMap[19];
    switch (mode) {
    case 0:
        ZelMaskedDebugPrint(kLink, "_ZelKzq7xSetLoopbackMode: NONE\n");
        byte10 &= (u8)~0xC0u;
        byte19 &= (u8)~0x40u;
        return ModifyPhyRegister16(adapter, 0, 0x4000, 0);
    case 1:
        ZelMaskedDebugPrint(kLink, "_ZelKzq7xSetLoopbackMode: MAC in config byte map\n");
        byte10 = (u8)((byte10 & ~0xC0u) | 0x40);
        return ZEL_SUCCESS;
    case 2:
        ZelMaskedDebugPrint(kLink, "_ZelKzq7xSetLoopbackMode: PHY\n");
        ZelWritePhyRegister16(adapter, 0, 0x4000);
        byte10 |= 0xC0;
        byte19 |= 0x40;
        return ZEL_SUCCESS;
    case 4: {
        ZelMaskedDebugPrint(kLink, "_ZelKzq7xSetLoopbackMode: LOOPBACK_MODE_EXTERNAL_10_100\n");
        const bool integrated = IntegratedPhy(adapter);
        // A control register that could not be read is neither restored
        // nor written with the restart bits over unknown others.
        u16 control = 0;
        const bool read = ZelReadPhyRegister16(adapter, 0, &control) == ZEL_SUCCESS;
        if (integrated) {
            _ZelKzq7xForceSpeedDuplex(adapter, settings);
            if (read)
                ZelWritePhyRegister16(adapter, 0, control);
        } else if (read) {
            ZelWritePhyRegister16(adapter, 0, (u16)((control & ~0x4000u) | 0x9200));
        }
        ZelDelayMilliseconds(500);
        if (!integrated)
            _ZelKzq7xWaitForAutoNegToComplete(adapter);
        return _ZelKzq7xWaitForLink(adapter);
    }
    default:
        return ZEL_SUCCESS;
    }
}

STATUS_CODE _ZelKzq7xResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings, LINK_STATE *state)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    KZQ7X_ADAPTER_DATA *data = PrivateOf(adapter);
    if (!data) {
        ZelMaskedDebugPrint(kLink, "Returning from _ZelKzq7xResetLink w/ 0x%08X\n", ZEL_INVALID_ADAPTER_HANDLE);
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    if (!data->AdapterStarted) {
        ZelMaskedDebugPrint(kLink, "_ZelKzq7xResetLink - WARNING: Resetting link before calling "
                                   "ZelStartAdapter!!!\nStarting adapter\n");
        _ZelKzq7xStartAdapter(handle);
    }
    LINK_SETTINGS *use = &adapter->LinkSettings;
    if (settings) {
        memcpy(&adapter->LinkSettings, settings, sizeof(LINK_SETTINGS));
        ZelMaskedDebugPrint(kLink, "_ZelKzq7xResetLink - New specified settings:\n");
        ZelMaskedDebugPrint(kLink, " AutoNegEnabled               = %d\n", settings->AutoNegEnabled);
        ZelMaskedDebugPrint(kLink, " AutoNegAdvertisedFlowControl = 0x%X\n", settings->AutoNegAdvertisedFlowControl);
        ZelMaskedDebugPrint(kLink, " AutoNegAdvertisedSpeedDuplex = 0x%X\n", settings->AutoNegAdvertisedSpeedDuplex);
        ZelMaskedDebugPrint(kLink, " ForcedSpeedDuplex            = 0x%X\n", settings->ForcedSpeedDuplex);
        ZelMaskedDebugPrint(kLink, " LoopbackMode                 = 0x%X\n", settings->LoopbackMode);
        use = settings;
    }
    if (use->LoopbackMode == 0) {
        ZelMaskedDebugPrint(kLink, "Removing loopback mode\n");
        _ZelKzq7xSetLoopbackMode(handle, use);
        use->LoopbackMode = KZQ7X_NO_VALUE;
        _ZelKzq7xSetupLink(handle, use);
    } else if (use->LoopbackMode == KZQ7X_NO_VALUE) {
        _ZelKzq7xSetupLink(handle, use);
    } else {
        _ZelKzq7xSetLoopbackMode(handle, use);
    }
    ZelMaskedDebugPrint(kLink, "Issuing new configure command\n");
    _ZelKzq7xDebugPrintConfigByteMap(handle);
    STATUS_CODE status = _ZelKzq7xExecuteConfigure(handle);
    LINK_STATE local = {};
    local.Size = sizeof(LINK_STATE);
    LINK_STATE *target = state ? state : &local;
    ZelGetLinkState(handle, target);
    if (!target->LinkEstablished)
        status = KZQ7X_NO_LINK;
    ZelMaskedDebugPrint(kLink, "Returning from _ZelKzq7xResetLink w/ 0x%08X\n", status);
    return status;
}

STATUS_CODE _ZelKzq7xToggleAdapterLed(ADAPTER_HANDLE handle, u8 on)
{
    const ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (IntegratedPhy(handle)) {
        ZelWritePhyRegister16(handle, 25, on ? 0x55 : 0);
        return ZEL_SUCCESS;
    }
    const u16 value = (on & 1) ? 4 : (adapter->MacType < 0x10008 ? 7 : 5);
    ZelWritePhyRegister16(handle, 27, value);
    return ZEL_SUCCESS;
}
