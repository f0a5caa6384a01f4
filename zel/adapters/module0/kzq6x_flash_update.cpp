// Changing the JQ40 and JQ63 flash: one module written (the firmware staged
// in the free area and handed to the device's firmware for authentication
// through the update-control handshake), a module updated from new module
// data, a combined image written around the running firmware (moving the
// free area when the new firmware does not fit below the current one) and
// its shadow-RAM part, the whole-image write and erase of flashes without
// protection, and the MAC address kept across an update.
#include <string.h>

#include <initializer_list>

#include "kzq6x_flash_modules.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

using namespace zel::module0;

namespace {

constexpr u32 kKzq6xFlashUpdateFlash = ZEL_DEBUG_FLASH;
constexpr u32 kFlashFailures = ZEL_DEBUG_FLASH | ZEL_DEBUG_FAILURES;
constexpr u32 kUpdateControl = 0x12108;
constexpr u32 kUpdateStart = 0x80000000u;
constexpr u32 kUpdateRefused = 0x40000000u;
constexpr u32 kUpdateFinished = 0x20000000u;
constexpr u32 kEecDumpDone = 0x04000000u;
constexpr u32 kEecd = 0x10;
constexpr u32 kFirmwareStatus = 0x5B54;
constexpr u32 kFirmwareValid = 0x8000;
constexpr u32 kEraseRetryRegister = 0x12044;
constexpr u32 kEraseRetryBit = 0x80000;
constexpr u32 kDeviceErase = 0x03000000u;
constexpr u32 kAuthenticationPolls = 25;
constexpr u32 kAuthenticationStepMs = 200;
constexpr u32 kSectorShift = 12;
constexpr u32 kMdnsWord = 41;
constexpr u32 kFlagNoErase = 0x1;
constexpr u32 kFlagKeepMac = 0x2;
constexpr u32 kFlagKeepOptionRom = 0x4;

bool IsFirmwareModule(u32 module, bool jq63)
{
    return module == KZQ6X_MODULE_FIRMWARE || (jq63 && module == KZQ6X_MODULE_SECURED);
}

const char *Kzq6xFlashUpdateFamily(bool jq63)
{
    return jq63 ? "_ZelJQ63" : "_ZelJQ40";
}

void Report(ZEL_PROGRESS_CALLBACK progress, u32 percent)
{
    if (progress)
        progress(percent);
}

STATUS_CODE Register(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    *value = 0;
    return ZelReadMacRegister32(handle, offset, value);
}

u16 SectorPointer(u32 offset)
{
    return (u16)((offset >> kSectorShift) | 0x8000);
}

// The firmware staged at the flash offset, handed to the device's firmware,
// and the answer of its authentication.
STATUS_CODE WriteFirmware(ADAPTER_HANDLE handle, u32 offset, u8 *data, u32 length)
{
    ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Upgrading EMP Image - redirecting writes to 1st free area\n");
    u32 control = 0, eec = 0;
    STATUS_CODE status = Register(handle, kUpdateControl, &control);
    if (status != ZEL_SUCCESS)
        return status;
    if (!(control & kUpdateFinished)) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Previous FW update not succeeded.\n");
        return KZQ6X_PREVIOUS_UPDATE_UNFINISHED;
    }
    ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Previous FW update succeeded.\n");
    if ((status = Register(handle, kEecd, &eec)) != ZEL_SUCCESS)
        return status;
    // A shadow-RAM dump still running is no success: nothing was written.
    if (!(eec & kEecDumpDone)) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Previous EEPROM dump not succeeded.\n");
        return KZQ6X_FLASH_BUSY;
    }
    ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Previous EEPROM dump succeeded.\n");

    ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Storing current MAC address.\n");
    u8 mac[6] = {};
    if ((status = ZelReadMacAddressFromEeprom(handle, 0, mac)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Error: Cannot read MAC address!\n");
        return status;
    }
    ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Writing new image to free area\n");
    if ((status = ZelWriteFlashRegion(handle, data, length, offset, nullptr)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Writing flash region failed.\n");
        return status;
    }

    ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Triggering the update\n");
    if ((status = Register(handle, kUpdateControl, &control)) != ZEL_SUCCESS ||
        (status = ZelWriteMacRegister32(handle, kUpdateControl, (control & ~kUpdateFinished) | kUpdateStart)) !=
            ZEL_SUCCESS)
        return status;
    ZelDelayMilliseconds(kAuthenticationStepMs);
    ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Waiting for authentication\n");
    bool finished = false;
    for (u32 poll = 0; poll < kAuthenticationPolls; poll++) {
        if ((status = Register(handle, kUpdateControl, &control)) != ZEL_SUCCESS)
            return status;
        if (control & kUpdateFinished) {
            finished = true;
            break;
        }
        ZelDelayMilliseconds(kAuthenticationStepMs);
    }
    if (!finished) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "FW authentication timeout.\n");
        return KZQ6X_AUTHENTICATION_TIMEOUT;
    }
    ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "FW Image authentication finished.\n");
    if (control & kUpdateRefused) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Bad FW image!\n");
        return KZQ6X_FIRMWARE_IMAGE_REFUSED;
    }
    ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "FW image authenticated.\n");
    ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Reverting MAC Address\n");
    if ((status = ZelWriteMacAddressToEeprom(handle, 0, mac)) != ZEL_SUCCESS)
        return status;
    return ZelUpdateEepromChecksumAndCrc(handle);
}

// A firmware is staged beside the running one, never over it: a free area
// that still names the running firmware (as after a module update the device
// took, which moves only the firmware's pointer) would overwrite it while it
// runs. A running module whose place cannot be read is left to the write.
bool StagedOverRunning(ADAPTER_HANDLE handle, u32 module, u32 target, u32 length)
{
    u32 running = 0, size = 0;
    if (ZelGetFlashModuleOffset(handle, module, &running) != ZEL_SUCCESS ||
        ZelGetFlashModuleSize(handle, module, &size) != ZEL_SUCCESS)
        return false;
    return (u64)target < (u64)running + size && (u64)running < (u64)target + length;
}

STATUS_CODE UpdateModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 length, bool jq63)
{
    STATUS_CODE status = ZEL_SUCCESS;
    u8 *buffer = nullptr;
    u32 buffer_length = 0;
    u32 target = 0;
    if (!data || !ZelIsFlashModuleSupported(handle, module)) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Error: Flash module not supported.\n");
        status = ZEL_INVALID_PARAMETER;
        goto done;
    }
    if (offset == 0) {
        buffer_length = length;
        buffer = static_cast<u8 *>(ZelAllocateMemory(length ? length : 1));
        if (!buffer) {
            status = ZEL_RESOURCE_ALLOCATION_FAILED;
            goto done;
        }
        memcpy(buffer, data, length);
    } else {
        u32 module_size = 0;
        if ((status = ZelGetFlashModuleSize(handle, module, &module_size)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Error reading module size.\n");
            goto done;
        }
        if (offset >= length) {
            ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Error: Requested Offset is bigger than BufferSize.\n");
            status = ZEL_INVALID_PARAMETER; // nothing written is not a success
            goto done;
        }
        const u64 wanted = (u64)offset + length;
        if (wanted > 0xFFFFFFFFu) {
            status = ZEL_INVALID_PARAMETER;
            goto done;
        }
        buffer_length = wanted > module_size ? (u32)wanted : module_size;
        buffer = static_cast<u8 *>(ZelAllocateMemory(buffer_length));
        if (!buffer) {
            status = ZEL_RESOURCE_ALLOCATION_FAILED;
            goto done;
        }
        memset(buffer, 0xFF, buffer_length);
        if ((status = ZelReadFlashModule(handle, module, 0, buffer, module_size)) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Error reading module %d.\n", (int)module);
            goto done;
        }
        memcpy(buffer + offset, data, length);
    }
    status = ZelGetFlashModuleOffset(handle, IsFirmwareModule(module, jq63) ? KZQ6X_MODULE_FREE_AREA : module, &target);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Could not get flash module offset.\n");
        goto done;
    }
    if (IsFirmwareModule(module, jq63) && StagedOverRunning(handle, module, target, buffer_length)) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "ERROR: Trying to write to protected region\n");
        status = KZQ6X_FLASH_REGION_PROTECTED;
        goto done;
    }
    if ((status = _ZelJQ40WriteFlashModule(handle, module, target, buffer, &buffer_length)) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Error writing module %d.\n", (int)module);
done:
    if (buffer)
        ZelFreeMemory(buffer);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Error: %sUpdateFlashModule returned %x\n", Kzq6xFlashUpdateFamily(jq63), status);
    return status;
}

// The family's offset of a module inside an image.
STATUS_CODE ImageOffset(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length, u32 *offset, bool jq63)
{
    return jq63 ? _ZelJQ63GetFlashModuleOffsetFromBuffer(handle, module, image, length, offset)
                : _ZelJQ40GetFlashModuleOffsetFromBuffer(handle, module, image, length, offset);
}

STATUS_CODE ComboModule(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length, u8 **start, u32 *size, bool jq63)
{
    return jq63 ? _ZelJQ63GetModuleFromComboImage(handle, module, image, length, start, size)
                : _ZelJQ40GetModuleFromComboImage(handle, module, image, length, start, size);
}

STATUS_CODE ProblemUpdating(u32 module, STATUS_CODE status)
{
    ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Error: Problem updating module %x\n", module);
    return status;
}

// Where a new firmware (or, on the JQ63, secured module) of `size` bytes
// goes: the lower of the image's two slots when that stays clear of the
// running firmware, below it or above it, else above both; `lower` is that
// slot. Worked out before anything is written.
STATUS_CODE PlanFirmware(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length, const u8 *data, u32 size,
                         u32 *target, u32 *lower, bool jq63)
{
    u32 device_offset = 0, image_firmware = 0, image_free = 0, device_size = 0;
    STATUS_CODE status = ZelGetFlashModuleOffset(handle, module, &device_offset);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Could not get flash module offset.\n");
        return status;
    }
    if ((status = ImageOffset(handle, module, image, length, &image_firmware, jq63)) != ZEL_SUCCESS ||
        (status = ImageOffset(handle, KZQ6X_MODULE_FREE_AREA, image, length, &image_free, jq63)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Could not get flash module offset from buffer.\n");
        return status;
    }
    if ((status = ZelGetFlashModuleSize(handle, module, &device_size)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Could not get flash module size.\n");
        return status;
    }
    *lower = image_firmware < image_free ? image_firmware : image_free;
    const u64 device_end = (u64)device_offset + device_size;
    if ((u64)*lower + size <= device_offset || *lower >= device_end) {
        *target = *lower;
        return ZEL_SUCCESS;
    }
    const u64 above = (u64)*lower + size > device_end ? (u64)*lower + size : device_end;
    u32 flash_size = 0;
    if ((status = ZelGetFlashSize(handle, &flash_size)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Could not get correct flash size\n");
        return status;
    }
    u32 mdns = 0;
    if (size >= (kMdnsWord + 1) * 2)
        mdns = (u32)(data[kMdnsWord * 2] | data[kMdnsWord * 2 + 1] << 8);
    if (mdns == 0 || mdns == 0xFFFF) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "mDNS size is incorrect\n");
        mdns = 0;
    }
    if (above + size + mdns > flash_size) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Flash device too small\n");
        return KZQ6X_FLASH_TOO_SMALL;
    }
    *target = (u32)above;
    return ZEL_SUCCESS;
}

// The new firmware written into the free area at `target`, authenticated,
// and the free area set up after it. `shown` is the module number the
// messages name.
STATUS_CODE WriteProtectedFirmware(ADAPTER_HANDLE handle, u32 module, u8 *data, u32 size, u32 target, u32 lower,
                                   u32 shown, bool jq63)
{
    ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "New FW pointer: %x\n", target);
    u16 previous_free = 0;
    STATUS_CODE status = ZelReadEeprom16(handle, KZQ6X_WORD_FREE_AREA_POINTER, &previous_free);
    if (status != ZEL_SUCCESS ||
        (status = ZelWriteEeprom16(handle, KZQ6X_WORD_FREE_AREA_POINTER, SectorPointer(target))) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "New FPA pointer write failed.\n");
        return status;
    }
    const STATUS_CODE updated = jq63 ? _ZelJQ63UpdateFlashModule(handle, module, 0, data, size)
                                     : _ZelJQ40UpdateFlashModule(handle, module, 0, data, size);
    if (updated != ZEL_SUCCESS) {
        ProblemUpdating(shown, updated);
        // A device that runs the new firmware although a later step failed
        // (the address put back, the checksum) still needs a free area off
        // it; the failure is answered all the same.
        u32 running = 0;
        if (ZelGetFlashModuleOffset(handle, module, &running) != ZEL_SUCCESS || running != target) {
            // Only a refusal tells that the device kept its firmware and is
            // done with the staged one; a device that has not answered may
            // still take what the pointer shows, so it stays.
            if (updated == KZQ6X_FIRMWARE_IMAGE_REFUSED)
                ZelWriteEeprom16(handle, KZQ6X_WORD_FREE_AREA_POINTER, previous_free);
            return updated;
        }
    }
    if (target == lower)
        lower += size;
    ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "New FPA pointer: %x\n", lower);
    if ((status = ZelWriteEeprom16(handle, KZQ6X_WORD_FREE_AREA_POINTER, SectorPointer(lower))) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Writing FPA pointer failed.\n");
        return status;
    }
    if ((status = ZelWriteEeprom16(handle, KZQ6X_WORD_FREE_AREA_SIZE, size >> kSectorShift)) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Writing new FPA size failed.\n");
    return updated != ZEL_SUCCESS ? updated : status;
}

STATUS_CODE WarnEmpty(u32 module)
{
    ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Warning: Empty module pointer %x\n", module);
    return KZQ6X_FLASH_MODULE_EMPTY;
}

STATUS_CODE ProblemGetting(u32 module, STATUS_CODE status)
{
    ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Error: Problem getting module %x from combo image\n", module);
    return status;
}

// The whole image must fit the flash before anything of it is written.
STATUS_CODE CheckImageFits(ADAPTER_HANDLE handle, u8 *image, u32 length)
{
    u32 flash_size = 0;
    const STATUS_CODE status = ZelGetFlashSize(handle, &flash_size);
    if (status != ZEL_SUCCESS)
        return status;
    if (!image || length == 0 || length > flash_size) {
        ZelMaskedDebugPrint(kFlashFailures, "Flash image doesn't fit flash device\n");
        return KZQ6X_FLASH_IMAGE_BAD;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE ShadowRamWords(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags, ZEL_PROGRESS_CALLBACK progress,
                           bool jq63);

} // namespace

STATUS_CODE _ZelJQ40WriteFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 *length)
{
    STATUS_CODE status = ZEL_SUCCESS;
    if (!length || !data || !ZelIsFlashModuleSupported(handle, module)) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Flash module not supported.\n");
        status = ZEL_INVALID_PARAMETER;
    } else if (!IsFirmwareModule(module, true)) {
        status = ZelWriteFlashRegion(handle, data, *length, offset, nullptr);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Writing flash region failed.\n");
    } else {
        status = WriteFirmware(handle, offset, data, *length);
    }
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Error: _ZelJQ40WriteFlashModule returned %x\n", status);
    return status;
}

STATUS_CODE _ZelJQ40UpdateFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 length)
{
    return UpdateModule(handle, module, offset, data, length, false);
}

STATUS_CODE _ZelJQ63UpdateFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *data, u32 length)
{
    return UpdateModule(handle, module, offset, data, length, true);
}

STATUS_CODE _ZelJQ40WriteProtectedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                               ZEL_PROGRESS_CALLBACK progress)
{
    Report(progress, 0);
    // Everything the image must hold is taken out of it before anything is
    // written: the option ROM (unless left alone) and the firmware.
    enum { kDone, kNow, kLater } option_rom = kDone;
    u8 *rom = nullptr, *firmware = nullptr;
    u32 rom_size = 0, firmware_size = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    if (ZelIsFlashModuleSupported(handle, KZQ6X_MODULE_OPTION_ROM) && !(flags & kFlagKeepOptionRom)) {
        status = _ZelJQ40GetModuleFromComboImage(handle, KZQ6X_MODULE_OPTION_ROM, image, length, &rom, &rom_size);
        if (status == KZQ6X_FLASH_MODULE_EMPTY) {
            WarnEmpty(KZQ6X_MODULE_OPTION_ROM);
        } else if (status != ZEL_SUCCESS) {
            return ProblemGetting(KZQ6X_MODULE_OPTION_ROM, status);
        } else {
            u32 device_rom = 0;
            if ((status = ZelGetFlashModuleSize(handle, KZQ6X_MODULE_OPTION_ROM, &device_rom)) != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Error: Could not get module size: %x\n", KZQ6X_MODULE_OPTION_ROM);
                return status;
            }
            option_rom = device_rom >= rom_size ? kNow : kLater;
        }
    }
    status = _ZelJQ40GetModuleFromComboImage(handle, KZQ6X_MODULE_FIRMWARE, image, length, &firmware, &firmware_size);
    const bool firmware_empty = status == KZQ6X_FLASH_MODULE_EMPTY;
    if (status != ZEL_SUCCESS && !firmware_empty)
        return ProblemGetting(KZQ6X_MODULE_FIRMWARE, status);
    u32 target = 0, lower = 0;
    if (!firmware_empty && (status = PlanFirmware(handle, KZQ6X_MODULE_FIRMWARE, image, length, firmware,
                                                  firmware_size, &target, &lower, false)) != ZEL_SUCCESS)
        return status;

    if (option_rom == kNow) {
        if ((status = _ZelJQ40UpdateFlashModule(handle, KZQ6X_MODULE_OPTION_ROM, 0, rom, rom_size)) != ZEL_SUCCESS)
            return ProblemUpdating(KZQ6X_MODULE_OPTION_ROM, status);
        option_rom = kDone;
    }
    Report(progress, 30);
    if (firmware_empty) {
        WarnEmpty(KZQ6X_MODULE_FIRMWARE);
        return ZEL_SUCCESS;
    }
    status = WriteProtectedFirmware(handle, KZQ6X_MODULE_FIRMWARE, firmware, firmware_size, target, lower,
                                    KZQ6X_MODULE_FIRMWARE, false);
    if (status != ZEL_SUCCESS)
        return status;
    if (option_rom == kLater) {
        Report(progress, 40);
        if ((status = _ZelJQ40UpdateFlashModule(handle, KZQ6X_MODULE_OPTION_ROM, 0, rom, rom_size)) != ZEL_SUCCESS)
            return ProblemUpdating(KZQ6X_MODULE_OPTION_ROM, status);
    }
    Report(progress, 70);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelJQ63WriteProtectedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32,
                                               ZEL_PROGRESS_CALLBACK progress)
{
    Report(progress, 0);
    u32 image_size = 0, device_size = 0;
    STATUS_CODE status =
        _ZelJQ63GetFlashModuleSizeFromBuffer(handle, KZQ6X_MODULE_SECURED, image, length < 2048 ? length : 2048,
                                             &image_size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Could not get secured module size from buffer.\n");
        return status;
    }
    if ((status = ZelGetFlashModuleSize(handle, KZQ6X_MODULE_SECURED, &device_size)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Error: Could not get module size: %x\n", KZQ6X_MODULE_SECURED);
        return status;
    }
    if (image_size != device_size) {
        ZelMaskedDebugPrint(
            kKzq6xFlashUpdateFlash, "Error: Secured module size from buffer does not match Current secured module size\n");
        return KZQ6X_SECURED_SIZE_MISMATCH;
    }
    Report(progress, 30);
    u8 *secured = nullptr;
    u32 secured_size = 0;
    status = _ZelJQ63GetModuleFromComboImage(handle, KZQ6X_MODULE_SECURED, image, length, &secured, &secured_size);
    if (status == KZQ6X_FLASH_MODULE_EMPTY) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Warning: Empty module pointer %x\n", 0);
        return KZQ6X_MODULE_UPDATE_FAILED;
    }
    if (status != ZEL_SUCCESS)
        return ProblemGetting(KZQ6X_MODULE_FIRMWARE, status);
    u32 target = 0, lower = 0;
    status = PlanFirmware(handle, KZQ6X_MODULE_SECURED, image, length, secured, secured_size, &target, &lower, true);
    if (status == ZEL_SUCCESS)
        status = WriteProtectedFirmware(handle, KZQ6X_MODULE_SECURED, secured, secured_size, target, lower, 0, true);
    if (status == ZEL_SUCCESS)
        Report(progress, 70);
    return status;
}

namespace {

STATUS_CODE ShadowRamWords(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags, ZEL_PROGRESS_CALLBACK progress,
                           bool jq63)
{
    u8 *bank = nullptr;
    u32 bank_size = 0;
    STATUS_CODE status = ComboModule(handle, KZQ6X_MODULE_SHADOW_RAM, image, length, &bank, &bank_size, jq63);
    if (status == KZQ6X_FLASH_MODULE_EMPTY)
        return WarnEmpty(KZQ6X_MODULE_SHADOW_RAM);
    if (status != ZEL_SUCCESS)
        return ProblemUpdating(KZQ6X_MODULE_SHADOW_RAM, status);
    const u32 count = bank_size / 2;
    u16 *words = static_cast<u16 *>(ZelAllocateMemory(count ? count * 2 : 2));
    if (!words)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    for (u32 i = 0; i < count; i++)
        words[i] = (u16)(bank[2 * i] | bank[2 * i + 1] << 8);
    // The device's pointers stay: the firmware pointer the device set when it
    // took the new firmware, and the free area the protected write set up.
    for (u32 word : {KZQ6X_WORD_FIRMWARE_POINTER, KZQ6X_WORD_FREE_AREA_POINTER, KZQ6X_WORD_FREE_AREA_SIZE}) {
        if (word < count && (status = ZelReadEeprom16(handle, word, &words[word])) != ZEL_SUCCESS)
            break;
    }
    if (status == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH | ZEL_DEBUG_EEPROM, "Writing EEPROM portion of shared flash image.\n");
        status = ZelWriteEepromImage(handle, words, count, (u8)((flags & kFlagKeepMac) ? 1 : 0), nullptr);
        if (status != ZEL_SUCCESS)
            ProblemUpdating(KZQ6X_MODULE_SHADOW_RAM, status);
        else
            Report(progress, 100);
    }
    ZelFreeMemory(words);
    return status;
}

STATUS_CODE WriteShared(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags, ZEL_PROGRESS_CALLBACK progress,
                        bool jq63)
{
    // An image that does not fit the flash, or has no shadow-RAM bank, is
    // refused before the firmware is touched.
    STATUS_CODE status = CheckImageFits(handle, image, length);
    u8 *bank = nullptr;
    u32 bank_size = 0;
    if (status == ZEL_SUCCESS) {
        status = ComboModule(handle, KZQ6X_MODULE_SHADOW_RAM, image, length, &bank, &bank_size, jq63);
        if (status != ZEL_SUCCESS)
            ProblemGetting(KZQ6X_MODULE_SHADOW_RAM, status);
    }
    if (status == ZEL_SUCCESS)
        status = jq63 ? _ZelJQ63WriteProtectedFlashImageEx(handle, image, length, flags, progress)
                      : _ZelJQ40WriteProtectedFlashImageEx(handle, image, length, flags, progress);
    if (status == ZEL_SUCCESS)
        status = ShadowRamWords(handle, image, length, flags, progress, jq63);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Error: %sWriteSharedFlashImageEx returned %x\n", Kzq6xFlashUpdateFamily(jq63), status);
    return status;
}

} // namespace

STATUS_CODE _ZelJQ40WriteSharedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                            ZEL_PROGRESS_CALLBACK progress)
{
    return WriteShared(handle, image, length, flags, progress, false);
}

STATUS_CODE _ZelJQ63WriteSharedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                            ZEL_PROGRESS_CALLBACK progress)
{
    return WriteShared(handle, image, length, flags, progress, true);
}

STATUS_CODE _ZelJQ40WriteFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                      ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Entering _ZelJQ40WriteFlashImage\n");
    u32 flash_size = 0;
    STATUS_CODE status = ZelGetFlashSize(handle, &flash_size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kFlashFailures, "Flash size cannot be defined\n");
        return status;
    }
    if (!image || length == 0 || length > flash_size) {
        ZelMaskedDebugPrint(kFlashFailures, "Flash image doesn't fit flash device\n");
        return KZQ6X_FLASH_IMAGE_BAD;
    }
    if (!(flags & kFlagKeepMac)) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "MAC address preservation not supported.\n");
        return ZEL_NOT_IMPLEMENTED;
    }
    if (!(flags & kFlagNoErase) && (status = ZelEraseFlashImage(handle)) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kFlashFailures, "Flash region cannot be erased\n");
        return status;
    }
    status = _ZelFlswWriteFlashData(handle, 0, length, reinterpret_cast<const u32 *>(image), progress);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kFlashFailures, "Flash region cannot be written\n");
    return status;
}

STATUS_CODE _ZelJQ40WriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 length, ZEL_PROGRESS_CALLBACK progress)
{
    return _ZelJQ40WriteFlashImageEx(handle, image, length, kFlagKeepMac, progress);
}

namespace {

// The device-erase command and the wait for it; false when the engine took
// no command or never finished.
STATUS_CODE DeviceErase(ADAPTER_HANDLE handle, const char *timeout_text)
{
    STATUS_CODE status = _ZelWriteFlswFlashCommand(handle, kDeviceErase, 0);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Command not valid!\n");
        return status;
    }
    status = _ZelGetFlswFlashOperationDone(handle, nullptr);
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Flash erased successfully.\n");
    else
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "%s", timeout_text);
    return status;
}

} // namespace

STATUS_CODE _ZelJQ40EraseFlashImage(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_FLASH | ZEL_DEBUG_SDK_TRACE, "Entering _ZelJQ40EraseFlashmage\n");
    u32 firmware = 0;
    STATUS_CODE status = Register(handle, kFirmwareStatus, &firmware);
    bool retry = false;
    if (status == ZEL_SUCCESS && (firmware & kFirmwareValid)) {
        if (_ZelGetFlswFlashOperationDone(handle, nullptr) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Flash not ready!\n");
        } else {
            status = _ZelWriteFlswFlashCommand(handle, kDeviceErase, 0);
            if (status != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Command not valid!\n");
            } else if (_ZelGetFlswFlashOperationDone(handle, nullptr) == ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Flash erased successfully.\n");
                return ZEL_SUCCESS;
            } else {
                ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Flash erase timed out Retrying.\n");
                retry = true;
            }
        }
    } else {
        ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Firmware is corrupted!.\n");
        retry = true;
    }
    if (retry) {
        u32 value = 0;
        if (Register(handle, kEraseRetryRegister, &value) == ZEL_SUCCESS &&
            ZelWriteMacRegister32(handle, kEraseRetryRegister, value & ~kEraseRetryBit) == ZEL_SUCCESS &&
            DeviceErase(handle, "Flash erase timed out.\n") == ZEL_SUCCESS)
            return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kKzq6xFlashUpdateFlash, "Erase operation failed using FLSW! Trying to erase using Bit-banging\n");
    return _ZelSerialEraseFlashImage(handle);
}

STATUS_CODE _ZelJQ40ProtectMacAddress(ADAPTER_HANDLE handle, u8 *address, u32 copy)
{
    u8 mac[6] = {};
    const STATUS_CODE status = ZelReadMacAddressFromEeprom(handle, 0, mac);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kFlashFailures, "MAC Address cannot be saved\n");
        return status;
    }
    static const u8 kZero[6] = {0, 0, 0, 0, 0, 0};
    static const u8 kOnes[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    if (copy && address && memcmp(mac, kZero, 6) != 0 && memcmp(mac, kOnes, 6) != 0)
        memcpy(address, mac, 6);
    return ZEL_SUCCESS;
}
