// The PHY flash ownership of a 40-gigabit port (the NVM ownership, then the
// PHY interface, given back in the other order) with its Nerida form, and
// the Nerida PHY's flash: detection with the search over the other PHY
// ports, and the byte, erase and image operations at the address where the
// flash answers.
#include "ulvo_phy_memory.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kPrint = ZEL_DEBUG_PHY_READS | ZEL_DEBUG_PHY_WRITES;

ADAPTER_STRUCTURE *Record(ADAPTER_HANDLE handle) { return _ZelHandleToStructurePtr(handle); }

// Runs a Nerida flash operation at the PHY address where the flash answers,
// the current address restored after it.
template <typename Operation> STATUS_CODE AtFlashAddress(ADAPTER_HANDLE handle, Operation operation)
{
    ADAPTER_STRUCTURE *adapter = Record(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 remembered = ZelGetPhyAddress(handle);
    ZelSetPhyAddress(handle, adapter->PhyEepromAddress);
    const STATUS_CODE status = operation();
    ZelSetPhyAddress(handle, remembered);
    return status;
}

} // namespace

STATUS_CODE _ZelUlvoPhyStep(STATUS_CODE status, const char *message)
{
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPrint, "%s", message);
    return status;
}

STATUS_CODE _ZelUlvoAcquirePhyFlashOwnership(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = Record(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ZelAcquireFlashOwnership(handle, 1);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPrint, "ERROR: Failed to get NVM ownership (to arbitrate PHY flash access).\n");
        return status;
    }
    status = ZelAcquirePhyInterfaceOwnership(handle);
    if (status != ZEL_SUCCESS) {
        ZelReleaseFlashOwnership(handle);
        ZelMaskedDebugPrint(kPrint, "ERROR: Failed to turn off FW link management.\n");
        return status;
    }
    adapter->PhyFlash.OwnershipHeld = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoReleasePhyFlashOwnership(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = Record(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // The NVM ownership is given back even when the firmware's link
    // management cannot be turned on again: kept, it would lock the NVM for
    // everyone. The first failure is returned.
    const STATUS_CODE interface = ZelReleasePhyInterfaceOwnership(handle);
    if (interface != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPrint, "ERROR: Failed to turn on FW link management.\n");
    const STATUS_CODE nvm = ZelReleaseFlashOwnership(handle);
    if (nvm != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPrint, "ERROR: Failed to release NVM ownership (to arbitrate PHY flash access).\n");
        return interface != ZEL_SUCCESS ? interface : nvm;
    }
    adapter->PhyFlash.OwnershipHeld = 0;
    return interface;
}

STATUS_CODE _ZelUlvoNeridaAcquirePhyFlashOwnership(ADAPTER_HANDLE handle)
{
    STATUS_CODE status = _ZelUlvoAcquirePhyFlashOwnership(handle);
    if (status != ZEL_SUCCESS)
        return status;
    // A failed acquire is not followed by a release (the caller sees no
    // ownership), so what was taken is given back here.
    status = _ZelNeridaPreparePhyFlash(handle);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPrint, "Can't prepare PHY flash.\n");
        _ZelUlvoReleasePhyFlashOwnership(handle);
    }
    return status;
}

STATUS_CODE _ZelUlvoNeridaReleasePhyFlashOwnership(ADAPTER_HANDLE handle)
{
    if (_ZelNeridaReleasePhyFlash(handle) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPrint, "Releasing PHY flash failed.\n");
    return _ZelUlvoReleasePhyFlashOwnership(handle);
}

STATUS_CODE _ZelUlvoDetectPhyFlash(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = Record(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 remembered = ZelGetPhyAddress(handle);
    STATUS_CODE status = _ZelNeridaDetectPhyFlash(handle);
    if (status == ZEL_PHY_FLASH_NOT_FOUND)
        ZelMaskedDebugPrint(kPrint, "Can't detect PHY flash on current PHY port.\n");
    else if (status != ZEL_SUCCESS)
        return status;
    else
        adapter->PhyEepromAddress = remembered;
    if (adapter->PhyFlash.Detected == 1)
        return status;
    ZelMaskedDebugPrint(kPrint, "Searching for flash on other PHY port.\n");
    for (u32 port = 0; port < 4; port++) {
        ZelSetPhyAddress(handle, adapter->PhyAddressByPort[port]);
        status = _ZelNeridaDetectPhyFlash(handle);
        if (status == ZEL_PHY_FLASH_NOT_FOUND) {
            ZelMaskedDebugPrint(kPrint, "Can't detect PHY flash on PHY port %d.\n", port);
            continue;
        }
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kPrint, "Error occurer during searching for PHY flash on port %d.\n", port);
            break;
        }
        if (adapter->PhyFlash.Detected == 1) {
            ZelMaskedDebugPrint(kPrint, "PHY flash fount on port %d.\n", port);
            adapter->PhyEepromAddress = adapter->PhyAddressByPort[port];
            break;
        }
    }
    ZelSetPhyAddress(handle, remembered);
    return status;
}

STATUS_CODE _ZelUlvoReadPhyFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    return AtFlashAddress(handle, [&] { return _ZelNeridaReadPhyFlash8(handle, offset, value); });
}

STATUS_CODE _ZelUlvoWritePhyFlash8(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    const STATUS_CODE status = AtFlashAddress(handle, [&] { return _ZelNeridaWritePhyFlash8(handle, offset, value); });
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPrint, "Can't write PHY flash image.\n");
    return status;
}

STATUS_CODE _ZelUlvoErasePhyFlash(ADAPTER_HANDLE handle)
{
    return AtFlashAddress(handle, [&] { return _ZelNeridaErasePhyFlash(handle); });
}

STATUS_CODE _ZelUlvoReadPhyFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 size, ZEL_PROGRESS_CALLBACK progress)
{
    return AtFlashAddress(handle, [&] { return _ZelNeridaReadPhyFlashImage(handle, buffer, size, progress); });
}

STATUS_CODE _ZelUlvoWritePhyFlashImage(ADAPTER_HANDLE handle, const u8 *image, u32 size, u8 option,
                                       ZEL_PROGRESS_CALLBACK progress)
{
    const STATUS_CODE status =
        AtFlashAddress(handle, [&] { return _ZelNeridaWritePhyFlashImage(handle, image, size, option, progress); });
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPrint, "Can't write PHY flash image.\n");
    return status;
}
