// The 100-megabit PHY access through the MDI control register, the PHY
// identifier and address, the media type and link capabilities by board, and
// the link-settings defaults of the opening.
#include <string.h>

#include "kzq7x.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

using namespace zel::kzq7x;

namespace {

constexpr u32 kMdiWrite = 0x04000000u;
constexpr u32 kMdiRead = 0x08000000u;
constexpr u32 kMdiReady = 0x10000000u;

void SetLinkDefaults(ADAPTER_STRUCTURE *adapter, u8 autoneg)
{
    LINK_SETTINGS &settings = adapter->LinkSettings;
    memset(&settings, 0, sizeof(settings));
    settings.Size = sizeof(LINK_SETTINGS);
    settings.AutoNegEnabled = autoneg;
    settings.AutoNegAdvertisedSpeedDuplex = 15;
    settings.AutoNegAdvertisedFlowControl = 0;
    settings.ForcedSpeedDuplex = KZQ7X_NO_VALUE;
    settings.LoopbackMode = KZQ7X_NO_VALUE;
    settings.WaitForAutoNeg = 0;
}

} // namespace

namespace {

// One MDI operation: the command written, then the register polled for its
// ready bit. The first failed register access is the answer; a ready bit
// that never comes is a time-out (the value is then what the register last
// read).
STATUS_CODE MdiOperation(ADAPTER_HANDLE adapter, u32 phy_address, u32 operation, u32 reg, u16 data, u16 *answer)
{
    *answer = 0;
    const STATUS_CODE written =
        ZelWriteMacRegister32(adapter, KZQ7X_MDI_CONTROL, data | reg << 16 | phy_address << 21 | operation);
    if (written != ZEL_SUCCESS)
        return written;
    u32 value = 0;
    for (u32 i = 0; i < 100; i++) {
        ZelDelayMicroseconds(20);
        const STATUS_CODE read = ZelReadMacRegister32(adapter, KZQ7X_MDI_CONTROL, &value);
        if (read != ZEL_SUCCESS)
            return read;
        if (value & kMdiReady) {
            *answer = (u16)value;
            return ZEL_SUCCESS;
        }
    }
    ZelMaskedDebugPrint(0x180, "_ZelKzq7xMdioCtrl: PHY operation timed out!!!\n");
    *answer = (u16)value;
    return ZEL_TIMEOUT_ERROR;
}

} // namespace

u16 _ZelKzq7xMdioCtrl(ADAPTER_HANDLE adapter, u32 phy_address, u32 operation, u32 reg, u16 data)
{
    u16 answer = 0;
    (void)MdiOperation(adapter, phy_address, operation, reg, data, &answer);
    return answer;
}

// An operation that never got ready is a time-out: the read would answer
// whatever the register last held, the write pass for one the PHY took. A
// failed access of the MDI control register is answered with its status:
// a read that never reached the PHY has no value to answer.
STATUS_CODE _ZelKzq7xReadPhyRegister16(ADAPTER_HANDLE adapter, u32 reg, u16 *value)
{
    if (!ValidAdapter(adapter) || !value)
        return ZEL_INVALID_PARAMETER;
    return MdiOperation(adapter, _ZelKzq7xGetPhyAddress(adapter), kMdiRead, reg & 0x1F, 0, value);
}

STATUS_CODE _ZelKzq7xWritePhyRegister16(ADAPTER_HANDLE adapter, u32 reg, u16 value)
{
    if (!ValidAdapter(adapter))
        return ZEL_INVALID_PARAMETER;
    u16 answer = 0;
    return MdiOperation(adapter, _ZelKzq7xGetPhyAddress(adapter), kMdiWrite, reg & 0x1F, value, &answer);
}

STATUS_CODE _ZelKzq7xGetPhyId(ADAPTER_HANDLE adapter, u32 *id)
{
    if (!ValidAdapter(adapter) || !id)
        return ZEL_INVALID_PARAMETER;
    // A register that cannot be read makes no identifier: its status is the
    // answer, with the identifier left 0.
    *id = 0;
    u16 high = 0, low = 0;
    STATUS_CODE status = ZelReadPhyRegister16(adapter, 2, &high);
    if (status == ZEL_SUCCESS)
        status = ZelReadPhyRegister16(adapter, 3, &low);
    if (status != ZEL_SUCCESS)
        return status;
    *id = (u32)high << 16 | low;
    return ZEL_SUCCESS;
}

u32 _ZelKzq7xGetPhyAddress(ADAPTER_HANDLE adapter)
{
    return _ZelKzq7xIsFiberBoard(_ZelHandleToStructurePtr(adapter)) ? 0 : 1;
}

u32 _ZelKzq7xGetMediaType(ADAPTER_HANDLE adapter)
{
    return _ZelKzq7xIsFiberBoard(_ZelHandleToStructurePtr(adapter)) ? 1 : 0;
}

STATUS_CODE _ZelKzq7xGetLinkCapabilities(ADAPTER_HANDLE adapter, u32 *capabilities)
{
    if (!ValidAdapter(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!capabilities)
        return ZEL_INVALID_PARAMETER;
    *capabilities = _ZelKzq7xIsFiberBoard(_ZelHandleToStructurePtr(adapter)) ? 8 : 15;
    return ZEL_SUCCESS;
}

void _ZelKzq7xSetDefaultLinkSettings(ADAPTER_STRUCTURE *adapter)
{
    SetLinkDefaults(adapter, 0);
}

void _ZelKzq7xInitializeLinkSettings(ADAPTER_STRUCTURE *adapter)
{
    SetLinkDefaults(adapter, 1);
}
