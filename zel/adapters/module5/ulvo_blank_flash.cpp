// A blank 40-gigabit flash read by the host: the valid shadow-RAM bank, the
// flash sections its pointer words name, and the checksum of the raw flash.
#include "ulvo_adapter.h"
#include "ulvo_blank_flash.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"

namespace {

constexpr u32 kErrors = 0x80000;
constexpr u32 kSecondBank = 0x10000, kBankBytes = 0x10000;
constexpr STATUS_CODE kNoBank = 0xC86A200Fu;
// The pointer word of each section, by section number.
constexpr u8 kSectionWords[] = {6, 10, 13, 55, 40, 39, 22, 48, 49, 47, 23, 8,  56, 60, 59, 74, 72,
                                7, 62, 3,  4,  9,  14, 15, 70, 5,  11, 64, 66, 68, 75, 77, 73, 78};
constexpr u32 kVpdSection = 9, kAltSection = 18;

bool Valid(u16 control)
{
    return (control & 0xC0) == 0x40;
}

} // namespace

STATUS_CODE _ZelUlvoBlankFlashGetShadowRamPointer(ADAPTER_HANDLE handle, u32 *bank)
{
    if (!bank) {
        ZelMaskedDebugPrint(kErrors, "ERROR: Invalid parameter\n");
        return ZEL_INVALID_PARAMETER;
    }
    u16 first = 0, second = 0;
    STATUS_CODE status = ZelReadFlash16(handle, 0, &first);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "ERROR: Flash read failed\n");
        return status;
    }
    if ((status = ZelReadFlash16(handle, kSecondBank, &second)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "ERROR: flash read failed\n");
        return status;
    }
    if (Valid(first) == Valid(second)) {
        ZelMaskedDebugPrint(kErrors, "ERROR: both banks marked %s\n", Valid(first) ? "valid" : "not valid");
        return kNoBank;
    }
    *bank = Valid(first) ? 0 : kSecondBank;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoGetFlashSectionPointerOffset(ADAPTER_HANDLE, u32 section, u32 *word)
{
    if (!word || section >= sizeof(kSectionWords))
        return ZEL_INVALID_PARAMETER;
    *word = kSectionWords[section];
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoBlankFlashIsSectionInShadowRam(ADAPTER_HANDLE, u16 pointer, u32 *sectors)
{
    if (!sectors) {
        ZelMaskedDebugPrint(kErrors, "%s: invalid parameter\n", __func__);
        return ZEL_INVALID_PARAMETER;
    }
    *sectors = pointer & 0x8000 ? pointer & 0x7FFFu : 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoBlankFlashGetSectionPointer(ADAPTER_HANDLE handle, u32 section, u32 *offset)
{
    static const char kName[] = "_ZelUlvoBlankFlashGetSectionPointer";
    if (!offset) {
        ZelMaskedDebugPrint(kErrors, "%s: invalid parameter\n", kName);
        return ZEL_INVALID_PARAMETER;
    }
    u32 bank = 0, word = 0, sectors = 0;
    u16 pointer = 0;
    STATUS_CODE status = _ZelUlvoBlankFlashGetShadowRamPointer(handle, &bank);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "%s: failed to get Shadow RAM pointer\n", kName);
        return status;
    }
    if ((status = _ZelUlvoGetFlashSectionPointerOffset(handle, section, &word)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "%s: failed to get Auto Generated Pointers module pointer\n", kName);
        return status;
    }
    if ((status = ZelReadFlash16(handle, bank + 2 * word, &pointer)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "%s: flash read failed\n", kName);
        return status;
    }
    _ZelUlvoBlankFlashIsSectionInShadowRam(handle, pointer, &sectors);
    *offset = sectors ? sectors * 4096 : bank + 2u * pointer;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoBlankFlashCalculateChecksum(ADAPTER_HANDLE handle, u16 *checksum)
{
    if (!checksum)
        return ZEL_INVALID_PARAMETER;
    u32 bank = 0, vpd = 0, alt = 0;
    STATUS_CODE status = _ZelUlvoBlankFlashGetShadowRamPointer(handle, &bank);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "Failed to get Shadow RAM pointer\n");
        return status;
    }
    if ((status = _ZelUlvoBlankFlashGetSectionPointer(handle, kVpdSection, &vpd)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "Failed to get VPD pointer\n");
        return status;
    }
    if ((status = _ZelUlvoBlankFlashGetSectionPointer(handle, kAltSection, &alt)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kErrors, "Failed to get PCIe ALT Auto-Load pointer\n");
        return status;
    }
    // Every word of the bank but the checksum word and the two windows, also
    // when the windows overlap or come in the other order (a walk that only
    // jumps at each window's start would count part of them).
    auto excluded = [&](u32 at) {
        return at == bank + 126 || (at >= vpd && at < vpd + 1024) || (at >= alt && at < alt + 1024);
    };
    u16 sum = 0;
    for (u32 at = bank; at < bank + kBankBytes; at += 2) {
        if (excluded(at))
            continue;
        u16 word = 0;
        if ((status = ZelReadFlash16(handle, at, &word)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kErrors, "Failed to read flash at offset: %x\n", at);
            *checksum = (u16)(0xBABA - sum);
            return status;
        }
        sum = (u16)(sum + word);
    }
    *checksum = (u16)(0xBABA - sum);
    return ZEL_SUCCESS;
}
