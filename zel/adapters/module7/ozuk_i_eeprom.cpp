// The shadow RAM as the access layer's EEPROM: its size, word and buffer
// reads, word writes with their completion, the whole-image write with its
// word-by-word fallback, the software and firmware checksums, the commit and
// write-activate, factory settings, the firmware log and the pointer words.
#include <string.h>

#include <optional>

#include "ozuk_common.h"
#include "ozuk_i_bracket.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kEntry = 0x50000;
constexpr u32 kEepromError = 0x40000;
constexpr u32 kChunkWords = 2048;
constexpr u32 kRangePiece = 0x8000;
constexpr STATUS_CODE kReadFailed = 0xC86A2029u;
constexpr STATUS_CODE kReadOnlyWord = 0xC86A203Eu;
constexpr STATUS_CODE kChecksumFailed = 0xC86A2043u;
constexpr STATUS_CODE kAqFailed = 0xC86A0A02u;

bool ShadowRamReachable(const ADAPTER_STRUCTURE *adapter)
{
    if (adapter->InitFlags & OZUK_FLAG_EEPROM)
        return true;
    ZelMaskedDebugPrint(kEepromError,
                        "ERROR: Access to the Shadow RAM (aka EEPROM) was not initialized. Use the proper init level.");
    return false;
}

} // namespace

STATUS_CODE _ZelOzukGetShadowRamSize(ADAPTER_HANDLE handle, u32 *words)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !words)
        return ZEL_INVALID_PARAMETER;
    if (!ShadowRamReachable(adapter)) {
        *words = 0;
        return ZEL_SUCCESS;
    }
    // The light open of a blank flash leaves the shared code's size unset;
    // the flash status read at open still tells it.
    *words = HwOf(adapter)->nvm.sr_words ? HwOf(adapter)->nvm.sr_words : PrivateOf(adapter)->ShadowRamSize / 2;
    adapter->EepromInfo.eeprom_size = *words;
    adapter->EepromInfo.eeprom_type = ZEL_EEPROM_TYPE_FLASH;
    adapter->EepromInfo.eeprom_present = 1;
    adapter->EepromInfo.eeprom_detected = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukReadShadowRam16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !value)
        return ZEL_INVALID_PARAMETER;
    hw_100g *hw = HwOf(adapter);
    if (offset >= hw->nvm.sr_words) {
        ZelMaskedDebugPrint(kEepromError, "ERROR: Offset is beyond Shadow RAM limit.\n");
        return ZEL_INVALID_PARAMETER;
    }
    NvmBracket bracket(adapter, false);
    if (bracket.status() != ZEL_SUCCESS)
        return bracket.status();
    if (__ozuk_read_sr_word(hw, (u16)offset, value) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kEepromError, "ERROR: Failed to read the Shadow RAM word 0x%x\n", offset);
        return kReadFailed;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukReadShadowRamBuffer16(ADAPTER_HANDLE handle, u32 offset, u32 count, u16 *buffer)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    u32 size = 0;
    const STATUS_CODE status = ZelGetEepromSize(adapter, &size);
    if (status != ZEL_SUCCESS)
        return status;
    if (!buffer || count == 0 || offset >= size || count > size || offset + count - 1 >= size)
        return ZEL_INVALID_PARAMETER;
    NvmBracket bracket(adapter, false);
    if (bracket.status() != ZEL_SUCCESS)
        return bracket.status();
    // The whole of the largest shadow RAM (65536 words) does not fit the
    // shared code's 16-bit count: the range goes in pieces.
    for (u32 done = 0; done < count;) {
        u16 words = (u16)(count - done < kRangePiece ? count - done : kRangePiece);
        const s32 shared = ozuk_read_sr_buf_aq(HwOf(adapter), offset + done, &words, buffer + done);
        if (shared != OZUK_SUCCESS)
            return shared == -4 ? 0xC86A0003u : kReadFailed;
        done += words;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukWriteShadowRam16(ADAPTER_HANDLE handle, u32 offset, u16 value)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    hw_100g *hw = HwOf(adapter);
    ToolsQueueHold tools(adapter);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    if (offset >= hw->nvm.sr_words) {
        ZelMaskedDebugPrint(kEepromError, "ERROR: Incorect word offset \n");
        return ZEL_INVALID_PARAMETER;
    }
    OwnershipHold owner(adapter, true);
    if (owner.status() != ZEL_SUCCESS)
        return owner.status();
    ZelMaskedDebugPrint(0x80000, "Working in the normal NVM programming mode\n");
    if (__ozuk_write_sr_word(hw, offset, &value) == OZUK_SUCCESS)
        return _ZelOzukWaitForNvmUpdateCompletion(adapter, 0, 2 * offset, 2, nullptr);
    if (ozuk_uses_register_window(hw) ? hw->tools_q_last_error == 1 : hw->cq[OZUK_CQ_ADMIN].sq_last_retval == 1) {
        ZelMaskedDebugPrint(kEepromError, "ERROR: Failed to write the Shadow RAM RO word 0x%x\n", offset);
        return kReadOnlyWord;
    }
    ZelMaskedDebugPrint(kEepromError, "ERROR: Failed to write the Shadow RAM word 0x%x\n", offset);
    return kAqFailed;
}

STATUS_CODE _ZelOzukWriteShadowRamImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 keep_mac, void *reference)
{
    return ZelWriteSharedEepromImage(handle, image, words, keep_mac, 0, reference);
}

STATUS_CODE _ZelOzukWriteSharedShadowRamImage(ADAPTER_HANDLE handle, u16 *image, u32 words, u8 keep_mac, u32,
                                              void *reference)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !image)
        return ZEL_INVALID_PARAMETER;
    hw_100g *hw = HwOf(adapter);
    u16 *chunk = static_cast<u16 *>(ozuk_calloc(hw, kChunkWords, sizeof(u16)));
    if (!chunk)
        return 0xC86A0002u;
    if (!ShadowRamReachable(adapter)) {
        ozuk_free(hw, chunk);
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    STATUS_CODE status = ZEL_SUCCESS;
    if (keep_mac == 0) {
        // The image carries the adapter's own MAC addresses.
        status = _ZelOzukWriteMacAddressToImage(adapter, image, words);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kEepromError, "ERROR: Can not update image to write");
            ozuk_free(hw, chunk);
            return status;
        }
    }
    u32 size = 0;
    status = ZelGetEepromSize(adapter, &size);
    if (status != ZEL_SUCCESS) {
        ozuk_free(hw, chunk);
        return status;
    }
    if (words > size)
        words = size;
    ToolsQueueHold tools(adapter);
    if (tools.status() != ZEL_SUCCESS) {
        ozuk_free(hw, chunk);
        return tools.status();
    }
    const u16 *reference_words = static_cast<const u16 *>(reference);
    // Every chunk goes out under write ownership: a chunk after a word-by-word
    // fallback (which gave it back) takes it again.
    std::optional<OwnershipHold> owner;
    STATUS_CODE written = ZEL_SUCCESS;
    for (u32 offset = 0; offset < words && written == ZEL_SUCCESS; offset += kChunkWords) {
        const u32 count = words - offset < kChunkWords ? words - offset : kChunkWords;
        memcpy(chunk, image + offset, 2u * count);
        if (!owner)
            owner.emplace(adapter, true);
        if ((written = owner->status()) != ZEL_SUCCESS)
            break;
        if (ozuk_aq_update_nvm(hw, 0, 2 * offset, (u16)(2 * count), chunk, false, false, 0, nullptr) == OZUK_SUCCESS) {
            written = _ZelOzukWaitForNvmUpdateCompletion(adapter, 0, 2 * offset, (u16)(2 * count), nullptr);
            continue;
        }
        // Word by word, passing over read-only words and words the
        // reference already holds.
        owner.reset();
        for (u32 i = 0; i < count && written == ZEL_SUCCESS; i++) {
            if (reference_words && reference_words[offset + i] == image[offset + i])
                continue;
            const STATUS_CODE word = _ZelOzukWriteShadowRam16(adapter, offset + i, image[offset + i]);
            if (word != kReadOnlyWord)
                written = word;
        }
    }
    // The checksum follows what was written, also after a failed chunk; the
    // chunk's failure stays the result, so that a partial image is never
    // reported as written.
    status = ZelUpdateEepromChecksum(adapter);
    if (written != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kEepromError, "ERROR: Shadow RAM image write failed (0x%X)\n", written);
        status = written;
    }
    ozuk_free(hw, chunk);
    return status;
}

STATUS_CODE _ZelOzukVerifyShadowRamSwChecksum(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    NvmBracket bracket(handle, false);
    if (bracket.status() != ZEL_SUCCESS)
        return bracket.status();
    // The check gives back the NVM ownership it runs under: the bracket's
    // own ownership is no longer held afterwards.
    const s32 status = ozuk_nvm_validate_checksum(hw);
    PrivateOf(OpenAdapter(handle))->FlashOwnershipHeld = 0;
    if (status == OZUK_ERR_NVM_CHECKSUM)
        return kChecksumFailed;
    return status == OZUK_SUCCESS ? ZEL_SUCCESS : kAqFailed;
}

STATUS_CODE _ZelOzukCalculateShadowRamSwChecksum(ADAPTER_HANDLE handle, u16 *checksum)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !checksum)
        return ZEL_INVALID_PARAMETER;
    NvmBracket bracket(handle, false);
    if (bracket.status() != ZEL_SUCCESS)
        return bracket.status();
    return ozuk_calc_sr_checksum(hw, checksum) == OZUK_SUCCESS ? ZEL_SUCCESS : 0xC86A202Au;
}

STATUS_CODE _ZelOzukUpdateShadowRamSwChecksum(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    NvmBracket bracket(handle, true);
    if (bracket.status() != ZEL_SUCCESS)
        return bracket.status();
    const s32 status = ozuk_nvm_checksum(hw, true, nullptr);
    if (status == OZUK_ERR_NVM_CHECKSUM) {
        ZelMaskedDebugPrint(kEepromError, "ERROR: Failed to update checksum\n");
        return kChecksumFailed;
    }
    if (status != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kEepromError, "ERROR: AdminQ command failed\n");
        return kAqFailed;
    }
    const STATUS_CODE dumped = _ZelOzukDumpShadowRam(handle);
    if (dumped != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kEepromError, "ERROR: Failed to commit SR content fo flash\n");
    return dumped;
}

STATUS_CODE _ZelOzukDumpShadowRam(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    OwnershipHold owner(handle, true);
    if (owner.status() != ZEL_SUCCESS)
        return owner.status();
    if (_ZelOzukWriteActivate(handle, 0) == ZEL_SUCCESS)
        return ZEL_SUCCESS;
    // Without write-activate, rewriting one word of the port MAC TLV with
    // what the flash holds makes the firmware commit the shadow RAM.
    ZelMaskedDebugPrint(kEepromError, "AQ 0x707 failed, trying to read and write Shadow RAM word\n");
    u16 offset = 0;
    STATUS_CODE status = ZelGetTlvOffset(handle, 0x10F, nullptr, 0, &offset);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kEepromError, "ERROR 0x%X: Cannot get TLV offset\n", status);
        return status;
    }
    u16 word = 0;
    status = ZelReadFlash16(handle, 2u * offset, &word);
    if (status != ZEL_SUCCESS)
        return status;
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (ozuk_aq_update_nvm(hw, 0, 2u * offset, 2, &word, true, false, 0, nullptr) != OZUK_SUCCESS) {
        const u32 last = ozuk_uses_register_window(hw) ? hw->tools_q_last_error : hw->cq[OZUK_CQ_ADMIN].sq_last_retval;
        ZelMaskedDebugPrint(kEepromError, "Admin Queue command failed: %s (%s)\n",
                            _ZelOzukGetStatusString(OZUK_ERR_AQ_ERROR), _ZelOzukGetAdminQueueErrorString(last));
        return kAqFailed;
    }
    return ZEL_SUCCESS;
}

u8 _ZelOzukActivationByte(u32 flags)
{
    u8 byte;
    if (flags & 0x200)
        byte = 0;
    else if (flags & 0x80)
        byte = 2;
    else if (flags & 0x400)
        byte = 4;
    else
        byte = 6;
    static const struct {
        u32 flag;
        u8 bit;
    } kBits[] = {{0x1000, 0x08}, {0x2000, 0x10}, {0x4000, 0x20}, {0x10000, 0x40}};
    for (const auto &entry : kBits) {
        if (flags & entry.flag)
            byte |= entry.bit;
    }
    return byte;
}

STATUS_CODE _ZelOzukWriteActivate(ADAPTER_HANDLE handle, u32 flags)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    if (flags & 0x8000) {
        ZelMaskedDebugPrint(0x80000, "Activation intentionally skipped");
        return ZEL_SUCCESS;
    }
    STATUS_CODE status;
    {
        NvmBracket bracket(handle, true);
        status = bracket.status();
        if (status == ZEL_SUCCESS) {
            if (ozuk_nvm_write_activate(hw, _ZelOzukActivationByte(flags)) == OZUK_SUCCESS) {
                status = _ZelOzukWaitForEventCompletion(handle, OZUK_AQC_NVM_WRITE_ACTIVATE);
            } else {
                const u32 last = ozuk_uses_register_window(hw) ? hw->tools_q_last_error
                                                               : hw->cq[OZUK_CQ_ADMIN].sq_last_retval;
                ZelMaskedDebugPrint(kEepromError, "Admin Queue command failed: %s (%s)\n",
                                    _ZelOzukGetStatusString(OZUK_ERR_AQ_ERROR), _ZelOzukGetAdminQueueErrorString(last));
                status = last == 3 || last == 17 ? 0xC86A0003u : kAqFailed;
            }
        }
    }
    if (status == 0xC86A0003u) {
        ZelMaskedDebugPrint(0x80000, "Write and activate function not supported\n");
        if (flags)
            status = ZEL_SUCCESS;
    }
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kEepromError, "ERROR: Activation failed\n");
    return status;
}

STATUS_CODE _ZelOzukSaveFactorySettings(ADAPTER_HANDLE handle)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    const STATUS_CODE taken = ZelAcquireFlashOwnership(handle, 1);
    if (taken != ZEL_SUCCESS)
        return taken;
    const s32 status = ozuk_nvm_save_factory_settings(hw);
    ZelReleaseFlashOwnership(handle);
    return status == OZUK_SUCCESS ? ZEL_SUCCESS : 0xC86A0A03u;
}

STATUS_CODE _ZelOzukGetFwLog(ADAPTER_HANDLE handle, u32 size, void *buffer)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    // On the tools ring the last give-back stopped it: the log command needs
    // a reference of its own.
    const ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    return ozuk_aq_get_fw_log(hw, (u16)size, buffer, nullptr) == OZUK_SUCCESS ? ZEL_SUCCESS : kAqFailed;
}

u8 _ZelOzukIsShadowRamWordAPointer(ADAPTER_HANDLE, u32 offset)
{
    static const u16 kPointers[] = {0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0B, 0x0C, 0x0D, 0x0E,  0x0F,
                                    0x16, 0x132, 0x27, 0x28, 0x2F, 0x30, 0x31, 0x37, 0x38, 0x3A, 0x3B,
                                    0x3C, 0x3D, 0x3E, 0x40, 0x41, 0x42, 0x44, 0x48, 0x4D, 0x4E};
    for (u16 pointer : kPointers) {
        if (pointer == offset)
            return 1;
    }
    return 0;
}

STATUS_CODE _ZelOzukReadWord(ADAPTER_HANDLE handle, u32 offset, u16 *value, const u16 *image, u32 image_words)
{
    if (!OpenAdapter(handle) || !value)
        return ZEL_INVALID_PARAMETER;
    if (image) {
        if (offset >= image_words)
            return 0xC86A200Au;
        *value = image[offset];
        return ZEL_SUCCESS;
    }
    if (_ZelOzukGetFlashProgrammingMode(handle) == 4) {
        u32 bank = 0;
        const STATUS_CODE status = _ZelOzukGetShadowRamValidBankOffset(handle, &bank);
        return status != ZEL_SUCCESS ? status : ZelReadFlash16(handle, bank + 2 * offset, value);
    }
    return ZelReadEeprom16(handle, offset, value);
}
