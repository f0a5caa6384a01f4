// Module 8's shadow RAM as the access layer's EEPROM: size, word and buffer
// reads, word writes waiting for the firmware's completion event, the
// whole-image write in 2048-word chunks, the software checksums, the part
// number, ETrack ID, NVM version and the pointer words.
#include <stdio.h>
#include <string.h>

#include "ozukx_i.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"

namespace {

using namespace zel::ozukx;

constexpr u32 kSimEepromEntry = 0x50000;
constexpr u32 kSimEepromError = 0x40000;
constexpr u32 kSimChunkWords = 2048;
constexpr u32 kSimRangePiece = 0x8000;
constexpr STATUS_CODE kSimReadFailed = 0xC86A2029u;
constexpr STATUS_CODE kSimChecksumFailed = 0xC86A202Au;
constexpr STATUS_CODE kSimReadOnlyWord = 0xC86A203Eu;
constexpr STATUS_CODE kSimAqFailed = 0xC86A0A02u;
constexpr u16 kSimVersionWord = 0x2A, kSimMapWord = 0x29;

// Flash ownership for the length of a scope. Module 8's table has no
// ownership operation, so the access layer answers "not implemented": then
// there is nothing to take and the work goes on.
class SimOwnership {
public:
    SimOwnership(ADAPTER_HANDLE handle, u8 write) : handle_(handle)
    {
        const STATUS_CODE status = ZelAcquireFlashOwnership(handle, write);
        taken_ = status == ZEL_SUCCESS;
        status_ = status == ZEL_NOT_IMPLEMENTED ? ZEL_SUCCESS : status;
    }
    ~SimOwnership() { Release(); }
    STATUS_CODE status() const { return status_; }
    void Release()
    {
        if (taken_)
            ZelReleaseFlashOwnership(handle_);
        taken_ = false;
    }

private:
    ADAPTER_HANDLE handle_;
    STATUS_CODE status_;
    bool taken_ = false;
};

} // namespace

STATUS_CODE _ZelOzukxGetShadowRamSize(ADAPTER_HANDLE handle, u32 *words)
{
    ZelMaskedDebugPrint(kSimEepromEntry, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !words)
        return ZEL_INVALID_PARAMETER;
    *words = HwOf(adapter)->nvm.sr_size;
    adapter->EepromInfo.eeprom_size = *words;
    adapter->EepromInfo.eeprom_type = ZEL_EEPROM_TYPE_FLASH;
    adapter->EepromInfo.eeprom_present = 1;
    adapter->EepromInfo.eeprom_detected = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukxReadShadowRam16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    ZelMaskedDebugPrint(kSimEepromEntry, "Entering %s\n", __func__);
    hw_100g_sim *hw = HwOf(OpenAdapter(handle));
    if (!hw || !value)
        return ZEL_INVALID_PARAMETER;
    if (offset >= hw->nvm.sr_size) {
        ZelMaskedDebugPrint(kSimEepromError, "ERROR: Offset is beyond Shadow RAM limit.\n");
        return ZEL_INVALID_PARAMETER;
    }
    SimOwnership owner(handle, 0);
    if (owner.status() != ZEL_SUCCESS)
        return owner.status();
    if (__ozukx_read_sr_word(hw, (u16)offset, value) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kSimEepromError, "ERROR: Failed to read the Shadow RAM word 0x%x\n", offset);
        return kSimReadFailed;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukxReadShadowRamBuffer16(ADAPTER_HANDLE handle, u32 offset, u32 count, u16 *buffer)
{
    ZelMaskedDebugPrint(kSimEepromEntry, "Entering %s\n", __func__);
    hw_100g_sim *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    u32 size = 0;
    const STATUS_CODE status = ZelGetEepromSize(handle, &size);
    if (status != ZEL_SUCCESS)
        return status;
    if (!buffer || count == 0 || (u64)offset + count - 1 >= size)
        return ZEL_INVALID_PARAMETER;
    SimOwnership owner(handle, 0);
    if (owner.status() != ZEL_SUCCESS)
        return owner.status();
    // The whole of the largest shadow RAM (65536 words) does not fit the
    // NVM layer's 16-bit count, which read nothing for it: the range goes
    // in pieces.
    for (u32 done = 0; done < count;) {
        u16 words = (u16)(count - done < kSimRangePiece ? count - done : kSimRangePiece);
        if (ozukx_read_sr_buf(hw, offset + done, &words, buffer + done) != OZUK_SUCCESS)
            return kSimReadFailed;
        done += words;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukxWriteShadowRam16(ADAPTER_HANDLE handle, u32 offset, u16 value)
{
    ZelMaskedDebugPrint(kSimEepromEntry, "Entering %s\n", __func__);
    hw_100g_sim *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    if (offset >= hw->nvm.sr_size) {
        ZelMaskedDebugPrint(kSimEepromError, "ERROR: Incorect word offset \n");
        return ZEL_INVALID_PARAMETER;
    }
    SimOwnership owner(handle, 1);
    if (owner.status() != ZEL_SUCCESS)
        return owner.status();
    if (__ozukx_write_sr_word(hw, offset, &value) == OZUK_SUCCESS)
        return _ZelOzukxWaitForNvmUpdateCompletion(handle, 0, 2 * offset, 2);
    if (hw->aq.sq_last_retval == 1) {
        ZelMaskedDebugPrint(kSimEepromError, "ERROR: Failed to write the Shadow RAM RO word 0x%x\n", offset);
        return kSimReadOnlyWord;
    }
    ZelMaskedDebugPrint(kSimEepromError, "ERROR: Failed to write the Shadow RAM word 0x%x\n", offset);
    return kSimAqFailed;
}

STATUS_CODE _ZelOzukxWriteShadowRamImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 flag, void *reference)
{
    return ZelWriteSharedEepromImage(handle, image, words, flag, 0, reference);
}

STATUS_CODE _ZelOzukxWriteSharedShadowRamImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8, u32,
                                               void *reference)
{
    ZelMaskedDebugPrint(kSimEepromEntry, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    hw_100g_sim *hw = HwOf(adapter);
    if (!hw || (!image && words))
        return ZEL_INVALID_PARAMETER;
    if (!(adapter->InitFlags & OZUK_FLAG_EEPROM) || hw->nvm.sr_size == 0) {
        ZelMaskedDebugPrint(kSimEepromError, "%%ERROR: Access to the Shadow RAM (aka EEPROM) was not initialized. "
                                             "Use the proper init level.\n");
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    u32 size = 0;
    STATUS_CODE status = ZelGetEepromSize(handle, &size);
    if (status != ZEL_SUCCESS)
        return status;
    if (words > size)
        words = size;
    const u16 *reference_words = static_cast<const u16 *>(reference);
    STATUS_CODE written = ZEL_SUCCESS;
    for (u32 offset = 0; offset < words && written == ZEL_SUCCESS; offset += kSimChunkWords) {
        const u32 count = words - offset < kSimChunkWords ? words - offset : kSimChunkWords;
        SimOwnership owner(handle, 1);
        if ((written = owner.status()) != ZEL_SUCCESS)
            break;
        if (ozukx_aq_update_nvm(hw, 0, 2 * offset, (u16)(2 * count), image + offset, false, nullptr) ==
            OZUK_SUCCESS) {
            written = _ZelOzukxWaitForNvmUpdateCompletion(handle, 0, 2 * offset, (u16)(2 * count));
            owner.Release();
            continue;
        }
        owner.Release();
        // Word by word, passing over read-only words and words the
        // reference already holds.
        for (u32 i = 0; i < count && written == ZEL_SUCCESS; i++) {
            if (reference_words && reference_words[offset + i] == image[offset + i])
                continue;
            const STATUS_CODE word = _ZelOzukxWriteShadowRam16(handle, offset + i, image[offset + i]);
            if (word != kSimReadOnlyWord)
                written = word;
        }
    }
    // The checksum follows what was written, also after a failed chunk; the
    // chunk's failure stays the result, so that a partial image is never
    // reported as written.
    status = ZelUpdateEepromChecksum(handle);
    if (written != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kSimEepromError, "ERROR: Shadow RAM image write failed (0x%X)\n", written);
        status = written;
    }
    return status;
}

STATUS_CODE _ZelOzukxVerifyShadowRamSwChecksum(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kSimEepromEntry, "Entering %s\n", __func__);
    hw_100g_sim *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    SimOwnership owner(handle, 0);
    if (owner.status() != ZEL_SUCCESS)
        return kSimChecksumFailed;
    return ozukx_validate_sr_checksum(hw, nullptr) == OZUK_SUCCESS ? ZEL_SUCCESS : kSimChecksumFailed;
}

STATUS_CODE _ZelOzukxCalculateShadowRamSwChecksum(ADAPTER_HANDLE handle, u16 *checksum)
{
    ZelMaskedDebugPrint(kSimEepromEntry, "Entering %s\n", __func__);
    hw_100g_sim *hw = HwOf(OpenAdapter(handle));
    if (!hw || !checksum)
        return ZEL_INVALID_PARAMETER;
    SimOwnership owner(handle, 0);
    if (owner.status() != ZEL_SUCCESS)
        return kSimChecksumFailed;
    return ozukx_calc_sr_checksum(hw, checksum) == OZUK_SUCCESS ? ZEL_SUCCESS : kSimChecksumFailed;
}

STATUS_CODE _ZelOzukxUpdateShadowRamSwChecksum(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kSimEepromEntry, "Entering %s\n", __func__);
    hw_100g_sim *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    SimOwnership owner(handle, 1);
    if (owner.status() != ZEL_SUCCESS)
        return owner.status();
    if (ozukx_update_sr_checksum(hw) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kSimEepromError, "ERROR: Failed to update checksum\n");
        return kSimAqFailed;
    }
    return _ZelOzukxWaitForNvmUpdateCompletion(handle, 0, 126, 2);
}

STATUS_CODE _ZelOzukxReadPartNumberString(ADAPTER_HANDLE handle, char *buffer, u32 *length)
{
    hw_100g_sim *hw = HwOf(OpenAdapter(handle));
    if (!hw || !buffer || !length)
        return ZEL_INVALID_PARAMETER;
    if (ozukx_read_pba_string(hw, reinterpret_cast<u8 *>(buffer), *length) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kSimEepromError, "ERROR: Failed to read Part Number string.\n");
        return kSimReadFailed;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukxReadETrackId(ADAPTER_HANDLE handle, u32 *id)
{
    if (!id)
        return ZEL_INVALID_PARAMETER;
    u16 low = 0, high = 0;
    STATUS_CODE status = ZelReadEeprom16(handle, 0x2D, &low);
    if (status == ZEL_SUCCESS)
        status = ZelReadEeprom16(handle, 0x2E, &high);
    if (status == ZEL_SUCCESS)
        *id = (u32)high << 16 | low;
    return status;
}

STATUS_CODE _ZelOzukxWriteETrackId(ADAPTER_HANDLE handle, u32 id)
{
    return _ZelOzukWriteETrackId(handle, id);
}

STATUS_CODE _ZelOzukxGetEepromVersion(ADAPTER_HANDLE handle, char *text)
{
    if (!text)
        return ZEL_INVALID_PARAMETER;
    u16 version = 0, map = 0;
    STATUS_CODE status = ZelReadEeprom16(handle, kSimVersionWord, &version);
    if (status == ZEL_SUCCESS)
        status = ZelReadEeprom16(handle, kSimMapWord, &map);
    if (status != ZEL_SUCCESS)
        return status;
    snprintf(text, 64, "%.1x.%02x MAP%.1x.%02x", version >> 12, version & 0xFF, map >> 12, map & 0xFF);
    return ZEL_SUCCESS;
}

u8 _ZelOzukxIsShadowRamWordAPointer(ADAPTER_HANDLE, u32 offset)
{
    // Offsets 4 to 80, indexed by offset - 4.
    static const u8 kPointers[77] = {
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 0x04-0x0F
        0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, // 0x10-0x1B
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, // 0x1C-0x27
        1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, // 0x28-0x33
        0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 0, // 0x34-0x3F
        1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, // 0x40-0x4B
        0, 1, 1, 0, 1,                      // 0x4C-0x50
    };
    return offset >= 4 && offset <= 0x50 ? kPointers[offset - 4] : 0;
}
