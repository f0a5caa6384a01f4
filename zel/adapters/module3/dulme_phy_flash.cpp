// The external PHY around the 10-gigabit adapters: the Nerida PHY's flash
// read as an image and written page by page through its NVR interface (MDIO
// device 0x1E), ownership of the PHY interface and of the PHY flash, the
// over-temperature checks and the thermal sensor data.
#include <string.h>

#include "dulme_adapter.h"
#include "dulme_phy_flash.h"
#include "mapped_register.h"
#include "phy_flash.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_phy_calls.h"
#include "zel_os.h"
#include "zel_status.h"

namespace {

using namespace zel::dulme;

constexpr u32 kPhy = 0x40;
constexpr u32 kNvrDevice = 0x1E, kNvrCommand = 0x100, kNvrHigh = 0x104, kNvrLow = 0x105;
constexpr u16 kDulmePhyFlashRead = 0x800B, kWriteWord = 0xC402, kWriteLast = 0xC002, kPagedWriteWord = 0xC482,
              kPagedWriteLast = 0xC082;
constexpr u16 kDulmePhyFlashBusy = 0x8000, kReadBusy = 0x0100;
constexpr u32 kDulmePhyFlashPolls = 3000, kPageWords = 64, kPage = 256;
constexpr u32 kFirmwareToken = 0x40000000;
constexpr STATUS_CODE kMdioFailed = 0xC86A2007u, kBusyResource = 0xC86A0009u, kLostSemaphore = 0xFFFFFFF0u;

u32 Mask(dulme_hw *hw)
{
    return hw->phy.phy_semaphore_mask | kFirmwareToken;
}

bool Take(dulme_hw *hw)
{
    return hw->mac.ops.acquire_swfw_sync && hw->mac.ops.acquire_swfw_sync(hw, Mask(hw)) == DULME_OK;
}

void Give(dulme_hw *hw)
{
    if (hw->mac.ops.release_swfw_sync)
        hw->mac.ops.release_swfw_sync(hw, Mask(hw));
}

bool DulmePhyFlashWrite(dulme_hw *hw, u32 reg, u16 value)
{
    return dulme_write_phy_reg_mdi(hw, reg, kNvrDevice, value) == DULME_OK;
}

// Whether this port's PHY bits of SW_FW_SYNC are set. The read takes the
// register semaphore (bit 31); the write gives it back. A read or write that
// failed is the answer (the bits were never seen, or the semaphore is left
// taken).
STATUS_CODE OwnBitsHeld(ADAPTER_STRUCTURE *adapter, bool *held)
{
    dulme_hw *hw = HwOf(adapter);
    const u32 reg = hw->rvals[DULME_RV_SW_FW_SYNC], own = hw->phy.phy_semaphore_mask;
    u32 sync = 0;
    *held = false;
    STATUS_CODE status = ZelReadMacRegister32(adapter, reg, &sync);
    if (status == ZEL_SUCCESS)
        status = ZelWriteMacRegister32(adapter, reg, sync & ~0x80000000u);
    *held = status == ZEL_SUCCESS && own && (sync & own) == own;
    return status;
}

// Polls the NVR command register until the bits clear, 10 us apart.
STATUS_CODE Settle(dulme_hw *hw, u16 bits)
{
    for (u32 poll = 0; poll < kDulmePhyFlashPolls; poll++) {
        u16 value = 0;
        if (dulme_read_phy_reg_mdi(hw, kNvrCommand, kNvrDevice, &value) != DULME_OK)
            return kMdioFailed;
        if (!(value & bits))
            return ZEL_SUCCESS;
        ZelDelayMicroseconds(10);
    }
    return ZEL_TIMEOUT_ERROR;
}

// The image read while the PHY flash ownership is held.
STATUS_CODE ReadImage(ADAPTER_STRUCTURE *adapter, u8 *buffer, u32 length, ZEL_PROGRESS_CALLBACK progress)
{
    dulme_hw *hw = HwOf(adapter);
    STATUS_CODE status = _ZelNeridaChangePhyNvrConfig(adapter, 4, 1, 3);
    if (status != ZEL_SUCCESS)
        return status;
    status = _ZelNeridaSetPhyFlashOffset(adapter, 0);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPhy, "Can't set required offset for write.\n");
        return status;
    }
    if (!Take(hw)) {
        ZelMaskedDebugPrint(kPhy, "Can't acquire PHY semaphore.\n");
        return kBusyResource;
    }
    for (u32 j = 0; j < length; j += 4) {
        if (!DulmePhyFlashWrite(hw, kNvrCommand, kDulmePhyFlashRead)) {
            ZelMaskedDebugPrint(kPhy, "Can't write command to NVR.");
            Give(hw);
            return kMdioFailed;
        }
        status = Settle(hw, kDulmePhyFlashBusy | kReadBusy);
        if (status != ZEL_SUCCESS) {
            if (status == ZEL_TIMEOUT_ERROR)
                ZelMaskedDebugPrint(kPhy, "PHY flash read error.");
            Give(hw);
            return status;
        }
        u16 low = 0, high = 0;
        if (dulme_read_phy_reg_mdi(hw, kNvrLow, kNvrDevice, &low) != DULME_OK ||
            dulme_read_phy_reg_mdi(hw, kNvrHigh, kNvrDevice, &high) != DULME_OK) {
            ZelMaskedDebugPrint(kPhy, "Can't read data from PHY flash.");
            Give(hw);
            return kMdioFailed;
        }
        const u8 bytes[4] = {(u8)low, (u8)(low >> 8), (u8)high, (u8)(high >> 8)};
        memcpy(buffer + j, bytes, length - j < 4 ? length - j : 4);
        // The firmware gets the PHY back for a while every 1 KiB.
        if (j % 1024 == 0) {
            Give(hw);
            ZelDelayMilliseconds(50);
            if (!Take(hw))
                return kLostSemaphore;
        }
        if (j % 256 == 0 && progress)
            progress((u32)((u64)j * 100 / length));
    }
    Give(hw);
    if (progress)
        progress(100);
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelDulmeReadNeridaPhyFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 length,
                                             ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kPhy, "Entering: %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE owned = ZelAcquirePhyFlashOwnership(handle);
    if (owned != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kPhy, "Waiting for NVR interface timeout.\n");
        return owned;
    }
    const STATUS_CODE status = ReadImage(adapter, buffer, length, progress);
    ZelReleasePhyFlashOwnership(handle);
    return status;
}

STATUS_CODE _ZelDulmeWriteNeridaPhyFlashPage(ADAPTER_HANDLE handle, u8 *image, u32 page, u32 length, u32)
{
    ZelMaskedDebugPrint(kPhy, "Entering: %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image)
        return ZEL_INVALID_PARAMETER;
    dulme_hw *hw = HwOf(adapter);
    const bool paged = adapter->PhyFlash.DeviceCode == ZEL_PHY_FLASH_DEVICE_PAGED;
    const u32 start = page * kPage;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!Take(hw)) {
        ZelMaskedDebugPrint(kPhy, "Can't acquire PHY semaphore.\n");
        status = kBusyResource;
    } else {
        auto byte = [&](u32 at) { return at < length ? image[at] : (u8)0xFF; };
        for (u32 i = 0; i < kPageWords && status == ZEL_SUCCESS; i++) {
            const u32 j = start + 4 * i;
            const u16 low = (u16)(byte(j) | byte(j + 1) << 8), high = (u16)(byte(j + 2) | byte(j + 3) << 8);
            const bool last = i == kPageWords - 1;
            const u16 command = paged ? (last ? kPagedWriteLast : kPagedWriteWord) : (last ? kWriteLast : kWriteWord);
            if (!DulmePhyFlashWrite(hw, kNvrLow, low)) {
                ZelMaskedDebugPrint(kPhy, "Can't DataLow command to NVR.");
                status = kMdioFailed;
            } else if (!DulmePhyFlashWrite(hw, kNvrHigh, high)) {
                ZelMaskedDebugPrint(kPhy, "Can't DataHi command to NVR.");
                status = kMdioFailed;
            } else if (!DulmePhyFlashWrite(hw, kNvrCommand, command)) {
                ZelMaskedDebugPrint(kPhy, "Can't write command to NVR.");
                status = kMdioFailed;
            } else if ((status = Settle(hw, kDulmePhyFlashBusy)) != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kPhy, "NVR command error.");
            }
        }
        Give(hw);
    }
    for (u32 wait = 0; _ZelNeridaIsPhyFlashBusy(handle); wait++) {
        if (wait == 60)
            return ZEL_TIMEOUT_ERROR;
        ZelDelayMicroseconds(100);
    }
    return status;
}

STATUS_CODE _ZelDulmeAcquirePhyInterfaceOwnership(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kPhy, "Entering: %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    // Ours already when our bits are set; another's bits do not count.
    bool held = false;
    const STATUS_CODE read = OwnBitsHeld(adapter, &held);
    if (read != ZEL_SUCCESS || held)
        return read;
    for (u32 attempt = 0; attempt < 10; attempt++) {
        // A take built of a semaphore read or write that failed holds
        // nothing certain: what it may have set is given back.
        const zel::core::RegisterAccessWatch watch;
        if (Take(hw)) {
            const STATUS_CODE taken = watch.Checked(ZEL_SUCCESS);
            if (taken != ZEL_SUCCESS)
                Give(hw);
            return taken;
        }
        ZelDelayMilliseconds(10);
    }
    ZelMaskedDebugPrint(kPhy, "Error: Unable to acquire SW semaphore\n");
    return ZEL_TIMEOUT_ERROR;
}

STATUS_CODE _ZelDulmeReleasePhyInterfaceOwnership(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kPhy, "Entering: %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // Only our own bits are given back; the release answers 0 whatever its
    // reads and writes did.
    bool held = false;
    OwnBitsHeld(adapter, &held);
    if (held)
        Give(HwOf(adapter));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeAcquirePhyFlashOwnership(ADAPTER_HANDLE handle)
{
    const STATUS_CODE status = ZelAcquireFlashOwnership(handle, 1);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPhy, "ERROR: Failed to get NVM ownership (to arbitrate PHY flash access).\n");
    return status;
}

STATUS_CODE _ZelDulmeReleasePhyFlashOwnership(ADAPTER_HANDLE handle)
{
    const STATUS_CODE status = ZelReleaseFlashOwnership(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kPhy, "ERROR: Failed to release NVM ownership (to arbitrate PHY flash access).\n");
    return status;
}

STATUS_CODE _ZelDulmeCheckOverheating(ADAPTER_HANDLE handle, u8 *overheated)
{
    ZelMaskedDebugPrint(kPhy, "Entering _ZelDulmeCheckOverheating");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!overheated)
        return ZEL_INVALID_PARAMETER;
    dulme_hw *hw = HwOf(adapter);
    *overheated = 0;
    if (hw->phy.type == 28) {
        if (hw->phy.ops.check_overtemp)
            *overheated = hw->phy.ops.check_overtemp(hw) != 0 ? 1 : 0;
        return ZEL_SUCCESS;
    }
    u32 fwsm = 0;
    ZelReadMacRegister32(adapter, hw->rvals[DULME_RV_FWSM], &fwsm);
    if (fwsm & 0x1) {
        u32 status = 0;
        ZelReadMacRegister32(adapter, 0x8, &status);
        *overheated = (status & 0x100000) ? 1 : 0;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelWQ72EmTCheckOverheating(ADAPTER_HANDLE handle, u8 *overheated)
{
    ZelMaskedDebugPrint(kPhy, "Entering _ZelWQ72EmTCheckOverheating");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!overheated)
        return ZEL_INVALID_PARAMETER;
    u16 alarms = 0;
    const STATUS_CODE status = ZelReadPhyRegister16Ex(handle, kNvrDevice, 0xCC00, &alarms);
    *overheated = (alarms & 0x40) ? 1 : 0;
    return status;
}

STATUS_CODE _ZelDulmeReadThermalData(ADAPTER_HANDLE handle, void *out)
{
    ZelMaskedDebugPrint(kPhy, "Entering _ZelDulmeReadThermalData");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    if (!out || dulme_get_thermal_sensor_data(hw) != DULME_OK)
        return ZEL_NOT_IMPLEMENTED;
    memcpy(out, &hw->mac.thermal_sensor_data, 12);
    return ZEL_SUCCESS;
}
