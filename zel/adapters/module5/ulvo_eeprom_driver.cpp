// The shadow RAM of a 40-gigabit port through its OS network driver
// (driverless mode): word and buffer reads, page-wise module reads, word
// writes and buffer writes in transactions with the protected-page
// fallback, the checksum the driver computes, a transaction's stop and the
// driver's features. A request answered busy is repeated 100 ms apart for
// at most 180 s.
#include <stdlib.h>
#include <string.h>

#include "netdriver.h"
#include "ulvo_adapter.h"
#include "ulvo_base_driver.h"
#include "ulvo_eeprom.h"
#include "ulvo_nvm.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace {

constexpr u32 kUlvoEepromDriverErrors = 0x80000;
constexpr u32 kPage = 4096;
constexpr u32 kKindContinue = 1, kKindLast = 2, kKindSingle = 3, kKindChecksum = 4, kKindCommand = 8;
constexpr u32 kFeaturesModule = 14;
constexpr u32 kFeaturesLength = 16;
constexpr u32 kPageInterval = 20000, kWordInterval = 1000;
constexpr STATUS_CODE kUlvoEepromDriverSizeUnknown = 0xC86A201Bu;
constexpr STATUS_CODE kUlvoEepromDriverBeyondLimit = 0xC86A200Au;

STATUS_CODE UlvoEepromDriverSize(ADAPTER_HANDLE handle, u32 *size)
{
    if (ZelGetEepromSize(handle, size) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "Error: Can not retrieve Eeprom size.\n");
        return kUlvoEepromDriverSizeUnknown;
    }
    return ZEL_SUCCESS;
}

u16 ChecksumOf(const u16 *words, u32 count)
{
    if (!count)
        return ULVO_SR_SW_CHECKSUM_BASE;
    const u32 vpd = count > ULVO_SR_VPD_PTR ? words[ULVO_SR_VPD_PTR] : 0xFFFF;
    const u32 alt = count > ULVO_SR_PCIE_ALT_AUTO_LOAD_PTR ? words[ULVO_SR_PCIE_ALT_AUTO_LOAD_PTR] : 0xFFFF;
    u16 sum = 0;
    for (u32 i = 0; i < count; i++) {
        if (i == ULVO_SR_SW_CHECKSUM_WORD || (i >= vpd && i < vpd + ULVO_SR_VPD_MODULE_MAX_SIZE) ||
            (i >= alt && i < alt + ULVO_SR_PCIE_ALT_MODULE_MAX_SIZE))
            continue;
        sum = (u16)(sum + words[i]);
    }
    return (u16)(ULVO_SR_SW_CHECKSUM_BASE - sum);
}

} // namespace

STATUS_CODE _ZelUlvoBaseDriverReadEeprom16(ADAPTER_HANDLE handle, u32 word, u16 *value)
{
    if (!value) {
        ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "Error: Invalid parameter.\n");
        return ZEL_INVALID_PARAMETER;
    }
    u32 size = 0;
    const STATUS_CODE sized = UlvoEepromDriverSize(handle, &size);
    if (sized != ZEL_SUCCESS)
        return sized;
    if (word >= size) {
        ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "Error: Offset is beyond Eeprom/Shadow RAM limit.\n");
        return ZEL_INVALID_PARAMETER;
    }
    return UlvoBaseDriverRetried([&] { return _ZelBaseDriverReadEeprom16(handle, word, value); });
}

STATUS_CODE _ZelUlvoBaseDriverReadEepromBuffer16(ADAPTER_HANDLE handle, u32 first, u32 count, u16 *buffer)
{
    if (!buffer || !count) {
        ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "Error: Invalid parameter.\n");
        return ZEL_INVALID_PARAMETER;
    }
    u32 size = 0;
    const STATUS_CODE sized = UlvoEepromDriverSize(handle, &size);
    if (sized != ZEL_SUCCESS)
        return sized;
    if ((u64)first + count - 1 >= size) {
        ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "Error: Offset is beyond Eeprom limit.\n");
        return ZEL_INVALID_PARAMETER;
    }
    return _ZelUlvoBaseDriverReadFlashModule(handle, 0, first * 2, reinterpret_cast<u8 *>(buffer), count * 2);
}

STATUS_CODE _ZelUlvoBaseDriverReadFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer,
                                              u32 length)
{
    u32 pointer = 0, size = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    if (module != 0) {
        status = ZelGetFlashModulePointerOffset(handle, module, &pointer);
        if (status != ZEL_SUCCESS)
            return status;
    }
    if (module == 0) {
        // The shadow RAM's module is the shadow RAM itself.
        status = UlvoEepromDriverSize(handle, &size);
        size *= 2;
    } else {
        status = ZelGetFlashModuleSize(handle, module, &size);
    }
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "Error: Can not retrieve module size.\n");
        return status;
    }
    if (!buffer || offset >= size)
        return ZEL_INVALID_PARAMETER;
    if (size - offset < length) {
        ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "Error: Requested Offset+BufferSize overlaps module size.\n");
        return ZEL_INVALID_PARAMETER;
    }
    u8 *bytes = static_cast<u8 *>(buffer);
    memset(bytes, 0xFF, length);
    u32 page = 0;
    for (u32 done = 0; done < length; page++) {
        const u32 at = offset + done;
        const u32 room = kPage - at % kPage;
        const u32 piece = length - done < room ? length - done : room;
        status = UlvoBaseDriverRetried([&] { return _ZelBaseDriverReadFlashEx(handle, kKindSingle, (u8)pointer, at, bytes + done, piece); });
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "Error: Can not read Flash Module %d, page %d (offset: %d).\n", module, page,
                                at);
            return status;
        }
        done += piece;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoBaseDriverWriteEeprom16(ADAPTER_HANDLE handle, u32 word, u16 value)
{
    u32 size = 0;
    const STATUS_CODE sized = UlvoEepromDriverSize(handle, &size);
    if (sized != ZEL_SUCCESS)
        return sized;
    if (word >= size)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = UlvoBaseDriverRetried([&] { return _ZelBaseDriverWriteEeprom16(handle, kKindSingle, word, &value); });
    _ZelUlvoBaseDriverWaitForDriverReadiness(handle, 180000, 100000);
    return status;
}

STATUS_CODE _ZelUlvoBaseDriverWriteShadowRamBuffer16(ADAPTER_HANDLE handle, u32 first, u32 count, const u16 *values)
{
    if (!values)
        return ZEL_INVALID_PARAMETER;
    u32 size = 0;
    STATUS_CODE status = UlvoEepromDriverSize(handle, &size);
    if (status != ZEL_SUCCESS)
        return status;
    if (size < count) {
        ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "Error: Buffer to write is bigger than Shadow RAM size.\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (first >= size || (u64)first + count > size) {
        ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "Error: Offset is beyond Eeprom limit.\n");
        return kUlvoEepromDriverBeyondLimit;
    }
    const u32 total = count * 2;
    u8 *data = static_cast<u8 *>(ZelAllocateMemory(total));
    if (!data)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    memcpy(data, values, total);
    const u32 base = first * 2;
    u32 interval = kPageInterval;
    bool word_by_word = false;
    u32 done = 0;
    while (done < total) {
        u32 length, kind;
        if (word_by_word) {
            length = 2;
            kind = done + 2 >= total ? kKindLast : kKindContinue;
        } else if (total <= kPage) {
            length = total;
            kind = kKindSingle;
        } else {
            length = total - done < kPage ? total - done : kPage;
            kind = done + length >= total ? kKindLast : kKindContinue;
        }
        status = UlvoBaseDriverRetried([&] {
            return _ZelBaseDriverWriteFlash(handle, kind, 0, 0, base + done, data + done, length);
        });
        if (status == ZEL_FLASH_REGION_PROTECTED) {
            if (length == 2) {
                status = ZEL_SUCCESS; // a read-only word stays as it is
            } else {
                // Back to the start of the page, one word at a time.
                ZelMaskedDebugPrint(kUlvoEepromDriverErrors,
                                    "Read Only word detected on page at address %d, switch to writing word by word.\n",
                                    base + done);
                word_by_word = true;
                interval = kWordInterval;
                continue;
            }
        }
        if (status != ZEL_SUCCESS)
            break;
        done += length;
        status = _ZelUlvoBaseDriverWaitForDriverReadiness(handle, 4000, interval);
        if (status != ZEL_SUCCESS)
            break;
        if (word_by_word && (base + done) % kPage == 0) {
            word_by_word = false;
            interval = kPageInterval;
        }
    }
    // A failed request or a driver that does not come back ends the write
    // with the transaction it opened stopped, not left open for the
    // process's next request to run into.
    if (status != ZEL_SUCCESS)
        _ZelUlvoBaseDriverStopTransaction(handle, 0);
    ZelFreeMemory(data);
    return status;
}

STATUS_CODE _ZelUlvoBaseDriverVerifyShadowRamSwChecksum(ADAPTER_HANDLE handle)
{
    u32 size = 0;
    STATUS_CODE status = UlvoEepromDriverSize(handle, &size);
    if (status != ZEL_SUCCESS)
        return status;
    u16 *words = static_cast<u16 *>(ZelAllocateMemory(size * (u32)sizeof(u16)));
    if (!words) {
        ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "Can't allocate memory for Shadoe RAM module\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    u16 stored = 0;
    if (size) {
        status = ZelReadEeprom16(handle, ULVO_SR_SW_CHECKSUM_WORD, &stored);
        if (status == ZEL_SUCCESS)
            status = ZelReadEepromBuffer16(handle, 0, size, words);
    }
    const bool valid = ChecksumOf(words, size) == stored;
    ZelFreeMemory(words);
    if (status != ZEL_SUCCESS)
        return status;
    return valid ? ZEL_SUCCESS : 0xC86A202Au;
}

STATUS_CODE _ZelUlvoBaseDriverUpdateSRChecksum(ADAPTER_HANDLE handle)
{
    u16 value = ULVO_SR_SW_CHECKSUM_BASE;
    STATUS_CODE status = UlvoBaseDriverRetried(
        [&] { return _ZelBaseDriverWriteEeprom16(handle, kKindContinue, ULVO_SR_SW_CHECKSUM_WORD, &value); });
    // Until the checksum request ends it, a failure stops the transaction
    // the checksum word started or went on with (an image write's).
    if (status != ZEL_SUCCESS) {
        _ZelUlvoBaseDriverStopTransaction(handle, 0);
        ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "Error: Timeout while sending IOCLT.\n");
        return status;
    }
    status = _ZelUlvoBaseDriverWaitForDriverReadiness(handle, 180000, 100000);
    if (status != ZEL_SUCCESS) {
        _ZelUlvoBaseDriverStopTransaction(handle, 0);
        ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "Error: Waiting for completion timeout.\n");
        return status;
    }
    status = UlvoBaseDriverRetried([&] { return _ZelBaseDriverWriteFlash(handle, kKindChecksum, 0, 0, 0, &value, 1); });
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "Error: Can't update EEPROM checksum.\n");
        return status;
    }
    status = _ZelUlvoBaseDriverWaitForDriverReadiness(handle, 180000, 100000);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "Error: Waiting for checksum update completion timeout.\n");
    return status;
}

STATUS_CODE _ZelUlvoBaseDriverUpdateEepromChecksum(ADAPTER_HANDLE handle)
{
    STATUS_CODE status = _ZelUlvoBaseDriverUpdateSRChecksum(handle);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "Error: EEPROM checksum update.\n");
        return status;
    }
    if (_ZelUlvoBaseDriverVerifyShadowRamSwChecksum(handle) == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "EEPROM checksum updated.\n");
        return ZEL_SUCCESS;
    }
    status = _ZelUlvoBaseDriverUpdateSRChecksum(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "Error: EEPROM checksum update again.\n");
    return status;
}

// Only a transaction the process has open is stopped: with none open (a
// refused first request did not start one, a last request ended it) the
// stop's request would go out as a single write of a zero byte at the
// module's start.
STATUS_CODE _ZelUlvoBaseDriverStopTransaction(ADAPTER_HANDLE handle, u32 module)
{
    if (!_ZelBaseDriverWriteTransactionOpen())
        return ZEL_SUCCESS;
    u32 pointer = 0;
    if (module != 0) {
        const STATUS_CODE found = ZelGetFlashModulePointerOffset(handle, module, &pointer);
        if (found != ZEL_SUCCESS)
            return found;
    }
    u8 zero = 0;
    return UlvoBaseDriverRetried([&] { return _ZelBaseDriverWriteFlash(handle, kKindLast, 0, (u8)pointer, 0, &zero, 1); });
}

STATUS_CODE _ZelUlvoBaseDriverGetDriverFeatures(ADAPTER_HANDLE handle, void *buffer, u32 *length)
{
    if (!buffer || !length || *length < kFeaturesLength)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = UlvoBaseDriverRetried(
        [&] { return _ZelBaseDriverReadFlashEx(handle, kKindCommand, kFeaturesModule, 0, buffer, kFeaturesLength); });
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kUlvoEepromDriverErrors, "Reading driver status failed with error 0x%X.\n", status);
        return 0xC86A8002u;
    }
    *length = kFeaturesLength;
    return ZEL_SUCCESS;
}
