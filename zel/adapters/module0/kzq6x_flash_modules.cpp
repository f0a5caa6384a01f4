// The NVM modules of the JQ40 and JQ63 flash: which modules a part has,
// their sizes and offsets on the device (from the shadow-RAM pointer words)
// and inside an image buffer (from the image's own words), a module taken out
// of a combined image, module reads through the flash calls, the guard that
// keeps region writes off the banks and the running firmware, the flash
// programming ownership, and the two sub-fillers that put the families'
// flash operations into an adapter's table.
#include <string.h>

#include <initializer_list>

#include "kzq6x_flash_modules.h"
#include "shared/tavo_regs.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"
#include "zel_os.h"

using namespace zel::module0;

namespace {

constexpr u32 kFlash = ZEL_DEBUG_FLASH;
constexpr u32 kKzq6xFlashModulesSector = 4096;
constexpr u32 kBankSize = 4096;
constexpr u32 kBanksEnd = 0x2000;        // the two shadow-RAM banks
constexpr u32 kOneMebibyte = 0x100000;   // option ROM only above this
constexpr u32 kJq63LargeModule = 0xFB000; // with an option ROM
constexpr u32 kJq63SmallModule = 0x7B000; // without
constexpr u32 kJq63OptionRomSize = 0x80000;
constexpr u32 kJq63FirmwareBackLarge = 0xA0000;
constexpr u32 kJq63FirmwareBackSmall = 0x20000;
constexpr u32 kEecActiveBank1 = 0x02000000u;
constexpr u32 kBankSignatureByte = 37;          // high byte of word 0x12
constexpr u16 kNoOptionRomFirmwarePointer = 0x8002; // firmware right after the banks
constexpr u32 kOwnershipAttempts = 10;
constexpr u32 kOwnershipWaitMs = 800;

const char *Family(bool jq63)
{
    return jq63 ? "_ZelJQ63" : "_ZelJQ40";
}

u32 CodeOfHandle(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? CodeOf(adapter) : 0;
}

// A shadow-RAM word of the device.
bool DeviceWord(ADAPTER_HANDLE handle, u32 word, u16 *value)
{
    *value = 0;
    return ZelReadEeprom16(handle, word, value) == ZEL_SUCCESS;
}

// Word n of an image: bytes 2n and 2n+1, low byte first; false when the
// image is too short to hold it.
bool ImageWord(const u8 *image, u32 length, u32 word, u16 *value)
{
    if (!image || (u64)word * 2 + 2 > length)
        return false;
    *value = (u16)(image[word * 2] | image[word * 2 + 1] << 8);
    return true;
}

bool SignatureValid(u8 byte)
{
    return (byte & 0xC0) == 0x40;
}

// The flash size, 0 when it cannot be read.
u32 FlashSizeOrZero(ADAPTER_HANDLE handle)
{
    u32 size = 0;
    if (ZelGetFlashSize(handle, &size) != ZEL_SUCCESS)
        return 0;
    return size;
}

STATUS_CODE Corrupted(const char *text)
{
    ZelMaskedDebugPrint(kFlash, "%s", text);
    return KZQ6X_SHADOW_POINTERS_CORRUPTED;
}

// A pointer word read from the device that must read and hold a pointer.
STATUS_CODE NonEmptyDeviceWord(ADAPTER_HANDLE handle, u32 word, u16 *value, const char *failure)
{
    if (!DeviceWord(handle, word, value) || _ZelKzq6xIsFlashPointerEmpty(*value))
        return Corrupted(failure);
    return ZEL_SUCCESS;
}

// Option-ROM presence on the JQ63: word 0x4A of the device.
STATUS_CODE Jq63OptionRomPresent(ADAPTER_HANDLE handle, bool *present)
{
    u16 word = 0;
    if (!DeviceWord(handle, KZQ6X_WORD_OPTION_ROM_POINTER, &word))
        return Corrupted("Could not read correct OROM pointer!\n");
    *present = !_ZelKzq6xIsFlashPointerEmpty(word);
    return ZEL_SUCCESS;
}

// The JQ40 option ROM lies between the banks and the lower of the firmware
// and the free area.
STATUS_CODE Jq40OptionRomSize(u16 firmware, u16 free_area, u32 *size)
{
    const u32 a = _ZelKzq6xDecodeFlashPointer(firmware);
    const u32 b = _ZelKzq6xDecodeFlashPointer(free_area);
    const u32 lower = a < b ? a : b;
    if (lower < kBanksEnd) // a pointer into the banks is no layout at all
        return Corrupted("Could not read correct FW pointer!\n");
    *size = lower - kBanksEnd;
    return ZEL_SUCCESS;
}

STATUS_CODE ModuleSize(ADAPTER_HANDLE handle, u32 module, u32 *size, bool jq63)
{
    if (!size)
        return ZEL_INVALID_PARAMETER;
    u16 firmware = 0, free_area = 0, area_size = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    bool option_rom = false;
    if (module == KZQ6X_MODULE_SHADOW_RAM) {
        *size = kBankSize;
        return ZEL_SUCCESS;
    }
    if (!jq63) {
        switch (module) {
        case KZQ6X_MODULE_OPTION_ROM:
            if ((status = NonEmptyDeviceWord(handle, KZQ6X_WORD_FIRMWARE_POINTER, &firmware,
                                             "Could not read correct FW pointer!\n")) != ZEL_SUCCESS ||
                (status = NonEmptyDeviceWord(handle, KZQ6X_WORD_FREE_AREA_POINTER, &free_area,
                                             "Could not read correct Free Area pointer!\n")) != ZEL_SUCCESS)
                return status;
            return Jq40OptionRomSize(firmware, free_area, size);
        case KZQ6X_MODULE_FIRMWARE:
        case KZQ6X_MODULE_FREE_AREA:
            if ((status = NonEmptyDeviceWord(handle, KZQ6X_WORD_FREE_AREA_SIZE, &area_size,
                                             "Shadow RAM FPA size corrupted!\n")) != ZEL_SUCCESS)
                return status;
            *size = (u32)area_size * kKzq6xFlashModulesSector;
            return ZEL_SUCCESS;
        default:
            return ZEL_INVALID_PARAMETER;
        }
    }
    switch (module) {
    case KZQ6X_MODULE_OPTION_ROM:
        if ((status = Jq63OptionRomPresent(handle, &option_rom)) != ZEL_SUCCESS)
            return status;
        *size = option_rom ? kJq63OptionRomSize : 0;
        return ZEL_SUCCESS;
    case KZQ6X_MODULE_FIRMWARE:
        if ((status = NonEmptyDeviceWord(handle, KZQ6X_WORD_FIRMWARE_POINTER, &firmware,
                                         "Could not read correct FW pointer!\n")) != ZEL_SUCCESS ||
            (status = NonEmptyDeviceWord(handle, KZQ6X_WORD_FREE_AREA_POINTER, &free_area,
                                         "Could not read correct Free Area pointer!\n")) != ZEL_SUCCESS)
            return status;
        break;
    case KZQ6X_MODULE_FREE_AREA:
    case KZQ6X_MODULE_SECURED:
        if ((status = NonEmptyDeviceWord(handle, KZQ6X_WORD_FREE_AREA_SIZE, &area_size,
                                         "Shadow RAM FPA size corrupted!\n")) != ZEL_SUCCESS)
            return status;
        break;
    default:
        return ZEL_INVALID_PARAMETER;
    }
    if ((status = Jq63OptionRomPresent(handle, &option_rom)) != ZEL_SUCCESS)
        return status;
    *size = option_rom ? kJq63LargeModule : kJq63SmallModule;
    return ZEL_SUCCESS;
}

// An image word that must be there and hold something.
STATUS_CODE NonEmptyImageWord(const u8 *image, u32 length, u32 word, u16 *value, const char *failure)
{
    if (!ImageWord(image, length, word, value))
        return KZQ6X_FLASH_IMAGE_BAD;
    if (_ZelKzq6xIsFlashPointerEmpty(*value))
        return Corrupted(failure);
    return ZEL_SUCCESS;
}

STATUS_CODE Jq63ImageModuleSize(const u8 *image, u32 length, u32 *size)
{
    u16 option_rom = 0;
    if (!ImageWord(image, length, KZQ6X_WORD_OPTION_ROM_POINTER, &option_rom))
        return KZQ6X_FLASH_IMAGE_BAD;
    *size = _ZelKzq6xIsFlashPointerEmpty(option_rom) ? kJq63SmallModule : kJq63LargeModule;
    return ZEL_SUCCESS;
}

STATUS_CODE ModuleSizeFromBuffer(u32 module, const u8 *image, u32 length, u32 *size, bool jq63)
{
    if (!size || !image)
        return ZEL_INVALID_PARAMETER;
    u16 firmware = 0, free_area = 0, area_size = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    if (module == KZQ6X_MODULE_SHADOW_RAM) {
        *size = kBankSize;
        return ZEL_SUCCESS;
    }
    if (!jq63) {
        switch (module) {
        case KZQ6X_MODULE_OPTION_ROM:
            if ((status = NonEmptyImageWord(image, length, KZQ6X_WORD_FIRMWARE_POINTER, &firmware,
                                            "Could not read correct FW pointer!\n")) != ZEL_SUCCESS ||
                (status = NonEmptyImageWord(image, length, KZQ6X_WORD_FREE_AREA_POINTER, &free_area,
                                            "Could not read correct Free Area pointer!\n")) != ZEL_SUCCESS)
                return status;
            return Jq40OptionRomSize(firmware, free_area, size);
        case KZQ6X_MODULE_FIRMWARE:
        case KZQ6X_MODULE_FREE_AREA:
            if ((status = NonEmptyImageWord(image, length, KZQ6X_WORD_FREE_AREA_SIZE, &area_size,
                                            "Shadow RAM FPA size offset corrupted!\n")) != ZEL_SUCCESS)
                return status;
            *size = (u32)area_size * kKzq6xFlashModulesSector;
            return ZEL_SUCCESS;
        default:
            return ZEL_INVALID_PARAMETER;
        }
    }
    switch (module) {
    case KZQ6X_MODULE_OPTION_ROM: {
        u16 option_rom = 0;
        if (!ImageWord(image, length, KZQ6X_WORD_OPTION_ROM_POINTER, &option_rom))
            return KZQ6X_FLASH_IMAGE_BAD;
        *size = _ZelKzq6xIsFlashPointerEmpty(option_rom) ? 0 : kJq63OptionRomSize;
        return ZEL_SUCCESS;
    }
    case KZQ6X_MODULE_FIRMWARE:
        if ((status = NonEmptyImageWord(image, length, KZQ6X_WORD_FIRMWARE_POINTER, &firmware,
                                        "Could not read correct FW pointer!\n")) != ZEL_SUCCESS)
            return status;
        return Jq63ImageModuleSize(image, length, size);
    case KZQ6X_MODULE_FREE_AREA:
        if ((status = NonEmptyImageWord(image, length, KZQ6X_WORD_FREE_AREA_SIZE, &area_size,
                                        "Shadow RAM FPA size offset corrupted!\n")) != ZEL_SUCCESS)
            return status;
        return Jq63ImageModuleSize(image, length, size);
    case KZQ6X_MODULE_SECURED:
        return Jq63ImageModuleSize(image, length, size);
    default:
        return ZEL_INVALID_PARAMETER;
    }
}

// The option ROM's place on a JQ40: right after the banks of a flash larger
// than 1 MiB.
STATUS_CODE OptionRomOffset(ADAPTER_HANDLE handle, u32 *offset)
{
    u32 flash_size = 0;
    const STATUS_CODE status = ZelGetFlashSize(handle, &flash_size);
    if (status != ZEL_SUCCESS)
        return status;
    if (flash_size <= kOneMebibyte)
        return KZQ6X_FLASH_MODULE_EMPTY;
    *offset = kBanksEnd;
    return ZEL_SUCCESS;
}

// The JQ63 firmware pointer points past the firmware by a distance that
// depends on the option ROM.
STATUS_CODE Jq63FirmwareBack(u32 pointer, bool option_rom, u32 *offset)
{
    const u32 back = option_rom ? kJq63FirmwareBackLarge : kJq63FirmwareBackSmall;
    if (pointer < back)
        return Corrupted("Shadow RAM FPA pointer corrupted!\n");
    *offset = pointer - back;
    return ZEL_SUCCESS;
}

// The pointer-word index of a module, with the JQ63's fall-back for the
// secured module when word 0x4A of the given source is empty.
STATUS_CODE PointerIndex(u32 module, bool jq63, u32 *index)
{
    switch (module) {
    case KZQ6X_MODULE_FIRMWARE:
        *index = KZQ6X_WORD_FIRMWARE_POINTER;
        return ZEL_SUCCESS;
    case KZQ6X_MODULE_FREE_AREA:
        *index = KZQ6X_WORD_FREE_AREA_POINTER;
        return ZEL_SUCCESS;
    case KZQ6X_MODULE_SECURED:
        if (!jq63)
            return ZEL_INVALID_PARAMETER;
        *index = KZQ6X_WORD_OPTION_ROM_POINTER;
        return ZEL_SUCCESS;
    default:
        return ZEL_INVALID_PARAMETER;
    }
}

STATUS_CODE ModuleOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset, bool jq63)
{
    if (!offset)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = ZEL_SUCCESS;
    if (module == KZQ6X_MODULE_SHADOW_RAM) {
        // The active bank is the control register's bank bit; a control
        // register that cannot be read names no bank.
        u32 control = 0;
        if ((status = ZelReadMacRegister32(handle, TAVO_EECD, &control)) != ZEL_SUCCESS)
            return status;
        *offset = (control & kEecActiveBank1) ? kBankSize : 0;
        return ZEL_SUCCESS;
    }
    if (module == KZQ6X_MODULE_OPTION_ROM && !jq63)
        return OptionRomOffset(handle, offset);
    if (module == KZQ6X_MODULE_FIRMWARE && jq63) {
        u32 ignored = 0;
        if ((status = OptionRomOffset(handle, &ignored)) != ZEL_SUCCESS)
            return status;
        u16 word = 0;
        if (ZelReadEeprom16(handle, KZQ6X_WORD_FIRMWARE_POINTER, &word) != ZEL_SUCCESS || word == 0xFFFF)
            return Corrupted("Shadow RAM FPA pointer corrupted!\n");
        bool option_rom = false;
        if ((status = Jq63OptionRomPresent(handle, &option_rom)) != ZEL_SUCCESS)
            return status;
        return Jq63FirmwareBack(_ZelKzq6xDecodeFlashPointer(word), option_rom, offset);
    }
    u32 index = 0;
    if (jq63) {
        u16 narrow = 0;
        if ((status = _ZelJQ63GetFlashModulePointer(handle, module, &narrow)) != ZEL_SUCCESS)
            return status;
        index = narrow;
    } else if ((status = PointerIndex(module, false, &index)) != ZEL_SUCCESS) {
        return status;
    }
    u16 word = 0;
    status = ZelReadEeprom16(handle, index, &word);
    if (status == ZEL_SUCCESS && word == 0xFFFF)
        return Corrupted("Shadow RAM FPA pointer corrupted!\n");
    if (status == ZEL_SUCCESS)
        *offset = _ZelKzq6xDecodeFlashPointer(word);
    return status;
}

STATUS_CODE EmptyPointer(u32 module)
{
    ZelMaskedDebugPrint(kFlash, "Pointer for module %d is empty\n", (int)module);
    return KZQ6X_FLASH_MODULE_EMPTY;
}

STATUS_CODE ModuleOffsetFromBuffer(ADAPTER_HANDLE handle, u32 module, const u8 *image, u32 length, u32 *offset,
                                   bool jq63)
{
    if (!offset || !image)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = ZEL_SUCCESS;
    if (module == KZQ6X_MODULE_SHADOW_RAM) {
        if (length > kBankSignatureByte && SignatureValid(image[kBankSignatureByte])) {
            *offset = 0;
            return ZEL_SUCCESS;
        }
        if (length > kBankSize + kBankSignatureByte && SignatureValid(image[kBankSize + kBankSignatureByte])) {
            *offset = kBankSize;
            return ZEL_SUCCESS;
        }
        ZelMaskedDebugPrint(kFlash, "No valid Shadow RAM bank found in image!\n");
        return KZQ6X_FLASH_IMAGE_BAD;
    }
    if (module == KZQ6X_MODULE_OPTION_ROM && !jq63)
        return OptionRomOffset(handle, offset);
    u16 word = 0;
    if (module == KZQ6X_MODULE_FIRMWARE && jq63) {
        u32 ignored = 0;
        if ((status = OptionRomOffset(handle, &ignored)) != ZEL_SUCCESS)
            return status;
        u16 option_rom = 0;
        if (!ImageWord(image, length, KZQ6X_WORD_FIRMWARE_POINTER, &word) ||
            !ImageWord(image, length, KZQ6X_WORD_OPTION_ROM_POINTER, &option_rom))
            return KZQ6X_FLASH_IMAGE_BAD;
        if (_ZelKzq6xIsFlashPointerEmpty(word))
            return EmptyPointer(module);
        return Jq63FirmwareBack(_ZelKzq6xDecodeFlashPointer(word), !_ZelKzq6xIsFlashPointerEmpty(option_rom), offset);
    }
    u32 index = 0;
    if ((status = PointerIndex(module, jq63, &index)) != ZEL_SUCCESS)
        return status;
    if (!ImageWord(image, length, index, &word))
        return KZQ6X_FLASH_IMAGE_BAD;
    // The secured module's own pointer word when the image has no option ROM pointer.
    if (jq63 && index == KZQ6X_WORD_OPTION_ROM_POINTER && _ZelKzq6xIsFlashPointerEmpty(word) &&
        !ImageWord(image, length, KZQ6X_WORD_SECURED_POINTER, &word))
        return KZQ6X_FLASH_IMAGE_BAD;
    if (_ZelKzq6xIsFlashPointerEmpty(word))
        return EmptyPointer(module);
    *offset = _ZelKzq6xDecodeFlashPointer(word);
    return ZEL_SUCCESS;
}

STATUS_CODE ModuleFromComboImage(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length, u8 **start, u32 *size,
                                 bool jq63)
{
    STATUS_CODE status = ZEL_SUCCESS;
    u32 offset = 0;
    u16 firmware_word = 0;
    if (!start || !size || !image || !ZelIsFlashModuleSupported(handle, module)) {
        status = ZEL_INVALID_PARAMETER;
        goto done;
    }
    *start = nullptr;
    status = ZelGetFlashModuleSizeFromBuffer(handle, module, image, length, size);
    if (status != ZEL_SUCCESS)
        goto done;
    if (module == KZQ6X_MODULE_SHADOW_RAM && length < 2 * kBankSize) {
        ZelMaskedDebugPrint(kFlash, "Given image is too small!\n");
        status = KZQ6X_FLASH_IMAGE_BAD;
        goto done;
    }
    if (module == KZQ6X_MODULE_OPTION_ROM || (jq63 && module == KZQ6X_MODULE_FIRMWARE)) {
        status = ZelGetFlashModuleOffset(handle, module, &offset);
        if (status != ZEL_SUCCESS)
            goto done;
        if (ImageWord(image, length, KZQ6X_WORD_FIRMWARE_POINTER, &firmware_word) &&
            firmware_word == kNoOptionRomFirmwarePointer)
            status = KZQ6X_FLASH_MODULE_EMPTY;
    } else {
        status = jq63 ? _ZelJQ63GetFlashModuleOffsetFromBuffer(handle, module, image, length, &offset)
                      : _ZelJQ40GetFlashModuleOffsetFromBuffer(handle, module, image, length, &offset);
        if (status != ZEL_SUCCESS)
            goto done;
    }
    if ((u64)offset + *size > length) {
        *size = 0;
        ZelMaskedDebugPrint(kFlash, "Corrupted image detected!\nModuleOffset + ModuleSize exceeds buffer size\n");
        status = KZQ6X_FLASH_IMAGE_BAD;
        goto done;
    }
    *start = image + offset;
done:
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kFlash, "Error: %sGetModuleFromComboImage returned %x\n", Family(jq63), status);
    return status;
}

u8 RegionProtected(ADAPTER_HANDLE handle, u32 offset, u32 length, bool jq63)
{
    if (offset < kBanksEnd)
        return 1;
    u32 module_offset = 0, module_size = 0;
    const STATUS_CODE offset_status =
        jq63 ? _ZelJQ63GetFlashModuleOffset(handle, KZQ6X_MODULE_FIRMWARE, &module_offset)
             : _ZelJQ40GetFlashModuleOffset(handle, KZQ6X_MODULE_FIRMWARE, &module_offset);
    if (offset_status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kFlash, "Error reading FLASH module offset");
        return 1;
    }
    const STATUS_CODE size_status = jq63 ? _ZelJQ63GetFlashModuleSize(handle, KZQ6X_MODULE_FIRMWARE, &module_size)
                                         : _ZelJQ40GetFlashModuleSize(handle, KZQ6X_MODULE_FIRMWARE, &module_size);
    if (size_status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kFlash, "Error reading FLASH module size");
        return 1;
    }
    const u64 module_end = (u64)module_offset + module_size; // one past the module
    const u64 write_end = (u64)offset + length;               // one past the write
    ZelMaskedDebugPrint(kFlash, "Protected module Start 0x%x, End 0x%x\n", module_offset, (u32)(module_end - 1));
    ZelMaskedDebugPrint(kFlash, "Tried to write from 0x%x to 0x%x\n", offset, (u32)(write_end - 1));
    if (module_end <= offset || write_end <= module_offset)
        return 0;
    ZelMaskedDebugPrint(kFlash, "Tried to write to protected region!\n");
    return 1;
}

STATUS_CODE WriteWithProtectionCheck(ADAPTER_HANDLE handle, u8 *data, u32 length, u32 offset,
                                     ZEL_PROGRESS_CALLBACK progress, bool jq63)
{
    if (!_ZelIsHandleValidFunc(handle, __FILE__, __LINE__))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (RegionProtected(handle, offset, length, jq63)) {
        ZelMaskedDebugPrint(kFlash, "ERROR: Trying to write to protected region\n");
        return KZQ6X_FLASH_REGION_PROTECTED;
    }
    return _ZelFlswWriteFlashRegion(handle, data, length, offset, progress);
}

STATUS_CODE ReadModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer, u32 length, bool jq63)
{
    u32 module_size = 0, flash_offset = 0, flash_size = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!buffer || !ZelIsFlashModuleSupported(handle, module) ||
        ZelGetFlashModuleSize(handle, module, &module_size) != ZEL_SUCCESS || offset >= module_size) {
        status = ZEL_INVALID_PARAMETER;
    } else {
        memset(buffer, 0xFF, length);
        if (module_size - offset < length) {
            length = module_size - offset;
            ZelMaskedDebugPrint(kFlash,
                                "Warning: Requested Offset+BufferSize overlaps module size.\nRead size reduced to %d\n",
                                (int)length);
        }
        status = ZelGetFlashModuleOffset(handle, module, &flash_offset);
    }
    if (status == ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kFlash, "Requested to read Module=%d of size=0x%X from offset=0x%X\n", (int)module,
                            module_size, flash_offset);
        // A read may end at the flash's last byte, not beyond it.
        if (ZelGetFlashSize(handle, &flash_size) != ZEL_SUCCESS ||
            (u64)flash_offset + offset + length > flash_size) {
            ZelMaskedDebugPrint(kFlash, "Error: Requested read region overlaps flash size!\n");
            status = ZEL_INVALID_PARAMETER;
        }
    }
    if (status == ZEL_SUCCESS)
        status = ZelAcquireFlashOwnership(handle, 0);
    if (status == ZEL_SUCCESS) {
        const u32 base = flash_offset + offset;
        for (u32 j = 0; j < length && status == ZEL_SUCCESS;) {
            if (length - j >= 4) {
                u32 value = 0;
                if (ZelReadFlash32(handle, base + j, &value) != ZEL_SUCCESS) {
                    status = KZQ6X_FLASH_READ_FAILED;
                    break;
                }
                for (u32 b = 0; b < 4; b++)
                    buffer[j + b] = (u8)(value >> (8 * b));
                j += 4;
            } else {
                if (ZelReadFlash8(handle, base + j, &buffer[j]) != ZEL_SUCCESS) {
                    status = KZQ6X_FLASH_READ_FAILED;
                    break;
                }
                j += 1;
            }
        }
        ZelReleaseFlashOwnership(handle);
    }
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kFlash, "Error: %sReadFlashModule returned %x\n", Family(jq63), status);
    return status;
}

// Stores an operation in a slot and the name the filler shows for it.
template <u32 Slot, typename F> void Put(ADAPTER_STRUCTURE *adapter, F function, const char *name)
{
    zel::core::SetSlot<Slot>(&adapter->Functions, function);
    if (KZQ6X_PRIVATE *block = PrivateOf(adapter))
        block->FilledNames[Slot] = name;
}

void Empty(ADAPTER_STRUCTURE *adapter, u32 slot)
{
    adapter->Functions.Slot[slot] = nullptr;
    if (KZQ6X_PRIVATE *block = PrivateOf(adapter))
        block->FilledNames[slot] = nullptr;
}

#define PUT(adapter, slot, function) Put<ZEL_SLOT_##slot>((adapter), &(function), #function)

STATUS_CODE ReadFlashImageWords(ADAPTER_HANDLE handle, u8 *buffer, u32 *length, ZEL_PROGRESS_CALLBACK progress)
{
    return _ZelFlswReadFlashImage(handle, reinterpret_cast<u32 *>(buffer), length, progress);
}

void InitFlashFunctions(ADAPTER_HANDLE handle, bool jq63)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    const u32 mode = ZelGetFlashProgrammingMode(handle);
    if (CodeOf(adapter) != (jq63 ? 70u : 68u))
        return;
    PUT(adapter, ReadFlash32, ZelFlswReadFlash32);
    PUT(adapter, ReadFlash16, ZelFlswReadFlash16);
    PUT(adapter, ReadFlash8, ZelFlswReadFlash8);
    Put<ZEL_SLOT_ReadFlashImage>(adapter, &ReadFlashImageWords, "_ZelFlswReadFlashImage");
    PUT(adapter, FlashWriteEnable, _ZelFlswFlashWriteEnable);
    PUT(adapter, FlashWriteDisable, _ZelFlswFlashWriteDisable);
    PUT(adapter, WriteFlash32, ZelFlswWriteFlash32);
    PUT(adapter, WriteFlash16, ZelFlswWriteFlash16);
    PUT(adapter, WriteFlash8, ZelFlswWriteFlash8);
    PUT(adapter, EraseFlashImage, _ZelJQ40EraseFlashImage);
    PUT(adapter, EraseFlashRegion, ZelFlswEraseFlashRegion);
    PUT(adapter, WriteFlashImage, _ZelJQ40WriteFlashImage);
    PUT(adapter, WriteFlashRegion, _ZelFlswWriteFlashRegion);
    if (jq63) {
        PUT(adapter, WriteSharedFlashImageEx, _ZelJQ63WriteSharedFlashImageEx);
        PUT(adapter, VerifyFlash, _ZelVerifyFlashJQ63);
        PUT(adapter, IsFlashModuleSupported, _ZelJQ63IsFlashModuleSupported);
        PUT(adapter, GetFlashModuleSize, _ZelJQ63GetFlashModuleSize);
        PUT(adapter, GetFlashModuleSizeFromBuffer, _ZelJQ63GetFlashModuleSizeFromBuffer);
        PUT(adapter, GetModuleFromComboImage, _ZelJQ63GetModuleFromComboImage); // as the main filler does
        PUT(adapter, GetFlashModuleOffset, _ZelJQ63GetFlashModuleOffset);
        PUT(adapter, ReadFlashModule, _ZelJQ63ReadFlashModule);
        PUT(adapter, UpdateFlashModule, _ZelJQ63UpdateFlashModule);
        PUT(adapter, GetFlashModulePointer, _ZelJQ63GetFlashModulePointer);
        PUT(adapter, VerifyNvm, _ZelVerifyNvmJQ63);
    } else {
        PUT(adapter, WriteSharedFlashImageEx, _ZelJQ40WriteSharedFlashImageEx);
        PUT(adapter, VerifyFlash, _ZelVerifyFlash);
        PUT(adapter, IsFlashModuleSupported, _ZelJQ40IsFlashModuleSupported);
        PUT(adapter, IsFlashModuleSigned, _ZelJQ40IsFlashModuleSigned);
        PUT(adapter, GetFlashModuleSize, _ZelJQ40GetFlashModuleSize);
        PUT(adapter, GetFlashModuleSizeFromBuffer, _ZelJQ40GetFlashModuleSizeFromBuffer);
        PUT(adapter, GetModuleFromComboImage, _ZelJQ40GetModuleFromComboImage); // as the main filler does
        PUT(adapter, GetFlashModuleOffset, _ZelJQ40GetFlashModuleOffset);
        PUT(adapter, ReadFlashModule, _ZelJQ40ReadFlashModule);
        PUT(adapter, UpdateFlashModule, _ZelJQ40UpdateFlashModule);
        PUT(adapter, VerifyNvm, _ZelVerifyNvmJQ40);
    }
    PUT(adapter, GetFlashModulePointerOffset, _ZelJQ40GetFlashModulePointer);
    PUT(adapter, AcquireFlashOwnership, _ZelJQ40AcquireFlashOwnership);
    PUT(adapter, ReleaseFlashOwnership, _ZelJQ40ReleaseFlashOwnership);
    PUT(adapter, VerifyNvmModule, _ZelGenericVerifyNvmModule);

    if (mode == 2) {
        for (u32 slot : {ZEL_SLOT_ReadFlash32, ZEL_SLOT_ReadFlash16, ZEL_SLOT_ReadFlash8, ZEL_SLOT_FlashWriteEnable,
                         ZEL_SLOT_FlashWriteDisable, ZEL_SLOT_WriteFlash32, ZEL_SLOT_WriteFlash16,
                         ZEL_SLOT_WriteFlash8, ZEL_SLOT_EraseFlashImage, ZEL_SLOT_EraseFlashRegion,
                         ZEL_SLOT_WriteFlashImage, ZEL_SLOT_WriteFlashRegion, ZEL_SLOT_WriteSharedFlashImageEx,
                         ZEL_SLOT_IsFlashModuleSupported, ZEL_SLOT_GetFlashModuleSize, ZEL_SLOT_ReadFlashModule,
                         ZEL_SLOT_UpdateFlashModule, ZEL_SLOT_VerifyFlash, ZEL_SLOT_VerifyNvm,
                         ZEL_SLOT_VerifyNvmModule})
            Empty(adapter, slot);
    }
    if (adapter->DeviceId == 0x1531 || adapter->DeviceId == 0x15FD) {
        for (u32 slot : {ZEL_SLOT_IsFlashModuleSupported, ZEL_SLOT_GetFlashModuleSize, ZEL_SLOT_ReadFlashModule,
                         ZEL_SLOT_UpdateFlashModule, ZEL_SLOT_VerifyFlash, ZEL_SLOT_VerifyNvm,
                         ZEL_SLOT_VerifyNvmModule})
            Empty(adapter, slot);
        PUT(adapter, WriteSharedFlashImageEx, _ZelJQ40WriteFlashImageEx);
        return;
    }
    if (mode == 0) {
        Empty(adapter, ZEL_SLOT_EraseFlashImage);
        Empty(adapter, ZEL_SLOT_WriteFlashImage);
        if (jq63) {
            PUT(adapter, WriteFlashRegion, _ZelJQ63WriteFlashRegionWithProtectionCheck);
            PUT(adapter, VerifyFlash, _ZelVerifyFlashJQ63);
        } else {
            PUT(adapter, WriteFlashRegion, _ZelJQ40WriteFlashRegionWithProtectionCheck);
            PUT(adapter, VerifyFlash, _ZelVerifyFlashJQ40);
        }
    }
}

} // namespace

u32 _ZelKzq6xDecodeFlashPointer(u16 word)
{
    return (word & 0x8000) ? (u32)(word & 0x7FFF) * kKzq6xFlashModulesSector : word;
}

u8 _ZelKzq6xIsFlashPointerEmpty(u16 word)
{
    return word == 0 || word == 0xFFFF;
}

u8 _ZelJQ40IsFlashModuleSupported(ADAPTER_HANDLE handle, u32 module)
{
    switch (module) {
    case KZQ6X_MODULE_SHADOW_RAM:
    case KZQ6X_MODULE_FIRMWARE:
    case KZQ6X_MODULE_FREE_AREA:
        return 1;
    case KZQ6X_MODULE_OPTION_ROM:
        if (FlashSizeOrZero(handle) > kOneMebibyte)
            return 1;
        break;
    default:
        break;
    }
    ZelMaskedDebugPrint(kFlash, "Flash module not supported: %d\n", (int)module);
    return 0;
}

u8 _ZelJQ63IsFlashModuleSupported(ADAPTER_HANDLE, u32 module)
{
    return module == KZQ6X_MODULE_SHADOW_RAM || module == KZQ6X_MODULE_FIRMWARE ||
           module == KZQ6X_MODULE_FREE_AREA || module == KZQ6X_MODULE_SECURED;
}

u8 _ZelJQ40IsFlashModuleSigned(ADAPTER_HANDLE handle, u32 module)
{
    return module == KZQ6X_MODULE_FIRMWARE && _ZelJQ40IsFlashModuleSupported(handle, module);
}

STATUS_CODE _ZelJQ40GetFlashModuleSize(ADAPTER_HANDLE handle, u32 module, u32 *size)
{
    return ModuleSize(handle, module, size, false);
}

STATUS_CODE _ZelJQ63GetFlashModuleSize(ADAPTER_HANDLE handle, u32 module, u32 *size)
{
    return ModuleSize(handle, module, size, true);
}

STATUS_CODE _ZelJQ40GetFlashModuleSizeFromBuffer(ADAPTER_HANDLE, u32 module, u8 *image, u32 length, u32 *size)
{
    return ModuleSizeFromBuffer(module, image, length, size, false);
}

STATUS_CODE _ZelJQ63GetFlashModuleSizeFromBuffer(ADAPTER_HANDLE, u32 module, u8 *image, u32 length, u32 *size)
{
    return ModuleSizeFromBuffer(module, image, length, size, true);
}

STATUS_CODE _ZelJQ40GetModuleFromComboImage(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length, u8 **start,
                                            u32 *size)
{
    return ModuleFromComboImage(handle, module, image, length, start, size, false);
}

STATUS_CODE _ZelJQ63GetModuleFromComboImage(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length, u8 **start,
                                            u32 *size)
{
    return ModuleFromComboImage(handle, module, image, length, start, size, true);
}

STATUS_CODE _ZelJQ40GetFlashModulePointer(ADAPTER_HANDLE handle, u32 module, u32 *index)
{
    if (!index || (module != KZQ6X_MODULE_FIRMWARE && module != KZQ6X_MODULE_FREE_AREA) ||
        !ZelIsFlashModuleSupported(handle, module))
        return ZEL_INVALID_PARAMETER;
    return PointerIndex(module, false, index);
}

STATUS_CODE _ZelJQ63GetFlashModulePointer(ADAPTER_HANDLE handle, u32 module, u16 *index)
{
    u32 wide = 0;
    if (!index || !_ZelJQ63IsFlashModuleSupported(handle, module) || PointerIndex(module, true, &wide) != ZEL_SUCCESS)
        return ZEL_INVALID_PARAMETER;
    *index = (u16)wide;
    if (CodeOfHandle(handle) == 70 && wide == KZQ6X_WORD_OPTION_ROM_POINTER) {
        u16 word = 0;
        if (!DeviceWord(handle, KZQ6X_WORD_OPTION_ROM_POINTER, &word))
            return Corrupted("Could not read correct OROM pointer!\n");
        if (_ZelKzq6xIsFlashPointerEmpty(word))
            *index = KZQ6X_WORD_SECURED_POINTER;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelJQ40GetFlashModuleOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset)
{
    if (!_ZelJQ40IsFlashModuleSupported(handle, module))
        return ZEL_INVALID_PARAMETER;
    return ModuleOffset(handle, module, offset, false);
}

STATUS_CODE _ZelJQ63GetFlashModuleOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset)
{
    if (!_ZelJQ63IsFlashModuleSupported(handle, module))
        return ZEL_INVALID_PARAMETER;
    return ModuleOffset(handle, module, offset, true);
}

STATUS_CODE _ZelJQ40GetFlashModuleOffsetFromBuffer(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length,
                                                   u32 *offset)
{
    if (!_ZelJQ40IsFlashModuleSupported(handle, module))
        return ZEL_INVALID_PARAMETER;
    return ModuleOffsetFromBuffer(handle, module, image, length, offset, false);
}

STATUS_CODE _ZelJQ63GetFlashModuleOffsetFromBuffer(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 length,
                                                   u32 *offset)
{
    if (!_ZelJQ63IsFlashModuleSupported(handle, module))
        return ZEL_INVALID_PARAMETER;
    return ModuleOffsetFromBuffer(handle, module, image, length, offset, true);
}

STATUS_CODE _ZelJQ40ReadFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer, u32 length)
{
    return ReadModule(handle, module, offset, buffer, length, false);
}

STATUS_CODE _ZelJQ63ReadFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer, u32 length)
{
    return ReadModule(handle, module, offset, buffer, length, true);
}

u8 _ZelJQ40IsFlashRegionProtected(ADAPTER_HANDLE handle, u32 offset, u32 length)
{
    return RegionProtected(handle, offset, length, false);
}

u8 _ZelJQ63IsFlashRegionProtected(ADAPTER_HANDLE handle, u32 offset, u32 length)
{
    return RegionProtected(handle, offset, length, true);
}

STATUS_CODE _ZelJQ40WriteFlashRegionWithProtectionCheck(ADAPTER_HANDLE handle, u8 *data, u32 length, u32 offset,
                                                        ZEL_PROGRESS_CALLBACK progress)
{
    return WriteWithProtectionCheck(handle, data, length, offset, progress, false);
}

STATUS_CODE _ZelJQ63WriteFlashRegionWithProtectionCheck(ADAPTER_HANDLE handle, u8 *data, u32 length, u32 offset,
                                                        ZEL_PROGRESS_CALLBACK progress)
{
    return WriteWithProtectionCheck(handle, data, length, offset, progress, true);
}

STATUS_CODE _ZelJQ40AcquireFlashOwnership(ADAPTER_HANDLE handle, u8 for_writing)
{
    if (!for_writing)
        return ZEL_SUCCESS;
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    tavo_hw *hw = adapter ? HwOf(adapter) : nullptr;
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    for (u32 attempt = 0; attempt < kOwnershipAttempts; attempt++) {
        if (hw->nvm.ops.acquire && hw->nvm.ops.acquire(hw) == TAVO_OK)
            return ZEL_SUCCESS;
        ZelDelayMilliseconds(kOwnershipWaitMs);
    }
    ZelMaskedDebugPrint(kFlash, "Error: Unable to acquire SW semaphore\n");
    return ZEL_TIMEOUT_ERROR;
}

STATUS_CODE _ZelJQ40ReleaseFlashOwnership(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    tavo_hw *hw = adapter ? HwOf(adapter) : nullptr;
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (hw->nvm.ops.release)
        hw->nvm.ops.release(hw);
    return ZEL_SUCCESS;
}

void _ZelJQ40InitFlashFunctions(ADAPTER_HANDLE handle)
{
    InitFlashFunctions(handle, false);
}

void _ZelJQ63InitFlashFunctions(ADAPTER_HANDLE handle)
{
    InitFlashFunctions(handle, true);
}
