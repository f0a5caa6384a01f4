// The gigabit module's EEPROM layer: finding out once per adapter what NVM it
// has and how large it is, word and run access through the shared code, the
// 0xBABA checksum word, and the size word.
#include "kzq6x_eeprom.h"

#include "eeprom_slots.h"
#include "first_failure.h"
#include "mapped_register.h"
#include "shared/tavo_regs.h"
#include "zel_debug.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"

namespace {

// An EEPROM whose words are clocked out and in on pins of the control
// register, a frame at a time.
bool ClockedEeprom(const tavo_hw *hw)
{
    return hw->nvm.type == tavo_nvm_eeprom_spi || hw->nvm.type == tavo_nvm_eeprom_microwire;
}

using namespace zel::module0;

constexpr u32 kEeprom = ZEL_DEBUG_EEPROM;
constexpr u32 kChecksumWord = 0x3F;
constexpr u16 kChecksumTarget = 0xBABA;
constexpr u32 kSizeWord = 0x12;
constexpr u32 kEecdPresent = 1u << 8;
constexpr u32 kEecdSizeCheck = 1u << 13;
constexpr u32 kEecdSpi8 = 1u << 15;
constexpr u32 kEecdSpi16 = 1u << 16;
constexpr u32 kEecdAccessBit = 1u << 18;
constexpr u32 kCtrlExtReload = 1u << 13;
constexpr u32 kCtrlExtBit3 = 1u << 3;
constexpr u32 kWriteDelayMs = 10;

constexpr u32 kMicrowire = 0;
constexpr u32 kSpi = 1;
constexpr u32 kFlashEmulated = 2;
constexpr u32 kNone = 3;

EEPROM_INFO &InfoOf(ADAPTER_STRUCTURE *adapter)
{
    return adapter->EepromInfo;
}

s32 SharedRead(ADAPTER_STRUCTURE *adapter, u32 offset, u16 *value)
{
    return tavo_read_nvm(HwOf(adapter), (u16)offset, 1, value);
}

s32 SharedWrite(ADAPTER_STRUCTURE *adapter, u32 offset, u16 value)
{
    return tavo_write_nvm(HwOf(adapter), (u16)offset, 1, &value);
}

void _ZelKzq6xCopySharedCodeEepromSettings(ADAPTER_STRUCTURE *adapter)
{
    tavo_hw *hw = HwOf(adapter);
    EEPROM_INFO &info = InfoOf(adapter);
    info.eeprom_type = hw->nvm.type == tavo_nvm_eeprom_microwire ? kMicrowire : (u32)hw->nvm.type == 4 ? kFlashEmulated : kSpi;
    info.eeprom_address_bits = hw->nvm.address_width;
    info.eeprom_page_size = hw->nvm.page_size;
    info.eeprom_size = hw->nvm.word_size;
}

// The saved last word is put back whatever the test saw: the pattern went to
// the place these settings reach, and the same settings undo it there.
bool _ZelKzq6xDoesEepromAccessWork(ADAPTER_STRUCTURE *adapter)
{
    ZelMaskedDebugPrint(kEeprom, "Entering _ZelKzq6xDoesEepromAccessWork to test EEPROM settings by trial and error\n");
    tavo_hw *hw = HwOf(adapter);
    const u32 word = hw->nvm.word_size ? hw->nvm.word_size - 1u : 0u;
    ZelMaskedDebugPrint(kEeprom, "Reading word 0x%x from EEPROM to save it off.\n", word);
    u16 saved = 0;
    if (SharedRead(adapter, word, &saved) != TAVO_OK)
        return false;
    const u16 pattern = saved == 0xA5A5 ? 0xA5A4 : 0xA5A5;
    ZelMaskedDebugPrint(kEeprom, "Writing 0x%x to word 0x%x in EEPROM\n", pattern, word);
    SharedWrite(adapter, word, pattern);
    u16 back = 0;
    SharedRead(adapter, word, &back);
    ZelMaskedDebugPrint(kEeprom, "Read 0x%x from word 0x%x in EEPROM\n", back, word);
    SharedWrite(adapter, word, saved);
    if (back != pattern) {
        ZelMaskedDebugPrint(kEeprom, "Current settings do not work. EEPROM detection not yet complete.\n");
        return false;
    }
    ZelMaskedDebugPrint(kEeprom, "Current settings work. EEPROM detection succeeded\n");
    return true;
}

bool _ZelKzq6xVerifyEepromChecksum(ADAPTER_HANDLE handle)
{
    u16 calculated = 0;
    u16 stored = 0;
    if (_ZelKzq6xCalculateEepromChecksum(handle, &calculated) != ZEL_SUCCESS ||
        ZelReadEeprom16(handle, kChecksumWord, &stored) != ZEL_SUCCESS)
        return false;
    return calculated == stored;
}

bool _ZelKzq6xAreStoredSettingsWorkable(ADAPTER_STRUCTURE *adapter)
{
    ZelMaskedDebugPrint(kEeprom, "Entering _ZelKzq6xAreStoredSettingsWorkable\n");
    const u32 code = CodeOf(adapter);
    if (code >= 20 && code != 52 && !(ReadRegister(adapter, TAVO_EECD) & kEecdPresent)) {
        ZelMaskedDebugPrint(kEeprom, "HW does not believe EEPROM is present and valid. Flagging settings as unworkable.\n");
        return false;
    }
    _ZelKzq6xCopySharedCodeEepromSettings(adapter);
    if (code <= 10)
        return true;
    auto verify = [&] {
        ZelMaskedDebugPrint(kEeprom, "Verifying EEPROM checksum\n");
        const bool correct = _ZelKzq6xVerifyEepromChecksum(adapter);
        ZelMaskedDebugPrint(kEeprom, "Checksum is %s\n", correct ? "Correct" : "Incorrect");
        return correct;
    };
    if (verify())
        return true;
    tavo_hw *hw = HwOf(adapter);
    EEPROM_INFO &info = InfoOf(adapter);
    const bool wide = info.eeprom_address_bits != 8;
    info.eeprom_address_bits = wide ? 8 : 16;
    info.eeprom_page_size = wide ? 8 : 32;
    hw->nvm.address_width = info.eeprom_address_bits;
    hw->nvm.page_size = info.eeprom_page_size;
    return verify();
}

void _ZelKzq6xSetEepromMode(ADAPTER_STRUCTURE *adapter, u32 kind, u16 bits)
{
    tavo_hw *hw = HwOf(adapter);
    EEPROM_INFO &info = InfoOf(adapter);
    if (kind == kMicrowire) {
        ZelMaskedDebugPrint(kEeprom, "Setting Microwire %d bit address EEPROM\n", bits);
        hw->nvm.type = tavo_nvm_eeprom_microwire;
        hw->nvm.opcode_width = 3;
        hw->nvm.delay_usec = 50;
        hw->nvm.address_width = bits;
        hw->nvm.ops.write = tavo_write_nvm_microwire;
        info.eeprom_type = kMicrowire;
        info.eeprom_address_bits = bits;
        hw->nvm.word_size = bits == 6 ? 64 : 256;
        info.eeprom_size = hw->nvm.word_size;
    } else if (kind == kSpi) {
        ZelMaskedDebugPrint(kEeprom, "Setting SPI %d bit address EEPROM\n", bits);
        hw->nvm.delay_usec = 1;
        hw->nvm.type = tavo_nvm_eeprom_spi;
        hw->nvm.address_width = bits;
        hw->nvm.ops.write = tavo_write_nvm_spi;
        info.eeprom_address_bits = bits;
        info.eeprom_type = kSpi;
        _ZelKzq6xUpdateEepromRegister(adapter);
        if (bits == 16) {
            hw->nvm.page_size = 32;
            hw->nvm.opcode_width = 8;
            hw->nvm.word_size = 0x4000;
        } else {
            hw->nvm.address_width = 8;
            hw->nvm.page_size = 8;
            hw->nvm.word_size = 256;
        }
    }
}

void _ZelKzq6xDetermineEepromType(ADAPTER_STRUCTURE *adapter)
{
    ZelMaskedDebugPrint(kEeprom,
                        "Entering _ZelKzq6xDetermineEepromType - current EEPROM settings were not workable\n");
    const u32 code = CodeOf(adapter);
    if (code == 30 || code == 31)
        _ZelKzq6xSetEepromMode(adapter, kSpi, 16);
    if (!_ZelKzq6xAreStoredSettingsWorkable(adapter)) {
        struct Mode {
            u32 kind;
            u16 bits;
        };
        const Mode microwire[] = {{kMicrowire, 6}, {kMicrowire, 8}};
        bool found = false;
        if (code < 20) {
            for (const Mode &mode : microwire) {
                _ZelKzq6xSetEepromMode(adapter, mode.kind, mode.bits);
                if ((found = _ZelKzq6xDoesEepromAccessWork(adapter)))
                    break;
            }
        }
        if (!found) {
            _ZelKzq6xSetEepromMode(adapter, kSpi, 16);
            if (!_ZelKzq6xDoesEepromAccessWork(adapter))
                _ZelKzq6xSetEepromMode(adapter, kSpi, 8); // stays whatever its test says
        }
    }
    InfoOf(adapter).eeprom_probed = 1;
}

// Size from the size word when it is marked valid, else by probing.
void _ZelKzq6xDetectEepromSize(ADAPTER_STRUCTURE *adapter)
{
    const u32 code = CodeOf(adapter);
    tavo_hw *hw = HwOf(adapter);
    u16 word = 0;
    u32 size = 0;
    if (SharedRead(adapter, kSizeWord, &word) == TAVO_OK) {
        const bool marked = (word >> 14) == 1 && (word & 0xF) != 0;
        const bool needs_bit4 = code == 40 || code == 61 || code == 62 || code >= 64;
        if ((code == 20 || needs_bit4) && marked && (!needs_bit4 || (word & 0x10)))
            size = 1u << (((word >> 10) & 0xF) + 6);
    }
    if (size) {
        ZelMaskedDebugPrint(kEeprom, "HEPSize different than 0000, took the EEPROM size from word 0x12\n");
    } else {
        hw->nvm.word_size = 0x8000;
        _ZelGenericDetectEepromSize(adapter, &size);
    }
    if (size > 0x8000)
        size = 0x8000;
    hw->nvm.word_size = (u16)size;
    InfoOf(adapter).eeprom_size = size;
}

void _ZelKzq6xDetectAndIdEeprom(ADAPTER_STRUCTURE *adapter, bool forced)
{
    ZelMaskedDebugPrint(0x10200u, "Entering _ZelKzq6xDetectAndIdEeprom\n");
    DebugClassScope shared(0x200u, kEeprom | ZEL_DEBUG_SHARED_CODE);
    _ZelKzq6xInitNvmParams(adapter);
    tavo_hw *hw = HwOf(adapter);
    EEPROM_INFO &info = InfoOf(adapter);
    // Word accesses made by the detection itself take the size as it stands.
    info.eeprom_detected = 1;
    if ((u32)hw->nvm.type == 4 || (u32)hw->nvm.type == 6) {
        info.eeprom_type = kFlashEmulated;
        info.eeprom_size = hw->nvm.word_size;
        info.eeprom_present = 1;
        tavo_validate_nvm_checksum(hw);
        ZelMaskedDebugPrint(kEeprom, "Detected emulated eeprom type.\n");
    } else if (hw->nvm.type == tavo_nvm_none) {
        info.eeprom_type = kNone;
        info.eeprom_size = 0;
        info.eeprom_present = 0;
    } else {
        info.eeprom_present = 1;
        // Reads during detection may go up to the shared code's size.
        info.eeprom_size = hw->nvm.word_size;
        if (!forced && _ZelKzq6xAreStoredSettingsWorkable(adapter)) {
            hw->nvm.write_delay_ms = kWriteDelayMs;
        } else {
            _ZelKzq6xDetermineEepromType(adapter);
            if (info.eeprom_type == kSpi) {
                ZelMaskedDebugPrint(kEeprom, "SPI EEPROM Detected\n");
                _ZelKzq6xDetectEepromSize(adapter);
            } else {
                ZelMaskedDebugPrint(kEeprom, "Non-SPI EEPROM Detected. Skipping size detection.\n");
            }
        }
        ZelMaskedDebugPrint(0x200u, "EepromSize: %d\n", info.eeprom_size);
    }
    info.eeprom_detected = 1;
}

// A ZV14 whose EEPROM is emulated in flash takes the flash's erase command
// and sector size from words 0x11 and 0x12: words that disagree with the chip
// fitted are put right before the checksum is computed over them.
void FixZv14FlashWords(ADAPTER_HANDLE handle, ADAPTER_STRUCTURE *adapter)
{
    ZelMaskedDebugPrint(kEeprom, "Checking and updating ZV14 flash OpCodes\n");
    if (InfoOf(adapter).eeprom_type != kFlashEmulated)
        return;
    union {
        u8 bytes[ZEL_FLASH_INFORMATION_SIZE];
        ZEL_FLASH_INFORMATION flash;
    } record = {};
    if (ZelGetFlashInfoStructure(handle, record.bytes) != ZEL_SUCCESS)
        return;
    const FLASH_CHIP_INFORMATION &chip = record.flash.ChipInformation;
    struct Fix {
        u32 word;
        u16 mask;
        u16 wanted;
        bool applies;
        const char *message;
    };
    const bool known_sector = chip.SectorSize == 256 || chip.SectorSize == 4096;
    const Fix fixes[] = {
        {0x11, 0xFF00, (u16)(chip.SectorEraseCommand << 8), true,
         "  Fixing word 11h, was incorrect sector erase opcode.\n"},
        {0x12, 0x000C, (u16)(chip.SectorSize == 4096 ? 0x0004 : 0x0000), known_sector,
         "  Fixing word 12h, was incorrect sector erase size.\n"},
        {0x12, 0x0080, 0x0080, true, "  Fixing word 12h, setting FLOP loaded from NVM.\n"},
        {0x15, 0x0080, 0x0000, true, "  Fixing word 15h, disabling HW NVM ID.\n"},
    };
    for (const Fix &fix : fixes) {
        u16 value = 0;
        if (!fix.applies || ZelReadEeprom16(handle, fix.word, &value) != ZEL_SUCCESS || (value & fix.mask) == fix.wanted)
            continue;
        ZelWriteEeprom16(handle, fix.word, (u16)((value & ~fix.mask) | fix.wanted));
        ZelMaskedDebugPrint(kEeprom, "%s", fix.message);
    }
}

u32 SizeWordOffset(u32 code)
{
    return code == 30 || code == 31 ? 0x0F : kSizeWord;
}

u32 Log2(u32 value)
{
    u32 log = 0;
    while (value > 1) {
        value >>= 1;
        log++;
    }
    return log;
}

} // namespace

// The shared code's NVM parameters; page writes do not wait until the
// detection has found the stored settings workable.
s32 _ZelKzq6xInitNvmParams(ADAPTER_STRUCTURE *adapter)
{
    tavo_hw *hw = HwOf(adapter);
    const s32 status = tavo_init_nvm_params(hw);
    if (hw->mac.type > 24)
        ModifyRegister(adapter, TAVO_CTRL_EXT, kCtrlExtBit3, 0);
    hw->nvm.write_delay_ms = 0;
    return status;
}

void _ZelKzq6xUpdateEepromRegister(ADAPTER_STRUCTURE *adapter)
{
    const u32 code = CodeOf(adapter);
    if (!((code >= 30 && code <= 40) || code > 60))
        return;
    ZelMaskedDebugPrint(0x800u, "Updating the EECD register for EEPROM type\n");
    const u32 eecd = ReadRegister(adapter, TAVO_EECD);
    const u16 bits = InfoOf(adapter).eeprom_address_bits;
    if ((eecd & kEecdSpi8) && !(eecd & kEecdSpi16) && bits != 8)
        WriteRegister(adapter, TAVO_EECD, (eecd & ~kEecdSpi8) | kEecdSpi16);
    else if (!(eecd & kEecdSpi8) && (eecd & kEecdSpi16) && bits != 16)
        WriteRegister(adapter, TAVO_EECD, (eecd & ~kEecdSpi16) | kEecdSpi8);
}

STATUS_CODE _ZelKzq6xReloadEeprom(ADAPTER_STRUCTURE *adapter)
{
    // The request goes over the register as read: one that cannot be read
    // requests no reload (its other bits, the link mode among them, kept).
    const STATUS_CODE status = ModifyRegister(adapter, TAVO_CTRL_EXT, 0, kCtrlExtReload);
    if (status != ZEL_SUCCESS)
        return status;
    ZelDelayMilliseconds(100);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetEepromSize(ADAPTER_HANDLE handle, u32 *size)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!size)
        return ZEL_INVALID_PARAMETER;
    EEPROM_INFO &info = InfoOf(adapter);
    if (!(adapter->InitFlags & KZQ6X_FLAG_NVM)) {
        *size = 0;
        return ZEL_SUCCESS;
    }
    if (!info.eeprom_detected) {
        DebugClassScope detail(kEeprom, 0x200u);
        _ZelKzq6xDetectAndIdEeprom(adapter, false);
    }
    *size = info.eeprom_size;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xManuallyDetectEeprom(ADAPTER_HANDLE handle)
{
    if (ADAPTER_STRUCTURE *adapter = OpenAdapter(handle))
        _ZelKzq6xDetectAndIdEeprom(adapter, true);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xReadEeprom16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    // No word is read without its access bit.
    STATUS_CODE status = code >= 65 && code <= 67 ? ModifyRegister(adapter, TAVO_EECD, 0, kEecdAccessBit) : ZEL_SUCCESS;
    u32 size = 0;
    if (status == ZEL_SUCCESS) {
        if (!value)
            status = ZEL_INVALID_PARAMETER;
        else if (_ZelKzq6xGetEepromSize(handle, &size) != ZEL_SUCCESS || offset >= size)
            status = ZEL_EEPROM_INDEX_BAD;
        else
            status = (STATUS_CODE)SharedRead(adapter, offset, value);
    }
    ZelDelayMicroseconds(100);
    return status;
}

STATUS_CODE _ZelKzq6xWriteEeprom16(ADAPTER_HANDLE handle, u32 offset, u16 value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (CodeOf(adapter) == 65) {
        const STATUS_CODE access = ModifyRegister(adapter, TAVO_EECD, 0, kEecdAccessBit);
        if (access != ZEL_SUCCESS)
            return access;
    }
    u32 size = 0;
    if (_ZelKzq6xGetEepromSize(handle, &size) != ZEL_SUCCESS || offset >= size)
        return ZEL_EEPROM_INDEX_BAD;
    const s32 written = SharedWrite(adapter, offset, value);
    u16 back = 0;
    SharedRead(adapter, offset, &back);
    ZelDelayMicroseconds(100);
    return written == TAVO_OK ? ZEL_SUCCESS : ZEL_EEPROM_WRITE_FAILURE;
}

STATUS_CODE _ZelKzq6xReadEepromBuffer16(ADAPTER_HANDLE handle, u32 first, u32 count, u16 *buffer)
{
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    u32 size = 0;
    const STATUS_CODE sized = _ZelKzq6xGetEepromSize(handle, &size);
    if (sized != ZEL_SUCCESS)
        return sized;
    if (first >= size)
        return ZEL_INVALID_PARAMETER;
    for (u32 i = 0; i < count && first + i < size; i++) {
        const STATUS_CODE status = _ZelKzq6xReadEeprom16(handle, first + i, &buffer[i]);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xCalculateEepromChecksum(ADAPTER_HANDLE handle, u16 *checksum)
{
    if (!OpenAdapter(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!checksum)
        return ZEL_INVALID_PARAMETER;
    u16 sum = 0;
    for (u32 word = 0; word < kChecksumWord; word++) {
        u16 value = 0;
        // A word that cannot be read makes the checksum unknown, not a wrong value.
        const STATUS_CODE status = ZelReadEeprom16(handle, word, &value);
        if (status != ZEL_SUCCESS)
            return status;
        sum = (u16)(sum + value);
    }
    *checksum = (u16)(kChecksumTarget - sum);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xValidateEepromChecksum(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    tavo_hw *hw = HwOf(adapter);
    // Words clocked in through the control register: a register access that
    // failed on the way read a word the EEPROM never sent.
    const zel::core::RegisterAccessWatch watch;
    const bool valid = tavo_validate_nvm_checksum(hw) == TAVO_OK;
    return valid && !(ClockedEeprom(hw) && watch.Checked(ZEL_SUCCESS) != ZEL_SUCCESS) ? ZEL_SUCCESS
                                                                                     : ZEL_EEPROM_READ_FAILED;
}

STATUS_CODE _ZelKzq6xUpdateEepromChecksum(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    // The fix-up bit goes in before the checksum is taken over the words; a
    // word that cannot be read or written is the answer, not a checksum
    // updated over an image without it.
    auto set_bit = [&](u32 word, u16 bit) {
        u16 value = 0;
        const STATUS_CODE read = ZelReadEeprom16(handle, word, &value);
        if (read != ZEL_SUCCESS || (value & bit))
            return read;
        return ZelWriteEeprom16(handle, word, value | bit);
    };
    STATUS_CODE fixed = ZEL_SUCCESS;
    if (code >= 50 && code <= 54)
        fixed = set_bit(0x19, 1u << 6);
    else if (code >= 55 && code <= 60)
        fixed = set_bit(0x03, 1u << 0);
    if (fixed != ZEL_SUCCESS)
        return fixed;
    if (code == 31)
        FixZv14FlashWords(handle, adapter);
    tavo_hw *hw = HwOf(adapter);
    // An EEPROM clocked through the control register tells nothing of a
    // clock edge, command or data bit that never reached it: a register
    // access that failed while the sum was taken or written is an update
    // that did not happen, not a checksum written.
    const bool clocked = ClockedEeprom(hw);
    const zel::core::RegisterAccessWatch watch;
    const s32 updated = tavo_update_nvm_checksum(hw);
    STATUS_CODE status = updated == TAVO_OK ? ZEL_SUCCESS : ZEL_EEPROM_WRITE_FAILURE;
    if (clocked && watch.Checked(status) != ZEL_SUCCESS)
        status = ZEL_EEPROM_WRITE_FAILURE;
    u16 first = 0;
    SharedRead(adapter, 0, &first);
    return status;
}

u8 _ZelKzq6xIsEepromSizeWordReadOnly(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || CodeOf(adapter) != 20)
        return 0;
    return (ReadRegister(adapter, TAVO_EECD) & kEecdPresent) ? 1 : 0;
}

STATUS_CODE _ZelKzq6xCalculateEepromSizeWordEx(ADAPTER_HANDLE handle, u16 *value, u16 *image, u32 words)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    u32 size = 0;
    _ZelKzq6xGetEepromSize(handle, &size); // the type is known once detection ran
    if (InfoOf(adapter).eeprom_type != kSpi)
        return ZEL_SUCCESS;
    _ZelKzq6xDetectAndIdEeprom(adapter, true);
    const STATUS_CODE sized = _ZelKzq6xGetEepromSize(handle, &size);
    if (sized != ZEL_SUCCESS)
        return sized;
    const u32 code = CodeOf(adapter);
    s32 e = size ? (s32)Log2(size) - 6 : -6;
    if (code < 20 && e != 0)
        e -= 1;
    const u32 offset = SizeWordOffset(code);
    u16 current = 0;
    if (image && offset < words) {
        current = image[offset];
    } else {
        const STATUS_CODE read = ZelReadEeprom16(handle, offset, &current);
        if (read != ZEL_SUCCESS)
            return read;
    }
    const u16 field = (u16)e;
    if (code == 30 || code == 31)
        *value = (u16)((current & ~0x0F00u) | ((field & 0xF) << 8));
    else if (code < 20)
        *value = (u16)((current & ~0x1E00u) | ((field & 0x7) << 10) |
                       (InfoOf(adapter).eeprom_address_bits == 16 ? 0x0200u : 0));
    else
        *value = (u16)((current & ~0x3C00u) | ((field & 0xF) << 10));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xCalculateEepromSizeWord(ADAPTER_HANDLE handle, u16 *value)
{
    return _ZelKzq6xCalculateEepromSizeWordEx(handle, value, nullptr, 0);
}

// The slot's last argument is a byte that tells whether the word changed.
STATUS_CODE _ZelKzq6xUpdateEepromSizeWord(ADAPTER_HANDLE handle, u16 *image, u32 words, void *changed_flag)
{
    u8 *changed = static_cast<u8 *>(changed_flag);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (changed)
        *changed = 0;
    u32 size = 0;
    _ZelKzq6xGetEepromSize(handle, &size);
    if (InfoOf(adapter).eeprom_type != kSpi)
        return ZEL_SUCCESS;
    u16 wanted = 0;
    STATUS_CODE status = _ZelKzq6xCalculateEepromSizeWordEx(handle, &wanted, image, words);
    if (status != ZEL_SUCCESS)
        return status;
    const u32 offset = SizeWordOffset(CodeOf(adapter));
    const bool in_image = image && offset < words;
    u16 current = 0;
    if (in_image)
        current = image[offset];
    else if ((status = ZelReadEeprom16(handle, offset, &current)) != ZEL_SUCCESS)
        return status;
    if (current == wanted)
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(kEeprom, "Word 12h = 0x%04x. Need to write 0x%04x\n", current, wanted);
    if (in_image)
        image[offset] = wanted;
    else if (CodeOf(adapter) == 20 && (status = _ZelKzq6xGetEepromSize(handle, &size)) == ZEL_SUCCESS)
        status = _ZelKZV11WriteWord12h(handle, wanted, size); // the size the calculation detected
    else
        status = ZelWriteEeprom16(handle, offset, wanted);
    if (changed && status == ZEL_SUCCESS)
        *changed = 1;
    return status;
}

STATUS_CODE _ZelKzq6xVerifyEepromSizeWord(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // Whether the check applies is the control register's to say: one that
    // cannot be read is the answer, not a size word found right.
    u32 eecd = 0;
    const STATUS_CODE control = ZelReadMacRegister32(handle, TAVO_EECD, &eecd);
    if (control != ZEL_SUCCESS)
        return control;
    if (!(eecd & kEecdSizeCheck))
        return ZEL_SUCCESS;
    u16 wanted = 0;
    u16 stored = 0;
    STATUS_CODE status = _ZelKzq6xCalculateEepromSizeWordEx(handle, &wanted, nullptr, 0);
    if (status == ZEL_SUCCESS)
        status = ZelReadEeprom16(handle, kSizeWord, &stored);
    if (status != ZEL_SUCCESS)
        return status;
    return wanted == stored ? ZEL_SUCCESS : ZEL_EEPROM_SIZE_BAD;
}

// The parts outside codes 13 to 20 have no size word of this kind.
STATUS_CODE _ZelKzq6xGenericCalculateEepromSizeWord(ADAPTER_HANDLE, u16 *)
{
    return ZEL_SUCCESS;
}
STATUS_CODE _ZelKzq6xGenericUpdateEepromSizeWord(ADAPTER_HANDLE, u16 *, u32, void *)
{
    return ZEL_SUCCESS;
}
STATUS_CODE _ZelKzq6xGenericVerifyEepromSizeWord(ADAPTER_HANDLE)
{
    return ZEL_SUCCESS;
}

namespace {

constexpr u32 kPatchFirst = 0x200;
constexpr u32 kPatchWords = 68;
constexpr u32 kPatchPointer = 0xF8;
constexpr u32 kPatchMinimumWords = 581;
constexpr u32 kSoftwareSemaphore = 0x5B50;
constexpr u32 kPatchSemaphoreBit = 1u << 2;
constexpr u32 kPatchTrigger = 0x8F00;
constexpr u32 kPatchStart = 0xC0;
constexpr u32 kFirmwareBusy = 1u << 0;
constexpr u32 kFirmwarePolls = 100;
constexpr u32 kFirmwarePollMs = 20;

// The firmware patch that rewrites a locked size word: the firmware runs it
// from word 0x200 (through the patch pointer in word 0xF8) and takes the new
// size word from word 0x3F.
constexpr auto kSizeWordPatch = [] {
    struct Patch {
        u16 word[kPatchWords];
    } patch{};
    patch.word[0] = 0x5A11;          // patch signature
    patch.word[1] = (u16)kPatchWords; // length in words
    patch.word[2] = kChecksumWord;   // parameter: the word holding the new value
    patch.word[3] = kSizeWord;       // target: the size word
    for (u32 i = 4; i < kPatchWords; i++)
        patch.word[i] = (u16)(0x7000 | (i * 0x25) % 0x1000);
    return patch;
}();

using zel::FirstFailure;

} // namespace

STATUS_CODE _ZelKZV11WriteWord12h(ADAPTER_HANDLE handle, u16 value, u32 eeprom_size)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u16 current = 0;
    if (ZelReadEeprom16(handle, kSizeWord, &current) == ZEL_SUCCESS && current == value)
        return ZEL_SUCCESS;
    // Whether the word is locked is the control register's to say; one that
    // cannot be read tells neither road.
    u32 eecd = 0;
    STATUS_CODE status = ZelReadMacRegister32(handle, TAVO_EECD, &eecd);
    if (status != ZEL_SUCCESS)
        return status;
    if (!(eecd & kEecdPresent))
        return ZelWriteEeprom16(handle, kSizeWord, value);
    ZelMaskedDebugPrint(kEeprom, "Word 12h is locked, must unlock\n");
    if (eeprom_size < kPatchMinimumWords) {
        ZelMaskedDebugPrint(kEeprom,
                            "Cannot update word 12h with FW patch because EEPROM is not large enough to write patch "
                            "data. Size = %d words\n",
                            (int)eeprom_size);
        return ZEL_EEPROM_INDEX_BAD;
    }
    // Nothing is changed unless every word the patch replaces could be saved.
    u16 saved[kPatchWords];
    u16 saved_pointer = 0;
    u16 saved_parameter = 0;
    for (u32 i = 0; i < kPatchWords; i++) {
        if ((status = ZelReadEeprom16(handle, kPatchFirst + i, &saved[i])) != ZEL_SUCCESS)
            return status;
    }
    status = ZelReadEeprom16(handle, kPatchPointer, &saved_pointer);
    if (status == ZEL_SUCCESS)
        status = ZelReadEeprom16(handle, kChecksumWord, &saved_parameter);
    if (status != ZEL_SUCCESS)
        return status;
    FirstFailure written;
    for (u32 i = 0; i < kPatchWords; i++)
        written.Add(ZelWriteEeprom16(handle, kPatchFirst + i, kSizeWordPatch.word[i]));
    written.Add(ZelWriteEeprom16(handle, kPatchPointer, (u16)kPatchFirst));
    written.Add(ZelWriteEeprom16(handle, kChecksumWord, value));
    auto restore = [&] {
        FirstFailure restored;
        restored.Add(ZelWriteEeprom16(handle, kPatchPointer, saved_pointer));
        restored.Add(ZelWriteEeprom16(handle, kChecksumWord, saved_parameter));
        for (u32 i = 0; i < kPatchWords; i++)
            restored.Add(ZelWriteEeprom16(handle, kPatchFirst + i, saved[i]));
        return restored.status();
    };
    if (written.status() != ZEL_SUCCESS) {
        restore();
        return written.status();
    }
    // The patch's bit is set over the semaphore's other bits: one that
    // cannot be read starts no patch, and the borrowed words go back.
    status = ModifyRegister(adapter, kSoftwareSemaphore, 0, kPatchSemaphoreBit);
    if (status != ZEL_SUCCESS) {
        restore();
        return status;
    }
    WriteRegister(adapter, kPatchTrigger, kPatchStart);
    ZelDelayMicroseconds(500);
    for (u32 poll = 0; poll < kFirmwarePolls; poll++) {
        // A status that cannot be read tells nothing of the firmware: it may
        // still be running the patch, which must then stay where it is.
        u32 fwsm = 0;
        if (ZelReadMacRegister32(handle, TAVO_FWSM, &fwsm) == ZEL_SUCCESS && !(fwsm & kFirmwareBusy))
            return restore();
        ZelDelayMilliseconds(kFirmwarePollMs);
    }
    ZelMaskedDebugPrint(kEeprom, "FW did not release semaphore!\n");
    return ZEL_EEPROM_SIZE_WRITE_FAILED; // the patch stays in place
}

STATUS_CODE _ZelKZV11EraseEepromImage(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(kEeprom, "Erasing Crevath EEPROM image\n");
    u32 size = 0;
    _ZelKzq6xGetEepromSize(handle, &size);
    if (size == 0)
        return ZEL_INVALID_ADAPTER_HANDLE;
    FirstFailure written;
    for (u32 word = 0; word < size; word++) {
        if (word == kSizeWord)
            written.Add(_ZelKZV11WriteWord12h(handle, 0xFFEF, size));
        else
            written.Add(ZelWriteEeprom16(handle, word, 0xFFFF));
    }
    _ZelKzq6xReloadEeprom(adapter);
    return written.status();
}
