// The EEPROM glue of the 10-gigabit module: the EEPROM size and its
// detection (stored settings, manual detection by address size and an
// access test), the information record, word and buffer access with their
// status mapping, checksums, the size word, the version text, the ETrack
// write, word pointers and the LAN function select.
#include <stdio.h>

#include <initializer_list>

#include "dulme.h"
#include "dulme_adapter.h"
#include "dulme_device_ids.h"
#include "mapped_register.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_generic.h"

namespace {

using namespace zel::dulme;

constexpr u32 kNvmDebug = 0x40000, kNvmEntry = 0x50000, kDetectEntry = 0x50200, kDetectFailed = 0x840200;
constexpr u16 kTestPattern = 0xA5A5;
constexpr s32 kWriteSkipped = -37; // the shared code left the words as they were

void _ZelDulmeFillEepromInfo(ADAPTER_STRUCTURE *adapter)
{
    dulme_hw *hw = HwOf(adapter);
    EEPROM_INFO &info = adapter->EepromInfo;
    switch (hw->eeprom.type) {
    case dulme_eeprom_spi:
        info.eeprom_type = ZEL_EEPROM_TYPE_SPI;
        info.eeprom_present = 1;
        info.eeprom_size = hw->eeprom.word_size;
        info.eeprom_address_bits = hw->eeprom.address_bits;
        break;
    case dulme_flash:
        info.eeprom_type = ZEL_EEPROM_TYPE_FLASH;
        info.eeprom_present = 1;
        info.eeprom_size = hw->eeprom.word_size;
        break;
    default:
        info.eeprom_type = ZEL_EEPROM_TYPE_NONE;
        info.eeprom_present = 0;
        info.eeprom_size = 0;
        info.eeprom_address_bits = hw->eeprom.address_bits;
        break;
    }
}

void _ZelDulmeSetEepromMode(ADAPTER_STRUCTURE *adapter, u16 bits)
{
    dulme_hw *hw = HwOf(adapter);
    hw->eeprom.type = dulme_eeprom_spi;
    hw->eeprom.address_bits = bits;
    hw->eeprom.word_size = bits == 16 ? 0x8000u : 256u;
    _ZelDulmeFillEepromInfo(adapter);
}

bool ChecksumValid(ADAPTER_STRUCTURE *adapter)
{
    return dulme_validate_eeprom_checksum(HwOf(adapter), nullptr) == DULME_OK;
}

bool StoredSettingsWorkable(ADAPTER_STRUCTURE *adapter)
{
    ZelMaskedDebugPrint(kNvmDebug, "Entering _ZelDulmeAreStoredSettingsWorkable\n");
    dulme_hw *hw = HwOf(adapter);
    _ZelDulmeFillEepromInfo(adapter);
    if (CodeOf(adapter) >= 0x30004 && hw->eeprom.type == dulme_flash)
        return true;
    ZelMaskedDebugPrint(kNvmDebug, "Verifying EEPROM checksum\n");
    bool valid = ChecksumValid(adapter);
    ZelMaskedDebugPrint(kNvmDebug, "Checksum is %s\n", valid ? "Correct" : "Incorrect");
    if (valid)
        return true;
    const u16 bits = hw->eeprom.address_bits == 8 ? 16 : 8;
    hw->eeprom.address_bits = bits;
    adapter->EepromInfo.eeprom_address_bits = bits;
    valid = ChecksumValid(adapter);
    ZelMaskedDebugPrint(kNvmDebug, "Checksum is %s\n", valid ? "Correct" : "Incorrect");
    return valid;
}

// Writes a test pattern into the last word and reads it back. The kept word
// goes back whatever the read-back shows, so a failed probe does not leave
// the pattern in the EEPROM.
bool AccessWorks(ADAPTER_STRUCTURE *adapter)
{
    ZelMaskedDebugPrint(kNvmDebug,
                        "Entering _ZelDulmeDoesEepromAccessWork to test EEPROM settings by trial and error\n");
    dulme_hw *hw = HwOf(adapter);
    const u16 last = (u16)(hw->eeprom.word_size - 1);
    u16 kept = 0, back = 0;
    // A word that could not be read could not be put back: the settings
    // count as not working and the word is not written over.
    const bool kept_read = dulme_read_eeprom(hw, last, &kept) == DULME_OK;
    if (kept_read) {
        (void)dulme_write_eeprom(hw, last, kTestPattern);
        (void)dulme_read_eeprom(hw, last, &back);
    }
    const bool works = kept_read && back == kTestPattern;
    ZelMaskedDebugPrint(kNvmDebug, works ? "Current settings work. EEPROM detection succeeded\n"
                                         : "Current settings do not work. EEPROM detection not yet complete.\n");
    if (kept_read)
        (void)dulme_write_eeprom(hw, last, kept);
    return works;
}

bool DetermineType(ADAPTER_STRUCTURE *adapter)
{
    ZelMaskedDebugPrint(kNvmDebug, "Entering _ZelDulmeDetermineEepromType\n");
    dulme_hw *hw = HwOf(adapter);
    if (StoredSettingsWorkable(adapter)) {
        if (hw->eeprom.type == dulme_eeprom_none)
            _ZelDulmeSetEepromMode(adapter, hw->eeprom.address_bits);
        ZelMaskedDebugPrint(kNvmDebug, "Initial settings for EEPROM addressing works, usiing %d bit addressing.\n",
                            (int)hw->eeprom.address_bits);
        adapter->EepromInfo.eeprom_detected = 1;
        return true;
    }
    for (u16 bits : {16, 8}) {
        _ZelDulmeSetEepromMode(adapter, bits);
        if (AccessWorks(adapter)) {
            ZelMaskedDebugPrint(kNvmDebug, "Manually detected working %d bit addressing mode.\n", (int)bits);
            adapter->EepromInfo.eeprom_detected = 1;
            return true;
        }
    }
    ZelMaskedDebugPrint(kDetectFailed,
                        "EEPROM addressing mode manual detection not succeeded. No working addressing mode.\n");
    return false;
}

STATUS_CODE ManualDetect(ADAPTER_STRUCTURE *adapter, ADAPTER_HANDLE handle)
{
    dulme_hw *hw = HwOf(adapter);
    hw->eeprom.word_size = 0x8000;
    if (DetermineType(adapter)) {
        u32 size = 0;
        _ZelGenericDetectEepromSize(handle, &size);
        hw->eeprom.word_size = size;
        _ZelDulmeFillEepromInfo(adapter);
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kNvmDebug, "Unable to detect EEPROM\n");
    _ZelDulmeFillEepromInfo(adapter);
    return ZEL_EEPROM_IMAGE_BAD;
}

STATUS_CODE _ZelDulmeDetectEeprom(ADAPTER_STRUCTURE *adapter, ADAPTER_HANDLE handle)
{
    dulme_hw *hw = HwOf(adapter);
    ZelMaskedDebugPrint(kNvmDebug, "Setting shared code EEPROM settings..\n");
    dulme_init_eeprom_params(hw);
    hw->eeprom.semaphore_delay = 0;
    if (hw->eeprom.type != dulme_eeprom_none) {
        ZelMaskedDebugPrint(kNvmDebug, "Shared code settings seem to work - bypassing manual EEPROM detection.\n");
        _ZelDulmeFillEepromInfo(adapter);
        ZelMaskedDebugPrint(kNvmDebug, "Validating EEPROM settings work\n");
        if (StoredSettingsWorkable(adapter)) {
            hw->eeprom.semaphore_delay = 10;
            return ZEL_SUCCESS;
        }
        if (CodeOf(adapter) > 0x30002)
            return ZEL_SUCCESS;
        ZelMaskedDebugPrint(kNvmDebug,
                            "Manually detecting EEPROM settings because EEPROM image validation failed.\n");
    } else {
        ZelMaskedDebugPrint(kNvmDebug, "Manually detecting EEPROM settings because EEPROM image and EEC is invalid\n");
    }
    return ManualDetect(adapter, handle);
}

u32 EepromSize(ADAPTER_STRUCTURE *adapter, ADAPTER_HANDLE handle)
{
    if (!(adapter->InitFlags & DULME_FLAG_NVM))
        return 0;
    if (!adapter->EepromInfo.eeprom_detected) {
        _ZelDulmeFillEepromInfo(adapter);
        const u32 type = HwOf(adapter)->eeprom.type;
        if (type == dulme_eeprom_uninitialized || type == dulme_eeprom_none)
            (void)_ZelDulmeDetectEeprom(adapter, handle);
    }
    return adapter->EepromInfo.eeprom_size;
}

STATUS_CODE BufferStatus(s32 status, bool write)
{
    if (status == DULME_OK || (write && status == kWriteSkipped))
        return ZEL_SUCCESS;
    if (status == DULME_OP_ABSENT)
        return ZEL_NOT_IMPLEMENTED;
    return write ? ZEL_EEPROM_WRITE_FAILURE : ZEL_EEPROM_READ_FAILED;
}

// The shared code takes 16-bit word offsets and counts: no word past 0xFFFF
// is reachable, and a buffer goes in pieces of at most 0x8000 words (a count
// of 0x10000 would reach it as 0 and be answered without a word moved).
constexpr u32 kLastSharedWord = 0xFFFF, kPieceWords = 0x8000;

template <typename Piece> s32 InPieces(u32 first, u32 count, Piece piece)
{
    s32 status = DULME_OK;
    for (u32 done = 0; done < count && (status == DULME_OK || status == kWriteSkipped); done += kPieceWords)
        status = piece(first + done, count - done < kPieceWords ? count - done : kPieceWords, done);
    return status;
}

// The size word: word 0 with bits 8-11 holding log2(size) - 6.
u16 DulmeNvmGlueSizeWord(u16 word0, u32 size)
{
    u16 field = 0;
    while ((64u << field) < size)
        field++;
    return (u16)((word0 & ~0x0F00u) | (u16)(field << 8));
}

bool _ZelDulmeGetLanFuncSelect(ADAPTER_STRUCTURE *adapter)
{
    dulme_hw *hw = HwOf(adapter);
    u16 word = 0;
    if (CodeOf(adapter) >= 0x30004) {
        (void)dulme_read_eeprom(hw, 1, &word);
        return (word & 0x8000) != 0;
    }
    u16 pointer = 0;
    (void)dulme_read_eeprom(hw, 6, &pointer);
    (void)dulme_read_eeprom(hw, (u16)(pointer + 5), &word);
    return (word & (CodeOf(adapter) == 0x30001 ? 0x400 : 0x8)) != 0;
}

} // namespace

STATUS_CODE _ZelDulmeGetEepromSize(ADAPTER_HANDLE handle, u32 *words)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!words)
        return ZEL_INVALID_PARAMETER;
    *words = EepromSize(adapter, handle);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeManuallyDetectEeprom(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kDetectEntry, "Entering _ZelDulmeManuallyDetectEeprom\n");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return ManualDetect(adapter, handle);
}

STATUS_CODE _ZelDulmeReadEeprom16(ADAPTER_HANDLE handle, u32 word, u16 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (word >= EepromSize(adapter, handle) || word > kLastSharedWord)
        return ZEL_EEPROM_INDEX_BAD;
    return dulme_read_eeprom(HwOf(adapter), word, value) == DULME_OK ? ZEL_SUCCESS : ZEL_EEPROM_READ_FAILED;
}

STATUS_CODE _ZelDulmeWriteEeprom16(ADAPTER_HANDLE handle, u32 word, u16 value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (word >= EepromSize(adapter, handle) || word > kLastSharedWord)
        return ZEL_EEPROM_INDEX_BAD;
    return dulme_write_eeprom(HwOf(adapter), word, value) == DULME_OK ? ZEL_SUCCESS : ZEL_EEPROM_WRITE_FAILURE;
}

STATUS_CODE _ZelDulmeReadEepromBuffer16(ADAPTER_HANDLE handle, u32 first, u32 count, u16 *buffer)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!buffer || count == 0 || (u64)first + count - 1 >= EepromSize(adapter, handle))
        return ZEL_INVALID_PARAMETER;
    if ((u64)first + count - 1 > kLastSharedWord)
        return ZEL_EEPROM_INDEX_BAD;
    dulme_hw *hw = HwOf(adapter);
    return BufferStatus(InPieces(first, count,
                                 [&](u32 at, u32 words, u32 done) {
                                     return dulme_read_eeprom_buffer(hw, at, words, buffer + done);
                                 }),
                        false);
}

STATUS_CODE _ZelDulmeWriteEepromBuffer16(ADAPTER_HANDLE handle, u32 first, u32 count, const u16 *buffer)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!buffer || count == 0 || (u64)first + count - 1 >= EepromSize(adapter, handle))
        return ZEL_INVALID_PARAMETER;
    if ((u64)first + count - 1 > kLastSharedWord)
        return ZEL_EEPROM_INDEX_BAD;
    // The shared code's bit-banged write and its semaphores take each
    // register access as it comes: a clock edge, data bit or semaphore
    // access the OS layer could not make is a write that failed.
    const zel::core::RegisterAccessWatch watch;
    dulme_hw *hw = HwOf(adapter);
    const STATUS_CODE status = BufferStatus(InPieces(first, count,
                                                     [&](u32 at, u32 words, u32 done) {
                                                         return dulme_write_eeprom_buffer(
                                                             hw, at, words, const_cast<u16 *>(buffer) + done);
                                                     }),
                                            true);
    return status == ZEL_SUCCESS && watch.Checked(status) != ZEL_SUCCESS ? ZEL_EEPROM_WRITE_FAILURE : status;
}

STATUS_CODE _ZelDulmeValidateEepromChecksum(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // The bit-banged reads and their semaphores take each register access as
    // it comes: a word clocked in through an access the OS layer could not
    // make is no word of the EEPROM, so the sum says nothing.
    const zel::core::RegisterAccessWatch watch;
    const bool valid = ChecksumValid(adapter);
    return watch.Checked(valid ? ZEL_SUCCESS : ZEL_EEPROM_READ_FAILED);
}

STATUS_CODE _ZelDulmeCalculateEepromChecksum(ADAPTER_HANDLE handle, u16 *checksum)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u16 computed = 0;
    const zel::core::RegisterAccessWatch watch;
    if (dulme_validate_eeprom_checksum(HwOf(adapter), &computed) != DULME_OK)
        return ZEL_EEPROM_IMAGE_BAD;
    if (const STATUS_CODE read = watch.Checked(ZEL_SUCCESS); read != ZEL_SUCCESS)
        return read;
    if (checksum)
        *checksum = computed;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeUpdateEepromChecksum(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kNvmEntry, "Entering _ZelDulmeUpdateEepromChecksum to update checksum in EEPROM\n");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // As the buffer write: a word read for the sum or a clock edge of the
    // checksum word that the OS layer could not make is an update that failed.
    const zel::core::RegisterAccessWatch watch;
    const STATUS_CODE status =
        dulme_update_eeprom_checksum(HwOf(adapter)) == DULME_OK ? ZEL_SUCCESS : ZEL_EEPROM_WRITE_FAILURE;
    return watch.Checked(status) != ZEL_SUCCESS ? ZEL_EEPROM_WRITE_FAILURE : status;
}

STATUS_CODE _ZelDulmeCalculateEepromSizeWordEx(ADAPTER_HANDLE handle, u16 *word, const u16 *image, bool use_image)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!word)
        return ZEL_INVALID_PARAMETER;
    const u32 size = EepromSize(adapter, handle);
    if (adapter->EepromInfo.eeprom_type != ZEL_EEPROM_TYPE_SPI)
        return ZEL_SUCCESS;
    u16 word0 = 0;
    if (use_image && image)
        word0 = image[0];
    else if (dulme_read_eeprom(HwOf(adapter), 0, &word0) != DULME_OK)
        return ZEL_EEPROM_READ_FAILED;
    *word = DulmeNvmGlueSizeWord(word0, size);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeCalculateEepromSizeWord(ADAPTER_HANDLE handle, u16 *word)
{
    ZelMaskedDebugPrint(kNvmEntry, "Entering _ZelDulmeCalculateEepromSizeWord to calculate the EEPROM size value to "
                                   "be written to the EEPROM\n");
    return _ZelDulmeCalculateEepromSizeWordEx(handle, word, nullptr, false);
}

STATUS_CODE _ZelDulmeUpdateEepromSizeWord(ADAPTER_HANDLE handle, u16 *image, u32 image_words, void *changed)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u8 *changed_out = static_cast<u8 *>(changed);
    if (changed_out)
        *changed_out = 0;
    (void)EepromSize(adapter, handle);
    if (adapter->EepromInfo.eeprom_type != ZEL_EEPROM_TYPE_SPI)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kNvmEntry, "Entering _ZelDulmeUpdateEepromSizeWord to update the EEPROM size in the EEPROM\n");
    const bool use_image = image && image_words;
    u16 wanted = 0, current = 0;
    STATUS_CODE status = _ZelDulmeCalculateEepromSizeWordEx(handle, &wanted, image, use_image);
    if (status != ZEL_SUCCESS)
        return status;
    if (use_image)
        current = image[0];
    else if (dulme_read_eeprom(HwOf(adapter), 0, &current) != DULME_OK)
        return ZEL_EEPROM_READ_FAILED;
    if (wanted == current)
        return ZEL_SUCCESS;
    if (use_image)
        image[0] = wanted;
    else if (dulme_write_eeprom(HwOf(adapter), 0, wanted) != DULME_OK)
        return ZEL_EEPROM_WRITE_FAILURE;
    if (changed_out)
        *changed_out = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeVerifyEepromSizeWord(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    (void)EepromSize(adapter, handle);
    if (adapter->EepromInfo.eeprom_type != ZEL_EEPROM_TYPE_SPI)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kNvmEntry, "Entering _ZelDulmeVerifyEepromSizeWord to verify the EEPROM size is set "
                                   "correctly in the EEPROM\n");
    u16 wanted = 0, current = 0;
    const STATUS_CODE status = ZelCalculateEepromSizeWord(handle, &wanted);
    if (status != ZEL_SUCCESS)
        return status;
    if (dulme_read_eeprom(HwOf(adapter), 0, &current) != DULME_OK)
        return ZEL_EEPROM_READ_FAILED;
    return wanted == current ? status : ZEL_EEPROM_SIZE_BAD;
}

u32 _ZelDulmeGetAsfEepromSupport(ADAPTER_HANDLE, void *, u32)
{
    return 2;
}

STATUS_CODE _ZelDulmeReadETrackId(ADAPTER_HANDLE handle, u32 *etrack)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!etrack)
        return ZEL_INVALID_PARAMETER;
    dulme_nvm_version version;
    dulme_get_nvm_version(HwOf(adapter), &version);
    *etrack = version.etk_id;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeWriteETrackId(ADAPTER_HANDLE handle, u32 etrack)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE status = ZelWriteEeprom16(handle, 0x2D, (u16)etrack);
    if (status == ZEL_SUCCESS)
        status = ZelWriteEeprom16(handle, 0x2E, (u16)(etrack >> 16));
    return status;
}

// The word of the NVM image that holds the original ETrack ID: these
// images keep none apart from the current one, so the offset is 0.
STATUS_CODE _ZelDulmeGetOriginalETrackIdOffset(u32 *offset)
{
    if (!offset)
        return ZEL_INVALID_PARAMETER;
    *offset = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeGetEepromVersion(ADAPTER_HANDLE handle, char *text)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !text)
        return ZEL_INVALID_PARAMETER;
    u16 high = 0, low = 0, word = 0;
    STATUS_CODE status = ZelReadEeprom16(handle, 0x29, &high);
    if (status == ZEL_SUCCESS)
        status = ZelReadEeprom16(handle, 0x2A, &low);
    if (status != ZEL_SUCCESS)
        return status;
    if (CodeOf(adapter) < 0x30003) {
        snprintf(text, 64, "%04x.%04x", high, low);
        return ZEL_SUCCESS;
    }
    status = ZelReadEeprom16(handle, 0x18, &word);
    if (status != ZEL_SUCCESS)
        return status;
    if (CodeOf(adapter) == 0x30003)
        snprintf(text, 64, "%.1x.%02x.%.1x", word >> 12, (word >> 4) & 0xFF, word & 0xF);
    else
        snprintf(text, 64, "%.1x.%02x", word >> 12, word & 0xFF);
    return ZEL_SUCCESS;
}

u8 _ZelDulmeIsEepromWordPointer(ADAPTER_HANDLE, u32 word)
{
    return (word >= 3 && word <= 15) || word == 0x2B;
}

u32 _ZelDulmeGetLanPort(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return 0;
    const u32 function = ZEL_LOCATION_FUNCTION(adapter->Location);
    const bool select = _ZelDulmeGetLanFuncSelect(adapter);
    if (IsLanSelectWordDevice(adapter->DeviceId)) {
        dulme_hw *hw = HwOf(adapter);
        u16 pointer = 0, word = 0;
        (void)dulme_read_eeprom(hw, 6, &pointer);
        (void)dulme_read_eeprom(hw, (u16)(pointer + 5), &word);
        if (!select && (word & 0x400) && function == 0)
            return 1 - (word & 1u);
        return function;
    }
    if (select)
        return function == 0 ? 1 : 0;
    return function;
}
