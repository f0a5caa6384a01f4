// The shadow RAM of a 40-gigabit adapter (the access layer's EEPROM) through
// the firmware's NVM commands or, in blank mode, the shadow-RAM registers:
// its size, NVM ownership with the tools queue, word and buffer reads and
// writes, the firmware's update-completion event, the software checksum,
// the version words, the ETrack ID and the words that hold pointers.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ulvo_adapter.h"
#include "ulvo_adminq_cmd.h"
#include "ulvo_common.h"
#include "ulvo_blank_flash.h"
#include "ulvo_eeprom.h"
#include "ulvo_glue.h"
#include "ulvo_nvm.h"
#include "ulvo_osdep.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace {

constexpr u32 kTrace = 0x40000;
constexpr u32 kUlvoEepromErrors = 0x80000;
constexpr u32 kSrctl = 0xB6110, kSrdata = 0xB6114;
constexpr u32 kSrctlDone = 0x80000000u, kSrctlStart = 0x40000000u, kSrctlWrite = 0x20000000u;
constexpr u32 kSrctlAddress = 0x1FFFC000u;
constexpr u32 kChunkWords = ULVO_SHADOW_RAM_CHUNK_WORDS;
constexpr STATUS_CODE kUlvoEepromReadFailed = 0xC86A2029u;
constexpr STATUS_CODE kWriteFailed = 0xC86A200Cu;
constexpr STATUS_CODE kReadOnlyWord = 0xC86A203Eu;
constexpr STATUS_CODE kChecksumBad = 0xC86A202Au;
constexpr STATUS_CODE kSizeUnknown = 0xC86A201Bu;
constexpr STATUS_CODE kBeyondLimit = 0xC86A200Au;
constexpr STATUS_CODE kNoMap = 0xC86A200Fu;

// The pointer words of the shadow RAM; the first MAC type also counts word 3.
constexpr u16 kPointerWords[] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 22, 23, 39, 40,
                                 47, 48, 49, 55, 56, 58, 59, 60, 64, 70, 68, 66, 72, 73, 77, 78};

struct Nvm {
    ADAPTER_STRUCTURE *adapter;
    ULVO_ADAPTER_INTERFACE *interface;
    hw_40g *hw;
};

bool Open(ADAPTER_HANDLE handle, Nvm *nvm)
{
    nvm->adapter = _ZelHandleToStructurePtr(handle);
    nvm->interface = _ZelUlvoInterfaceFromHandle(handle);
    nvm->hw = nvm->interface ? &nvm->interface->hw : nullptr;
    return nvm->adapter && nvm->interface;
}

bool Blank(const hw_40g *hw)
{
    return hw->nvm.blank_nvm_mode;
}

// Polls the shadow-RAM control register's done bit, 10 µs apart for 5 ms;
// the value last read through the pointer.
bool SrctlDone(hw_40g *hw, u32 *value)
{
    for (u32 waited = 0; waited <= 5000; waited += 10) {
        *value = ulvo_rd32(hw, kSrctl);
        if (*value & kSrctlDone)
            return true;
        ZelDelayMicroseconds(10);
    }
    return false;
}

// One word through the shadow-RAM registers (blank mode); a time-out is
// said in the name of the operation that wrote (`caller`).
STATUS_CODE RegisterWrite(hw_40g *hw, u32 word, u16 value, const char *caller)
{
    u32 control = 0;
    bool done = SrctlDone(hw, &control);
    if (done) {
        ulvo_wr32(hw, kSrdata, value);
        ulvo_wr32(hw, kSrctl, (control & ~kSrctlAddress) | kSrctlStart | kSrctlWrite | ((word << 14) & kSrctlAddress));
        done = SrctlDone(hw, &control);
    }
    if (!done) {
        ZelMaskedDebugPrint(kUlvoEepromErrors, "%s: Failed to write the Shadow RAM word (timeout) 0x%x\n", caller, word);
        return kWriteFailed;
    }
    return ZEL_SUCCESS;
}

// Takes the events already waiting on the receive queue.
void DrainEvents(ADAPTER_HANDLE handle)
{
    u8 descriptor[32];
    _ZelUlvoWaitForAqEvent(handle, 0, 0, descriptor, sizeof(descriptor));
}

// The checks of a buffer write: the size, a buffer larger than it, a range past it.
STATUS_CODE CheckBufferWrite(ADAPTER_HANDLE handle, u32 first, u32 count)
{
    u32 size = 0;
    if (ZelGetEepromSize(handle, &size) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoEepromErrors, "Error: Can not retrieve Eeprom size.\n");
        return kSizeUnknown;
    }
    if (size < count) {
        ZelMaskedDebugPrint(kUlvoEepromErrors, "Error: Buffer to write is bigger than Shadow RAM size.\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (first >= size || (u64)first + count > size) {
        ZelMaskedDebugPrint(kUlvoEepromErrors, "Error: Offset is beyond Eeprom limit.\n");
        return kBeyondLimit;
    }
    return ZEL_SUCCESS;
}

// Writes the checksum word through the firmware and waits for its completion.
STATUS_CODE WriteChecksumWord(ADAPTER_HANDLE handle, hw_40g *hw, u16 value, const char *refused,
                              const char *incomplete)
{
    DrainEvents(handle);
    if (ulvo_write_nvm_aq(hw, 0, ULVO_SR_SW_CHECKSUM_WORD, 1, &value, true) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoEepromErrors, "%s", refused);
        return kWriteFailed;
    }
    const STATUS_CODE done = _ZelUlvoWaitForNvmUpdateCompletion(handle, 0, 0, ULVO_SR_SW_CHECKSUM_WORD * 2, 2);
    if (done != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoEepromErrors, "%s", incomplete);
    return done;
}

} // namespace

STATUS_CODE _ZelUlvoGetShadowRamSize(ADAPTER_HANDLE handle, u32 *size)
{
    Nvm n;
    if (!Open(handle, &n))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!size)
        return ZEL_INVALID_PARAMETER;
    if (!(n.adapter->InitFlags & ULVO_FLAG_EEPROM)) {
        ZelMaskedDebugPrint(kUlvoEepromErrors, "_ZelUlvoGetShadowRamSize: Access to the Shadow RAM (aka EEPROM) was not "
                                     "initialized. Use the proper init level.\n");
        *size = 0;
        return ZEL_SUCCESS;
    }
    *size = n.hw->nvm.sr_size;
    EEPROM_INFO &info = n.adapter->EepromInfo;
    info.eeprom_size = n.hw->nvm.sr_size;
    info.eeprom_type = ZEL_EEPROM_TYPE_FLASH;
    info.eeprom_present = 1;
    info.eeprom_detected = 1;
    return ZEL_SUCCESS;
}

u32 _ZelUlvoGetFlashProgrammingMode(ADAPTER_HANDLE handle)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    return hw && Blank(hw) ? 1 : 0;
}

STATUS_CODE _ZelUlvoAcquireFlashOwnership(ADAPTER_HANDLE handle, u8 write)
{
    Nvm n;
    if (!Open(handle, &n))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (Blank(n.hw))
        return ZEL_SUCCESS;
    const STATUS_CODE taken = _ZelUlvoAquireToolsAq(handle, 1);
    if (taken == ULVO_STATUS_TOOLS_AQ_TAKEN)
        return taken;
    STATUS_CODE status = taken;
    if (taken == ZEL_SUCCESS) {
        if (ulvo_acquire_nvm(n.hw, write ? ULVO_RESOURCE_WRITE : ULVO_RESOURCE_READ) == ULVO_SUCCESS) {
            n.interface->flash_ownership_depth++;
            return ZEL_SUCCESS;
        }
        status = 0xC86A0A02u;
    }
    if (n.interface->fw_debug_mode)
        return ZEL_SUCCESS; // the debug firmware lets the access run anyway
    if (taken == ZEL_SUCCESS)
        _ZelUlvoReleaseToolsAq(handle);
    return status;
}

STATUS_CODE _ZelUlvoReleaseFlashOwnership(ADAPTER_HANDLE handle)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!Blank(hw)) {
        ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
        if (!interface || interface->flash_ownership_depth <= 1) {
            if (interface)
                interface->flash_ownership_depth = 0;
            ulvo_release_nvm(hw);
        } else {
            interface->flash_ownership_depth--;
        }
        _ZelUlvoReleaseToolsAq(handle);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoBaseDriverAcquireFlashOwnership(ADAPTER_HANDLE, u8)
{
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoBaseDriverReleaseFlashOwnership(ADAPTER_HANDLE)
{
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoReadShadowRam16(ADAPTER_HANDLE handle, u32 word, u16 *value)
{
    Nvm n;
    if (!Open(handle, &n))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    if (word >= n.hw->nvm.sr_size) {
        ZelMaskedDebugPrint(kUlvoEepromErrors, "%s: Offset is beyond Shadow RAM limit.\n", __func__);
        return ZEL_INVALID_PARAMETER;
    }
    const STATUS_CODE owned = _ZelUlvoAcquireFlashOwnership(handle, 0);
    if (owned != ZEL_SUCCESS)
        return owned;
    const s32 read = __ulvo_read_nvm_word(n.hw, (u16)word, value);
    _ZelUlvoReleaseFlashOwnership(handle);
    if (read != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoEepromErrors, "_ZelUlvoReadShadowRam16: Failed to read the Shadow RAM word 0x%x\n", word);
        return kUlvoEepromReadFailed;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoReadShadowRamBuffer16(ADAPTER_HANDLE handle, u32 first, u32 count, u16 *buffer)
{
    Nvm n;
    if (!Open(handle, &n))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!buffer || !count || (u64)first + count - 1 >= n.hw->nvm.sr_size)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE owned = _ZelUlvoAcquireFlashOwnership(handle, 0);
    if (owned != ZEL_SUCCESS)
        return owned;
    // The shared code reads at most 0xFFFF words a call.
    s32 read = ULVO_SUCCESS;
    for (u32 done = 0; done < count && read == ULVO_SUCCESS;) {
        u16 words = (u16)(count - done > 0x8000 ? 0x8000 : count - done);
        read = __ulvo_read_nvm_buffer(n.hw, (u16)(first + done), &words, buffer + done);
        done += words;
    }
    const STATUS_CODE released = _ZelUlvoReleaseFlashOwnership(handle);
    // A failed read is what the caller must hear of, not the release.
    if (read != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoEepromErrors, "%s: Failed to read the Shadow RAM words 0x%x-0x%x\n", __func__, first,
                            first + count - 1);
        return kUlvoEepromReadFailed;
    }
    return released;
}

STATUS_CODE _ZelUlvoWaitForNvmUpdateCompletion(ADAPTER_HANDLE handle, u8 module, u8 pointer, u32 offset, u32 length)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ulvo_aq_desc event = {};
    STATUS_CODE status = _ZelUlvoWaitForAqEvent(handle, ulvo_aqc_opc_nvm_update, hw->slow_platform ? 200000 : 80000,
                                                &event, sizeof(event));
    if (status == ZEL_SUCCESS) {
        const u8 *raw = reinterpret_cast<const u8 *>(&event);
        const u32 event_offset = (u32)raw[20] | (u32)raw[21] << 8 | (u32)raw[22] << 16 | (u32)raw[23] << 24;
        const u16 event_length = (u16)(raw[18] | raw[19] << 8);
        if (raw[17] != pointer || event_offset != offset || event_length != length)
            status = 0xC86A0A02u;
        else if (module == ULVO_MODULE_NVM_BANK)
            hw->reset_required = raw[16] == 0 ? 1 : raw[16] == 1 ? 2 : 0;
    }
    if (status == ULVO_STATUS_NO_EVENT)
        status = 0xC86A0A04u;
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoEepromErrors, "Function %s returned error 0x%X - %s\n", __func__, status,
                            ZelGetStatusCodeDescription(status));
    return status;
}

STATUS_CODE _ZelUlvoWriteShadowRam16(ADAPTER_HANDLE handle, u32 word, u16 value)
{
    Nvm n;
    if (!Open(handle, &n))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (word >= n.hw->nvm.sr_size) {
        ZelMaskedDebugPrint(kUlvoEepromErrors, "%s: word offset \n", __func__);
        return ZEL_INVALID_PARAMETER;
    }
    if (Blank(n.hw)) {
        ZelMaskedDebugPrint(kTrace, "%s: working in the blank NVM programming mode\n", __func__);
        return RegisterWrite(n.hw, word, value, __func__);
    }
    ZelMaskedDebugPrint(kTrace, "%s: working in the normal NVM programming mode\n", __func__);
    const STATUS_CODE owned = _ZelUlvoAcquireFlashOwnership(handle, 1);
    if (owned != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoEepromErrors, "%s: Failed to aquire NVM ownership\n", __func__);
        return owned;
    }
    DrainEvents(handle);
    STATUS_CODE status = ZEL_SUCCESS;
    if (__ulvo_write_nvm_word(n.hw, word, &value) == ULVO_SUCCESS) {
        status = _ZelUlvoWaitForNvmUpdateCompletion(handle, 0, 0, word * 2, 2);
    } else if (n.hw->asq_last_status == ULVO_AQ_RC_EPERM) {
        ZelMaskedDebugPrint(kUlvoEepromErrors, "%s: Failed to write the Shadow RAM RO word 0x%x\n", __func__, word);
        status = kReadOnlyWord;
    } else {
        ZelMaskedDebugPrint(kUlvoEepromErrors, "%s: Failed to write the Shadow RAM word 0x%x\n", __func__, word);
        status = kWriteFailed;
    }
    _ZelUlvoReleaseFlashOwnership(handle);
    return status;
}

u16 *UlvoAllocateShadowRamChunk()
{
    return static_cast<u16 *>(ZelAllocateMemory(ULVO_SHADOW_RAM_CHUNK_WORDS * (u32)sizeof(u16)));
}

STATUS_CODE UlvoWriteShadowRamChunks(ADAPTER_HANDLE handle, u32 first, u32 count, const u16 *values,
                                     const u16 *current)
{
    Nvm n;
    if (!Open(handle, &n))
        return ZEL_INVALID_ADAPTER_HANDLE;
    u16 *chunk = UlvoAllocateShadowRamChunk();
    if (!chunk)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    const STATUS_CODE status = UlvoWriteShadowRamChunksIn(handle, chunk, first, count, values, current);
    ZelFreeMemory(chunk);
    return status;
}

STATUS_CODE UlvoWriteShadowRamChunksIn(ADAPTER_HANDLE handle, u16 *chunk, u32 first, u32 count, const u16 *values,
                                       const u16 *current)
{
    Nvm n;
    if (!Open(handle, &n))
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 done = 0; done < count && status == ZEL_SUCCESS;) {
        const u32 words = count - done < kChunkWords ? count - done : kChunkWords;
        const u32 at = first + done;
        memcpy(chunk, values + done, words * sizeof(u16));
        status = _ZelUlvoAcquireFlashOwnership(handle, 1);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoEepromErrors, "%s: Failed to acquire NVM ownership\n", __func__);
            break;
        }
        DrainEvents(handle);
        if (ulvo_aq_update_nvm(n.hw, 0, at * 2, (u16)(words * 2), chunk, false, 0, nullptr) != ULVO_SUCCESS) {
            // Word by word, passing over the words the firmware keeps
            // read-only and those the current image already holds.
            _ZelUlvoReleaseFlashOwnership(handle);
            for (u32 i = 0; i < words && status == ZEL_SUCCESS; i++) {
                if (current && current[at + i] == chunk[i])
                    continue;
                const STATUS_CODE written = ZelWriteEeprom16(handle, at + i, chunk[i]);
                if (written != ZEL_SUCCESS && written != kReadOnlyWord)
                    status = written;
            }
        } else {
            status = _ZelUlvoWaitForNvmUpdateCompletion(handle, 0, 0, at * 2, words * 2);
            _ZelUlvoReleaseFlashOwnership(handle);
        }
        done += words;
    }
    return status;
}

STATUS_CODE _ZelUlvoWriteShadowRamBuffer16(ADAPTER_HANDLE handle, u32 first, u32 count, const u16 *values)
{
    Nvm n;
    if (!Open(handle, &n))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!values)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = CheckBufferWrite(handle, first, count);
    if (status != ZEL_SUCCESS)
        return status;
    return UlvoWriteShadowRamChunks(handle, first, count, values, nullptr);
}

STATUS_CODE _ZelUlvoSrRegWriteShadowRamBuffer16(ADAPTER_HANDLE handle, u32 first, u32 count, const u16 *values)
{
    Nvm n;
    if (!Open(handle, &n))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!values)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE checked = CheckBufferWrite(handle, first, count);
    if (checked != ZEL_SUCCESS)
        return checked;
    for (u32 i = 0; i < count; i++) {
        if (first + i > 0x7FFF)
            return kWriteFailed;
        const STATUS_CODE written = RegisterWrite(n.hw, first + i, values[i], __func__);
        if (written != ZEL_SUCCESS)
            return written;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoCalculateShadowRamSwChecksum(ADAPTER_HANDLE handle, u16 *checksum)
{
    Nvm n;
    if (!Open(handle, &n))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!checksum)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE owned = _ZelUlvoAcquireFlashOwnership(handle, 0);
    if (owned != ZEL_SUCCESS)
        return owned;
    const s32 status = ulvo_calc_nvm_checksum(n.hw, checksum);
    _ZelUlvoReleaseFlashOwnership(handle);
    return status == ULVO_SUCCESS ? ZEL_SUCCESS : kChecksumBad;
}

STATUS_CODE _ZelUlvoVerifyShadowRamSwChecksum(ADAPTER_HANDLE handle)
{
    Nvm n;
    if (!Open(handle, &n))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE owned = _ZelUlvoAcquireFlashOwnership(handle, 0);
    if (owned != ZEL_SUCCESS)
        return owned;
    const s32 status = ulvo_validate_nvm_checksum(n.hw, nullptr);
    _ZelUlvoReleaseFlashOwnership(handle);
    return status == ULVO_SUCCESS ? ZEL_SUCCESS : kChecksumBad;
}

STATUS_CODE _ZelUlvoUpdateShadowRamSwChecksum(ADAPTER_HANDLE handle)
{
    Nvm n;
    if (!Open(handle, &n))
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = _ZelUlvoAcquireFlashOwnership(handle, 1);
    if (status != ZEL_SUCCESS)
        return status;
    u16 checksum = 0;
    if (ulvo_calc_nvm_checksum(n.hw, &checksum) != ULVO_SUCCESS) {
        _ZelUlvoReleaseFlashOwnership(handle);
        return kWriteFailed;
    }
    status = WriteChecksumWord(handle, n.hw, checksum, "ERROR: Failed to update checksum\n",
                               "ERROR: Failed to update completion checksum\n");
    if (status == ZEL_SUCCESS) {
        // The word the firmware stored may have changed the sum once more.
        u16 again = 0;
        if (ulvo_calc_nvm_checksum(n.hw, &again) != ULVO_SUCCESS)
            status = kWriteFailed;
        else if (again != checksum)
            status = WriteChecksumWord(handle, n.hw, again, "ERROR: Failed to update recalculated checksum\n",
                                       "ERROR: Failed to update completion recalculate checksum\n");
    }
    _ZelUlvoReleaseFlashOwnership(handle);
    return status;
}

STATUS_CODE _ZelUlvoReadWord(ADAPTER_HANDLE handle, u32 word, u16 *value, const u16 *image, u32 image_words)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    if (image) {
        if (word >= image_words)
            return kBeyondLimit;
        *value = image[word];
        return ZEL_SUCCESS;
    }
    if (_ZelUlvoGetFlashProgrammingMode(handle) == 1) {
        // A blank device: the valid bank of the raw flash.
        u32 bank = 0;
        const STATUS_CODE status = _ZelUlvoBlankFlashGetShadowRamPointer(handle, &bank);
        return status == ZEL_SUCCESS ? ZelReadFlash16(handle, bank + 2 * word, value) : status;
    }
    return ZelReadEeprom16(handle, word, value);
}

STATUS_CODE _ZelUlvoGetNvmMapVersion(ADAPTER_HANDLE handle, u16 *map_version, u16 *second_version,
                                     const u16 *image, u32 image_words)
{
    if (!map_version && !second_version) {
        ZelMaskedDebugPrint(kUlvoEepromErrors, "ERROR %s: invalid input parameter\n", __func__);
        return ZEL_INVALID_PARAMETER;
    }
    STATUS_CODE status = ZEL_SUCCESS;
    u16 word41 = 0, word33 = 0, word34 = 0, word43 = 0;
    if (map_version) {
        status = _ZelUlvoReadWord(handle, ULVO_SR_NVM_MAP_VERSION, &word41, image, image_words);
        if (status == ZEL_SUCCESS && word41 == ULVO_SR_MAP_VERSION_EXTENDED) {
            status = _ZelUlvoReadWord(handle, ULVO_SR_MAP_VERSION_LOW, &word33, image, image_words);
            if (status == ZEL_SUCCESS)
                status = _ZelUlvoReadWord(handle, ULVO_SR_MAP_VERSION_HIGH, &word34, image, image_words);
        }
    }
    if (status == ZEL_SUCCESS && second_version)
        status = _ZelUlvoReadWord(handle, ULVO_SR_NVM_SECOND_VERSION, &word43, image, image_words);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoEepromErrors, "ERROR: Failed to read recognize NVM map version\n");
        return status;
    }
    if (second_version)
        *second_version = word43 == 0xFFFF ? 0 : word43;
    if (map_version) {
        if (word41 == 0xFFFF)
            return kNoMap;
        *map_version = word41 == ULVO_SR_MAP_VERSION_EXTENDED ? (u16)(word34 << 12 | (word33 & 0xFF)) : word41;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetEepromVersionEx(ADAPTER_HANDLE handle, u16 *image, u32 image_words, char *text)
{
    if (!text)
        return ZEL_INVALID_PARAMETER;
    u16 version = 0, map = 0;
    STATUS_CODE status = _ZelUlvoReadWord(handle, ULVO_SR_NVM_DEV_STARTER_VERSION, &version, image, image_words);
    if (status == ZEL_SUCCESS)
        status = _ZelUlvoGetNvmMapVersion(handle, &map, nullptr, image, image_words);
    if (status != ZEL_SUCCESS)
        return status;
    snprintf(text, 64, "%.1x.%02x MAP%.1x.%02x", version >> 12, version & 0xFF, map >> 12, map & 0xFF);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetEepromVersion(ADAPTER_HANDLE handle, char *text)
{
    return _ZelUlvoGetEepromVersionEx(handle, nullptr, 0, text);
}

STATUS_CODE _ZelUlvoReadETrackId(ADAPTER_HANDLE handle, u32 *etrack)
{
    if (!etrack)
        return ZEL_INVALID_PARAMETER;
    u16 low = 0, high = 0;
    ZelReadEeprom16(handle, ULVO_SR_NVM_EETRACK_LO, &low);
    ZelReadEeprom16(handle, ULVO_SR_NVM_EETRACK_HI, &high);
    *etrack = (u32)high << 16 | low;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoWriteETrackId(ADAPTER_HANDLE handle, u32 etrack)
{
    STATUS_CODE status = ZelWriteEeprom16(handle, ULVO_SR_NVM_EETRACK_LO, (u16)etrack);
    if (status == ZEL_SUCCESS)
        status = ZelWriteEeprom16(handle, ULVO_SR_NVM_EETRACK_HI, (u16)(etrack >> 16));
    if (status == ZEL_SUCCESS)
        status = ZelUpdateEepromChecksum(handle);
    return status;
}

STATUS_CODE _ZelUlvoGetOriginalETrackIdOffset(u32 *offset)
{
    if (!offset)
        return ZEL_INVALID_PARAMETER;
    *offset = ULVO_SR_ORIGINAL_ETRACK_WORD;
    return ZEL_SUCCESS;
}

u8 _ZelUlvoIsShadowRamWordAPointer(ADAPTER_HANDLE handle, u32 word)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter)
        return 0;
    const bool first_mac = adapter->MacType == ULVO_MAC_TYPE_FIRST;
    for (u16 pointer : kPointerWords) {
        if (pointer == 3 && !first_mac)
            continue;
        if (pointer == word)
            return 1;
    }
    return 0;
}
