// Writing the flash through the device's SPI controller: writes of up to 64
// bytes inside one 64-byte block with their retries, 4 KiB sector erase,
// sector read and rewrite, the whole-flash erase, the whole-image write that
// carries the device's MAC addresses into the image first, and the PHY debug
// mode that keeps the firmware off the flash meanwhile.
#include <string.h>

#include "ozuk_adapter.h"
#include "ozuk_common.h"
#include "ozuk_i_bracket.h"
#include "ozuk_i_reset.h"
#include "ozuk_link.h"
#include "zel_debug.h"
#include "zel_firmware_calls.h"
#include "zel_flash_calls.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kOzukISpiWriteTrace = 0x10000;
constexpr u32 kOzukISpiWriteFlash = 0x80000;
constexpr u32 kOzukISpiWriteControl = 0xB7020, kOzukISpiWriteStatus = 0xB7024, kOzukISpiWriteOperation = 0xB70F4, kOzukISpiWriteAddress = 0xB70F8, kOzukISpiWriteLength = 0xB70FC,
              kWriteData = 0xB7100;
constexpr u32 kWriteOperation = 0x21000, kEraseOperation = 0x41000;
constexpr u32 kStartWrite = 0xC0000003u;
constexpr u32 kOzukISpiWriteAttempts = 4;
constexpr u32 kOzukISpiWriteSector = 4096;
constexpr u32 kPiece = 64;
constexpr STATUS_CODE kOzukISpiWriteBusy = 0xC86A2014u;
constexpr STATUS_CODE kWriteFailed = 0xC86A2051u;
constexpr STATUS_CODE kOzukISpiWriteReadFailed = 0xC86A2052u;
constexpr STATUS_CODE kEraseFailed = 0xC86A2025u;
constexpr STATUS_CODE kOzukISpiWriteAqFailed = 0xC86A0A02u;

// One write attempt; *retry tells whether a failure may be tried again.
STATUS_CODE WriteAttempt(ADAPTER_HANDLE handle, hw_100g *hw, u32 offset, const u8 *data, u32 count, bool *retry)
{
    *retry = false;
    ZelMaskedDebugPrint(kOzukISpiWriteFlash, "Write flash: offset 0x%X, size %dB.\n", offset, count);
    if (_ZelOzukSpiIsFlashBusy(handle, 500000, 100)) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Write flash not started - flash is busy.\n");
        return kOzukISpiWriteBusy;
    }
    ozuk_wr32(hw, kOzukISpiWriteOperation, kWriteOperation);
    ozuk_wr32(hw, kOzukISpiWriteAddress, offset);
    ozuk_wr32(hw, kOzukISpiWriteLength, count);
    for (u32 i = 0; i < count; i += 4) {
        u32 dword;
        memcpy(&dword, data + i, 4);
        ozuk_wr32(hw, kWriteData, dword);
    }
    ozuk_wr32(hw, kOzukISpiWriteControl, kStartWrite);
    if (_ZelOzukSpiIsFlashBusy(handle, 500000, 50)) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Write flash failed - flash is busy. Index = %lu\n", (unsigned long)offset);
        return kWriteFailed;
    }
    u32 status = 0;
    if (ozuk_rd32_checked(hw, kOzukISpiWriteStatus, &status) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Write flash failed - status cannot be read. Index = %lu\n",
                            (unsigned long)offset);
        return kWriteFailed;
    }
    if (status & 0x40000000u) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Write flash failed - expected data size mismatch. Index = %lu\n",
                            (unsigned long)offset);
        return kWriteFailed;
    }
    if (status & 0x80000000u) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Write flash failed - error on SPI. Index = %lu\n", (unsigned long)offset);
        *retry = true;
        return kWriteFailed;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE EraseAttempt(ADAPTER_HANDLE handle, hw_100g *hw, u32 offset, bool *retry)
{
    *retry = false;
    u32 size = 0;
    STATUS_CODE status = _ZelOzukSpiGetFlashSize(handle, &size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Get flash size failed.\n");
        return status;
    }
    if (offset >= size) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Offset out of flash size.\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (_ZelOzukSpiIsFlashBusy(handle, 500000, 50)) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Flash is busy. Erase did not succeed.\n");
        return kEraseFailed;
    }
    ozuk_wr32(hw, kOzukISpiWriteOperation, kEraseOperation);
    ozuk_wr32(hw, kOzukISpiWriteAddress, offset);
    ozuk_wr32(hw, kOzukISpiWriteLength, 16);
    ozuk_wr32(hw, kOzukISpiWriteControl, kStartWrite);
    if (_ZelOzukSpiIsFlashBusy(handle, 500000, 50)) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Flash is busy. Erase failed in the middle of operation (Offset: 0x%X).\n",
                            offset);
        return kEraseFailed;
    }
    u32 status_bits = 0;
    if (ozuk_rd32_checked(hw, kOzukISpiWriteStatus, &status_bits) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash,
                            "ERROR: Erase flash sector failed - status cannot be read (Offset: 0x%X).\n", offset);
        return kEraseFailed;
    }
    if (status_bits & 0x80000000u) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Erase flash sector failed, try one more time (Offset: 0x%X).\n", offset);
        *retry = true;
        return kEraseFailed;
    }
    return ZEL_SUCCESS;
}

// The flash offset of a sector, refused for a sector number so large that
// the offset would wrap onto a sector at the start of the flash.
bool SectorOffset(u32 sector, u32 *offset)
{
    if ((u64)sector * kOzukISpiWriteSector > 0xFFFFFFFFu) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Offset out of flash size.\n");
        return false;
    }
    *offset = sector * kOzukISpiWriteSector;
    return true;
}

void Report(ZEL_PROGRESS_CALLBACK progress, u64 percent)
{
    if (progress)
        progress((u8)percent);
}

// The device's MAC addresses carried into the image's shadow RAM, and the
// preserved-field checksum made right again.
STATUS_CODE PreserveMacAddresses(ADAPTER_HANDLE handle, u8 *image, u32 size)
{
    ZelMaskedDebugPrint(kOzukISpiWriteFlash, "Valid image found in flash - preserve MAC addresses\n");
    u8 *shadow_ram = nullptr;
    u32 module_size = 0;
    STATUS_CODE status = _ZelOzukGetModuleFromComboImage(handle, 0, image, size, &shadow_ram, &module_size);
    // The bank must lie wholly inside the image before its words are written.
    if (status == ZEL_SUCCESS && (u64)(shadow_ram - image) + module_size > size)
        status = 0xC86A2010u;
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Problem getting SR module pointer\n");
        return status;
    }
    status = _ZelOzukWriteMacAddressToImage(handle, reinterpret_cast<u16 *>(shadow_ram), module_size / 2);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Can not update image to write");
        return status;
    }
    status = _ZelOzukUpdateChecksumInBuffer(handle, image, size);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Can not update checksum in image");
    return status;
}

// The pieces of the image: an all-0xFF piece is left to the erase; a last
// piece shorter than 64 bytes is padded with 0xFF.
STATUS_CODE WritePieces(ADAPTER_HANDLE handle, const u8 *image, u32 size, ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kOzukISpiWriteFlash, "Flash write started.\n");
    STATUS_CODE status = ZEL_SUCCESS;
    u32 offset = 0;
    for (; offset < size; offset += kPiece) {
        if (offset % 10000 == 0)
            Report(progress, (u64)offset * 100 / size);
        u8 piece[kPiece];
        const u32 count = size - offset < kPiece ? size - offset : kPiece;
        memset(piece, 0xFF, sizeof(piece));
        memcpy(piece, image + offset, count);
        bool erased = true;
        for (u8 byte : piece)
            erased = erased && byte == 0xFF;
        if (erased)
            continue;
        status = _ZelOzukSpiWriteFlash(handle, offset, piece, kPiece);
        if (status != ZEL_SUCCESS)
            break;
    }
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Flash write failed on offset 0x%X (Status: 0x%X).\n", offset, status);
        return status;
    }
    ZelMaskedDebugPrint(kOzukISpiWriteFlash, "Flash write done.\n");
    Report(progress, 100);
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelOzukSpiWriteFlash(ADAPTER_HANDLE handle, u32 offset, const u8 *data, u32 count)
{
    ZelMaskedDebugPrint(kOzukISpiWriteTrace, "Entering %s\n", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !data || !_ZelOzukSpiTransferFits(offset, count))
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 attempt = 1; attempt <= kOzukISpiWriteAttempts; attempt++) {
        bool retry = false;
        status = WriteAttempt(handle, hw, offset, data, count, &retry);
        if (status == ZEL_SUCCESS || !retry)
            break;
        if (attempt == kOzukISpiWriteAttempts)
            ZelMaskedDebugPrint(kOzukISpiWriteFlash, "Maximum write trials achieved\n");
    }
    return status;
}

STATUS_CODE _ZelOzukSpiWriteFlash32(ADAPTER_HANDLE handle, u32 offset, const u32 *dword)
{
    if (!dword)
        return ZEL_INVALID_PARAMETER;
    return _ZelOzukSpiWriteFlash(handle, offset, reinterpret_cast<const u8 *>(dword), 4);
}

STATUS_CODE _ZelOzukSpiEraseFlashSector(ADAPTER_HANDLE handle, u32 sector)
{
    ZelMaskedDebugPrint(kOzukISpiWriteTrace, "Entering %s\n", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    u32 offset = 0;
    if (!hw || !SectorOffset(sector, &offset))
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 attempt = 1; attempt <= kOzukISpiWriteAttempts; attempt++) {
        bool retry = false;
        status = EraseAttempt(handle, hw, offset, &retry);
        if (status == ZEL_SUCCESS || !retry)
            break;
        if (attempt == kOzukISpiWriteAttempts)
            ZelMaskedDebugPrint(kOzukISpiWriteFlash, "Maximum erase trials achieved\n");
    }
    return status;
}

STATUS_CODE _ZelOzukSpiReadFlashSector(ADAPTER_HANDLE handle, u32 sector, u8 *buffer, u32 *size)
{
    ZelMaskedDebugPrint(kOzukISpiWriteTrace, "Entering %s\n", __func__);
    if (!buffer || !size) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Invalid argument\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (*size < kOzukISpiWriteSector) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: buf too small\n");
        return kOzukISpiWriteReadFailed;
    }
    u32 base = 0;
    if (!SectorOffset(sector, &base))
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 i = 0; i < kOzukISpiWriteSector; i++) {
        status = ZelReadFlash8(handle, base + i, &buffer[i]);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: flash read failed");
            break;
        }
    }
    *size = kOzukISpiWriteSector;
    return status;
}

STATUS_CODE _ZelOzukSpiWriteFlashSector(ADAPTER_HANDLE handle, u32 sector, const u8 *data, u32 size)
{
    ZelMaskedDebugPrint(kOzukISpiWriteTrace, "Entering %s\n", __func__);
    if (!data || size < kOzukISpiWriteSector) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: InvalidParameter\n");
        return ZEL_INVALID_PARAMETER;
    }
    u32 base = 0;
    if (!SectorOffset(sector, &base))
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = _ZelOzukSpiEraseFlashSector(handle, sector);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: failed to erase sector: 0x%X\n", base);
        return status;
    }
    for (u32 at = 0; at < kOzukISpiWriteSector; at += kPiece) {
        status = _ZelOzukSpiWriteFlash(handle, base + at, data + at, kPiece);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: failed to write sector: 0x%X, byte: 0x%X\n", base, base + at);
            return status;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukSpiEraseFlashImage(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kOzukISpiWriteTrace, "Entering %s\n", __func__);
    if (!OpenAdapter(handle))
        return ZEL_INVALID_PARAMETER;
    OwnershipHold owner(handle, true);
    if (owner.status() != ZEL_SUCCESS)
        return owner.status();
    u32 size = 0;
    STATUS_CODE status = ZelGetFlashSize(handle, &size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Get flash size failed.\n");
        return status;
    }
    ZelMaskedDebugPrint(kOzukISpiWriteFlash, "Flash erase started.\n");
    for (u32 sector = 0; size >= kOzukISpiWriteSector && sector < size / kOzukISpiWriteSector && status == ZEL_SUCCESS; sector++)
        status = _ZelOzukSpiEraseFlashSector(handle, sector);
    ZelMaskedDebugPrint(kOzukISpiWriteFlash, "Flash erase done.\n");
    return status;
}

STATUS_CODE _ZelOzukSpiWriteFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 size, u32 flags,
                                         ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kOzukISpiWriteTrace, "Entering %s\n", __func__);
    if (!OpenAdapter(handle) || !image || size == 0)
        return ZEL_INVALID_PARAMETER;
    // An image larger than the flash is refused before anything is erased:
    // its pieces past the end have no place on the flash.
    u32 flash = 0;
    STATUS_CODE status = ZelGetFlashSize(handle, &flash);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Get flash size failed.\n");
        return status;
    }
    if (size > flash) {
        ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Image size 0x%X exceeds flash size 0x%X\n", size, flash);
        return ZEL_INVALID_PARAMETER;
    }
    bool debug_mode = false;
    {
        OwnershipHold owner(handle, true);
        if (owner.status() != ZEL_SUCCESS)
            return owner.status();
        u32 firmware = 1;
        status = ZelGetFirmwareStatus(handle, &firmware);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Cannot read FW status\n");
            return status;
        }
        if (firmware == 0) {
            status = _ZelOzukSetPhyDebugMode(handle, 1, 1);
            if (status != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Cannot read FW status\n");
                return status;
            }
            debug_mode = true;
        }
        // The first bytes tell an erased flash from one holding an image whose
        // addresses are kept. Bytes that could not be read end the write when
        // the addresses are to be kept: taken for erased ones, the image's
        // own addresses would go over the device's.
        u8 all = 0xFF;
        for (u32 i = 0; i < 10 && status == ZEL_SUCCESS; i++) {
            u8 byte = 0xFF;
            status = ZelReadFlash8(handle, i, &byte);
            all &= byte;
        }
        const bool keep = !(flags & 0x2);
        if (status != ZEL_SUCCESS && !keep)
            status = ZEL_SUCCESS;
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Cannot read the flash to preserve MAC addresses\n");
        else if (all != 0xFF && keep)
            status = PreserveMacAddresses(handle, image, size);
        if (status == ZEL_SUCCESS && !(flags & 0x1)) {
            status = ZelEraseFlashImage(handle);
            if (status != ZEL_SUCCESS)
                ZelMaskedDebugPrint(kOzukISpiWriteFlash, "ERROR: Flash erase failed\n");
        }
        if (status == ZEL_SUCCESS)
            status = WritePieces(handle, image, size, progress);
    }
    if (debug_mode)
        _ZelOzukSetPhyDebugMode(handle, 0, 0);
    return status;
}

STATUS_CODE _ZelOzukSpiWriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 size, ZEL_PROGRESS_CALLBACK progress)
{
    return _ZelOzukSpiWriteFlashImageEx(handle, image, size, 0, progress);
}

STATUS_CODE _ZelOzukSetPhyDebugMode(ADAPTER_HANDLE handle, u8 enable, u8 full)
{
    ZelMaskedDebugPrint(kOzukISpiWriteTrace, "Entering %s\n", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    const u8 mode = full == 1 ? 0x30 : enable == 1 ? 0x10 : 0;
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    // The mode goes to this function's port only: one that cannot be read
    // would send it to port 0's PHY.
    u32 port = 0;
    const STATUS_CODE read = _ZelOzukReadLanPort(handle, &port);
    if (read != ZEL_SUCCESS)
        return read;
    return ozuk_aq_set_phy_debug(hw, (u8)port, mode, 0, nullptr) == OZUK_SUCCESS ? ZEL_SUCCESS : kOzukISpiWriteAqFailed;
}
