// The PHY ID NVM of the second 40-gigabit MAC type: a 256-byte I2C memory at
// device 0xA8 on MDIO port 1, else port 3, reached through the I2C command
// engine; its detection, byte access and whole-image read and write.
#include <initializer_list>

#include "ulvo_i2c.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kSecondMacType = 0x50003, kParameters = 0x881AC, kEnable = 1u << 8;

ULVO_ADAPTER_INTERFACE *UlvoPhyIdNvmRecord(ADAPTER_HANDLE handle) { return _ZelUlvoInterfaceFromHandle(handle); }

void Report(ZEL_PROGRESS_CALLBACK progress, u32 offset, u32 length)
{
    // Every tenth of the image; for images under ten bytes every word.
    const u32 step = length / 10 ? length / 10 : 1;
    if (progress && offset % step == 0)
        progress(100 * offset / length);
}

// Runs one word operation per even offset under the PHY flash ownership,
// with the port's lines handed to the command engine.
template <typename Word> STATUS_CODE EachWord(ADAPTER_HANDLE handle, u32 length, ZEL_PROGRESS_CALLBACK progress, Word word)
{
    const ULVO_ADAPTER_INTERFACE *record = UlvoPhyIdNvmRecord(handle);
    // Words move whole: an odd length would leave its last byte out or
    // write past the caller's image.
    if (length % 2 || length > record->phy_id_nvm_size)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE taken = ZelAcquirePhyFlashOwnership(handle);
    if (taken != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x80, "ERROR: Failed to acquire PHY NVM ownership\n");
        return taken;
    }
    // The lines go to the command engine with the rest of the parameters
    // kept: unread, they are not written over, and the image fails.
    const u32 reg = kParameters + 4u * record->phy_id_nvm_port;
    u32 lines = 0;
    STATUS_CODE status = ZelReadMacRegister32(handle, reg, &lines);
    if (status == ZEL_SUCCESS)
        status = ZelWriteMacRegister32(handle, reg, lines & ~kEnable);
    // A word that failed ends the loop unreported.
    for (u32 offset = 0; offset < length && status == ZEL_SUCCESS; offset += 2) {
        if ((status = word(record, (u8)offset)) == ZEL_SUCCESS)
            Report(progress, offset, length);
    }
    ZelReleasePhyFlashOwnership(handle);
    return status;
}

} // namespace

STATUS_CODE _ZelUlvoGetPhyIdNvmConfiguration(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *record = UlvoPhyIdNvmRecord(handle);
    record->phy_id_nvm_supported = 0;
    if (ZelGetMacType(handle) != kSecondMacType) {
        ZelMaskedDebugPrint(0x40000, "INFO: Skip getting PHY ID NVMR configuration for this device.\n");
        return ZEL_INVALID_PARAMETER;
    }
    record->phy_id_nvm_device = 0xA8;
    record->phy_id_nvm_size = 256;
    record->phy_id_nvm_supported = 1;
    for (u8 port : {1, 3}) {
        record->phy_id_nvm_port = port;
        u8 byte = 0;
        if (_ZelUlvoReadI2CByteByMdioPort(handle, 0, record->phy_id_nvm_device, port, &byte) == ZEL_SUCCESS) {
            ZelMaskedDebugPrint(0x40000, "INFO: PHY ID NVM detected on port %d.\n", port);
            return ZEL_SUCCESS;
        }
    }
    record->phy_id_nvm_supported = 0;
    ZelMaskedDebugPrint(0x40000, "INFO: PHY ID NVM not detected.\n");
    return ZEL_SUCCESS;
}

u8 _ZelUlvoIsPhyIdNvmSupported(ADAPTER_HANDLE handle)
{
    if (_ZelUlvoGetPhyIdNvmConfiguration(handle) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(0x200, "ERROR: Unable to get OCP Phy Id Configuration\n");
    return UlvoPhyIdNvmRecord(handle)->phy_id_nvm_supported;
}

STATUS_CODE _ZelUlvoReadPhyIdNvm8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    const ULVO_ADAPTER_INTERFACE *record = UlvoPhyIdNvmRecord(handle);
    if (!value || offset >= record->phy_id_nvm_size)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status =
        _ZelUlvoReadI2CByteByMdioPort(handle, (u8)offset, record->phy_id_nvm_device, record->phy_id_nvm_port, value);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(0x40000, "ERROR: Phy Id NVM byte read failed.\n");
    return status;
}

STATUS_CODE _ZelUlvoWritePhyIdNvm8(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    const ULVO_ADAPTER_INTERFACE *record = UlvoPhyIdNvmRecord(handle);
    if (offset >= record->phy_id_nvm_size)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status =
        _ZelUlvoWriteI2CByteByMdioPort(handle, (u8)offset, record->phy_id_nvm_device, record->phy_id_nvm_port, value);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(0x40000, "ERROR: Phy Id NVM byte write failed.\n");
    return status;
}

STATUS_CODE _ZelUlvoReadPhyIdNvmImage(ADAPTER_HANDLE handle, u8 *buffer, u32 length, ZEL_PROGRESS_CALLBACK progress)
{
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    return EachWord(handle, length, progress, [&](const ULVO_ADAPTER_INTERFACE *record, u8 offset) {
        u16 word = 0;
        const STATUS_CODE status =
            _ZelUlvoReadI2CWordByMdioPort(handle, offset, record->phy_id_nvm_device, record->phy_id_nvm_port, &word);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(0x40000, "ERROR: Phy Id NVM byte read failed.\n");
            return status;
        }
        buffer[offset] = (u8)word;
        buffer[offset + 1] = (u8)(word >> 8);
        return ZEL_SUCCESS;
    });
}

STATUS_CODE _ZelUlvoWritePhyIdNvmImage(ADAPTER_HANDLE handle, const u8 *image, u32 length,
                                       ZEL_PROGRESS_CALLBACK progress)
{
    if (!image)
        return ZEL_INVALID_PARAMETER;
    return EachWord(handle, length, progress, [&](const ULVO_ADAPTER_INTERFACE *record, u8 offset) {
        const u16 word = (u16)(image[offset + 1] << 8 | image[offset]);
        const STATUS_CODE status =
            _ZelUlvoWriteI2CWordByMdioPort(handle, offset, record->phy_id_nvm_device, record->phy_id_nvm_port, word);
        ZelDelayMicroseconds(10000);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(0x40000, "ERROR: Phy Id NVM byte write failed.\n");
        return status;
    });
}
