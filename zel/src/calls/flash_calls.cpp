// The public flash calls. Most forward to their slot; the layer adds the
// range of flash-module numbers, the adapter's flash block as the answer of a
// family without identity slots, byte-wise wide reads, the chip that module
// and shared-image writes refuse, the ownership flags, and verification of
// the whole flash or of one module when the family has no verification of
// its own.
#include <string.h>

#include "call_arguments.h"
#include "mapped_register.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"

using zel::calls::Accepted;
using zel::calls::NonZero;
using zel::core::CallAnswers;
using zel::core::kBooleanQuery;
using zel::core::kParameterCall;
using zel::core::kStatusCall;
using zel::core::Required;

namespace {

constexpr CallAnswers<u32> kProgrammingMode{ZEL_INVALID_PARAMETER, ZEL_INVALID_PARAMETER,
                                            ZEL_FLASH_PROGRAMMING_MODE_NONE};
constexpr CallAnswers<u32> kEepromFlashSize{0, 0, ZEL_NOT_IMPLEMENTED};
constexpr u32 kVerifyTrace = ZEL_DEBUG_SDK_TRACE;
constexpr u32 kVerifyError = ZEL_DEBUG_EEPROM | ZEL_DEBUG_FLASH;

constexpr STATUS_CODE kEmptyModulePointer = 0xC86A2036u;
constexpr STATUS_CODE kModuleSizeMismatch = 0xC86A201Bu;
constexpr STATUS_CODE kVerificationFailed = 0xC86A2010u;

bool IsValidFlashModule(u32 module)
{
    return module < ZEL_FLASH_MODULE_UNUSED || module == ZEL_FLASH_MODULE_LAST;
}

// What a flash ID says about the flash: these IDs mean there is none.
STATUS_CODE FlashIdStatus(u16 flash_id)
{
    switch (flash_id) {
    case 0x0000:
    case 0x9090:
    case 0x9292:
    case 0xE700:
    case 0xFFFF:
        return ZEL_FLASH_DOES_NOT_EXIST;
    default:
        return ZEL_SUCCESS;
    }
}

ZEL_FLASH_INFORMATION &FlashOf(ADAPTER_HANDLE handle)
{
    return zel::core::Adapter(handle)->Flash;
}

// The family's identity slot, or the adapter's flash block when the family
// has none.
template <u32 Slot, typename T, typename Fallback>
STATUS_CODE FromSlotOrFlashBlock(const zel::core::CallSite &site, ADAPTER_HANDLE handle, T *out, Fallback fallback)
{
    const STATUS_CODE status = zel::core::Forward<Slot>(site, kStatusCall, handle, Required(out));
    if (status != ZEL_NOT_IMPLEMENTED)
        return status;
    return fallback(FlashOf(handle), out);
}

// A 16- or 32-bit read; a family that reads only bytes answers "index out of
// range" and the value is assembled from byte reads, low byte first.
template <u32 Slot, typename T>
STATUS_CODE ReadWide(const zel::core::CallSite &site, ADAPTER_HANDLE handle, u32 offset, T *value)
{
    STATUS_CODE status = zel::core::Forward<Slot>(site, kStatusCall, handle, offset, Required(value));
    if (status != ZEL_FLASH_INDEX_OUT_OF_RANGE)
        return status;
    if (offset > 0xFFFFFFFFu - (sizeof(T) - 1))
        return ZEL_FLASH_INDEX_OUT_OF_RANGE; // the last bytes would wrap to the start of the flash
    T assembled = 0;
    for (u32 i = 0; i < sizeof(T); i++) {
        u8 byte = 0;
        status = ZelReadFlash8(handle, offset + i, &byte);
        if (status != ZEL_SUCCESS)
            return status;
        assembled = (T)(assembled | ((T)byte << (8 * i)));
    }
    *value = assembled;
    return status;
}

// The flash ID of the information record, which module and shared-image
// writes and region erases check first.
STATUS_CODE ReadFlashId(ADAPTER_HANDLE handle, u16 *flash_id)
{
    alignas(8) u8 record[ZEL_FLASH_INFORMATION_SIZE] = {};
    const STATUS_CODE status = ZelGetFlashInfoStructure(handle, record);
    if (status == ZEL_SUCCESS)
        memcpy(flash_id, record, sizeof(*flash_id));
    return status;
}

// Module writes: the restricted chip and bad arguments never reach the
// family; the slot gets the position 0 after the module number.
template <u32 Slot, typename... Flags>
STATUS_CODE UpdateModule(const zel::core::CallSite &site, ADAPTER_HANDLE handle, u32 module, u8 *image, u32 size,
                         Flags... flags)
{
    if (!_ZelIsHandleValidFunc(handle, site.file, site.line))
        return ZEL_INVALID_ADAPTER_HANDLE;
    u16 flash_id = 0;
    const STATUS_CODE status = ReadFlashId(handle, &flash_id);
    if (status != ZEL_SUCCESS)
        return status;
    if (flash_id == ZEL_FLASH_ID_RESTRICTED)
        return ZEL_FLASH_CHIP_NOT_SUPPORTED;
    if (!image || size == 0 || !IsValidFlashModule(module))
        return ZEL_INVALID_PARAMETER;
    return zel::core::Forward<Slot>(site, kStatusCall, handle, module, 0u, image, size, flags...);
}

void WarnOwnership(const char *text)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "%s", text);
}

} // namespace

// ---- Identity and size ----

STATUS_CODE ZelGetFlashAddress(ADAPTER_HANDLE handle, void **mapped_address, u64 *bus_address)
{
    return ZEL_FORWARD(GetFlashAddress, kStatusCall, handle, mapped_address, bus_address);
}

STATUS_CODE ZelGetFlashSize(ADAPTER_HANDLE handle, u32 *size)
{
    return FromSlotOrFlashBlock<ZEL_SLOT_GetFlashSize>(ZEL_CALL_SITE, handle, size,
                                                       [](const ZEL_FLASH_INFORMATION &flash, u32 *out) {
                                                           *out = flash.FlashSize;
                                                           return FlashIdStatus(flash.FlashId);
                                                       });
}

STATUS_CODE ZelGetFlashChipId(ADAPTER_HANDLE handle, u16 *chip_id)
{
    return FromSlotOrFlashBlock<ZEL_SLOT_GetFlashChipId>(ZEL_CALL_SITE, handle, chip_id,
                                                         [](const ZEL_FLASH_INFORMATION &flash, u16 *out) {
                                                             *out = flash.FlashId;
                                                             return FlashIdStatus(flash.FlashId);
                                                         });
}

// No slot: the chip size the identification found. An unknown handle is
// refused rather than answered with success and no size.
STATUS_CODE ZelGetFlashChipSize(ADAPTER_HANDLE handle, u32 *size)
{
    return ZEL_WITH_OPEN_ADAPTER(handle, ZEL_INVALID_ADAPTER_HANDLE, [&](ADAPTER_STRUCTURE &adapter) {
        if (!size)
            return ZEL_INVALID_PARAMETER;
        *size = adapter.Flash.FlashChipSize;
        return FlashIdStatus(adapter.Flash.FlashId);
    });
}

STATUS_CODE ZelGetFlashInfoStructure(ADAPTER_HANDLE handle, void *information)
{
    return FromSlotOrFlashBlock<ZEL_SLOT_GetFlashInfoStructure>(
        ZEL_CALL_SITE, handle, information, [handle](const ZEL_FLASH_INFORMATION &flash, void *out) {
            const STATUS_CODE status = FlashIdStatus(flash.FlashId);
            if (status != ZEL_SUCCESS)
                return status;
            memcpy(out, zel::core::Adapter(handle)->FlashState, ZEL_FLASH_INFORMATION_SIZE);
            return ZEL_SUCCESS;
        });
}

u32 ZelGetFlashProgrammingMode(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetFlashProgrammingMode, kProgrammingMode, handle);
}

// An unknown handle is refused rather than answered with success.
STATUS_CODE ZelSelectFlashChip(ADAPTER_HANDLE handle, u32 chip)
{
    return ZEL_FORWARD(SelectFlashChip, kStatusCall, handle, chip);
}

u32 ZelGetEepromFlashSize(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kVerifyTrace, "Entering %s function\n", "ZelGetEepromFlashSize");
    return ZEL_FORWARD(GetEepromFlashSize, kEepromFlashSize, handle);
}

STATUS_CODE _ZelForceAccessToFlashByRegisters(ADAPTER_HANDLE handle, u32 enable)
{
    return ZEL_FORWARD(ForceAccessToFlashByRegisters, kParameterCall, handle, enable);
}

// ---- Flash modules ----

u8 ZelIsFlashModuleSupported(ADAPTER_HANDLE handle, u32 module)
{
    return ZEL_FORWARD(IsFlashModuleSupported, kBooleanQuery, handle, Accepted(module, IsValidFlashModule(module)));
}

u8 ZelIsFlashModuleSigned(ADAPTER_HANDLE handle, u32 module)
{
    return ZEL_FORWARD(IsFlashModuleSigned, kBooleanQuery, handle, Accepted(module, IsValidFlashModule(module)));
}

STATUS_CODE ZelGetFlashModuleSize(ADAPTER_HANDLE handle, u32 module, u32 *size)
{
    return ZEL_FORWARD(GetFlashModuleSize, kStatusCall, handle, Accepted(module, IsValidFlashModule(module)), size);
}

STATUS_CODE ZelGetFlashModuleSizeFromBuffer(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 image_size,
                                            u32 *module_size)
{
    return ZEL_FORWARD(GetFlashModuleSizeFromBuffer, kStatusCall, handle,
                       Accepted(module, IsValidFlashModule(module)), image, image_size, module_size);
}

STATUS_CODE ZelGetModuleFromComboImage(ADAPTER_HANDLE handle, u32 module_type, u8 *image, u32 image_size,
                                       u8 **module, u32 *module_size)
{
    return ZEL_FORWARD(GetModuleFromComboImage, kStatusCall, handle, module_type, Required(image), image_size,
                       module, module_size);
}

STATUS_CODE ZelGetFlashModulePointerOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset)
{
    return ZEL_FORWARD(GetFlashModulePointerOffset, kStatusCall, handle,
                       Accepted(module, IsValidFlashModule(module)), offset);
}

STATUS_CODE ZelGetFlashModuleOffset(ADAPTER_HANDLE handle, u32 module, u32 *offset)
{
    return ZEL_FORWARD(GetFlashModuleOffset, kStatusCall, handle, Accepted(module, IsValidFlashModule(module)),
                       offset);
}

STATUS_CODE ZelGetFlashOffset(ADAPTER_HANDLE handle, u32 *offset)
{
    return ZEL_FORWARD(GetFlashOffset, kStatusCall, handle, offset);
}

STATUS_CODE ZelReadFlashModule(ADAPTER_HANDLE handle, u32 module, u32 offset, u8 *buffer, u32 size)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!ZelIsFlashModuleSupported(handle, module)) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Error: FLASH Module %d is not supported by this device.\n", (int)module);
        return ZEL_FLASH_MODULE_NOT_SUPPORTED;
    }
    return ZEL_FORWARD(ReadFlashModule, kStatusCall, handle, module, offset, Required(buffer), NonZero(size));
}

STATUS_CODE ZelUpdateFlashModule(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 size)
{
    return UpdateModule<ZEL_SLOT_UpdateFlashModule>(ZEL_CALL_SITE, handle, module, image, size);
}

STATUS_CODE ZelUpdateFlashModuleEx(ADAPTER_HANDLE handle, u32 module, u8 *image, u32 size, u32 flags)
{
    return UpdateModule<ZEL_SLOT_UpdateFlashModuleEx>(ZEL_CALL_SITE, handle, module, image, size, flags);
}

STATUS_CODE ZelUpdateFlashModuleChecksum(ADAPTER_HANDLE handle, u32 module)
{
    return ZEL_FORWARD(UpdateFlashModuleChecksum, kStatusCall, handle, Accepted(module, IsValidFlashModule(module)));
}

// ---- Preserved-fields areas ----

STATUS_CODE ZelFindPfaSubmoduleOffsetInBuffer(ADAPTER_HANDLE handle, u16 submodule_type, u16 *image, u16 image_words,
                                              u16 *offset)
{
    return ZEL_FORWARD(FindPfaSubmoduleOffsetInBuffer, kStatusCall, handle, submodule_type, Required(image),
                       NonZero(image_words), Required(offset));
}

STATUS_CODE ZelGetTlvOffset(ADAPTER_HANDLE handle, u32 record_type, u16 *image, u32 image_words, u16 *offset)
{
    return ZEL_FORWARD(GetTlvOffset, kStatusCall, handle, record_type, image, image_words, Required(offset));
}

STATUS_CODE ZelGetTlvSize(ADAPTER_HANDLE handle, u32 record_type, u16 *image, u32 image_words, u16 *size)
{
    return ZEL_FORWARD(GetTlvSize, kStatusCall, handle, record_type, image, image_words, Required(size));
}

STATUS_CODE ZelGetTlvsFromPfa(ADAPTER_HANDLE handle, u16 *area, u32 area_words, u32 *positions, u32 *values)
{
    return ZEL_FORWARD(GetTlvsFromPfa, kStatusCall, handle, area, area_words, Required(positions), values);
}

STATUS_CODE ZelFindPfaSubmoduleInBuffer(ADAPTER_HANDLE handle, u16 submodule_type, u16 *image, u16 image_words,
                                        u16 **submodule, u16 *size)
{
    return ZEL_FORWARD(FindPfaSubmoduleInBuffer, kStatusCall, handle, submodule_type, image, NonZero(image_words),
                       Required(submodule), Required(size));
}

STATUS_CODE ZelGetPfa(ADAPTER_HANDLE handle, u16 *image, u32 image_words, u16 *area, void *description)
{
    return ZEL_FORWARD(GetPfa, kStatusCall, handle, image, image_words, Required(area), description);
}

// ---- Reads and writes ----

STATUS_CODE ZelReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    const zel::core::RegisterReadWatch watch;
    return watch.Checked(ZEL_FORWARD(ReadFlash8, kStatusCall, handle, offset, Required(value)));
}

STATUS_CODE ZelReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    const zel::core::RegisterReadWatch watch;
    return watch.Checked(ReadWide<ZEL_SLOT_ReadFlash16>(ZEL_CALL_SITE, handle, offset, value));
}

STATUS_CODE ZelReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    const zel::core::RegisterReadWatch watch;
    return watch.Checked(ReadWide<ZEL_SLOT_ReadFlash32>(ZEL_CALL_SITE, handle, offset, value));
}

STATUS_CODE ZelReadFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 *size, ZEL_PROGRESS_CALLBACK progress)
{
    return ZEL_FORWARD(ReadFlashImage, kStatusCall, handle, buffer, size, progress);
}

STATUS_CODE ZelFlashWriteEnable(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(FlashWriteEnable, kStatusCall, handle);
}

STATUS_CODE ZelFlashWriteDisable(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(FlashWriteDisable, kStatusCall, handle);
}

STATUS_CODE ZelWriteFlash32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    return ZEL_FORWARD(WriteFlash32, kStatusCall, handle, offset, value);
}

STATUS_CODE ZelWriteFlash16(ADAPTER_HANDLE handle, u32 offset, u16 value)
{
    return ZEL_FORWARD(WriteFlash16, kStatusCall, handle, offset, value);
}

STATUS_CODE ZelWriteFlash8(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    return ZEL_FORWARD(WriteFlash8, kStatusCall, handle, offset, value);
}

STATUS_CODE ZelEraseFlashImage(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(EraseFlashImage, kStatusCall, handle);
}

// The restricted chip lets only its first 128 KiB be erased; the end of the
// region is computed without wrapping.
STATUS_CODE ZelEraseFlashRegion(ADAPTER_HANDLE handle, u32 offset, u32 size)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    u16 flash_id = 0;
    const STATUS_CODE status = ReadFlashId(handle, &flash_id);
    if (status != ZEL_SUCCESS)
        return status;
    if (flash_id == ZEL_FLASH_ID_RESTRICTED && (u64)offset + size > ZEL_FLASH_RESTRICTED_ERASE_END)
        return ZEL_FLASH_INDEX_OUT_OF_RANGE;
    return ZEL_FORWARD(EraseFlashRegion, kStatusCall, handle, offset, size);
}

STATUS_CODE ZelWriteFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 size, ZEL_PROGRESS_CALLBACK progress)
{
    return ZEL_FORWARD(WriteFlashImage, kStatusCall, handle, Required(image), size, progress);
}

STATUS_CODE ZelWriteFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 size, u32 flags,
                                 ZEL_PROGRESS_CALLBACK progress)
{
    return ZEL_FORWARD(WriteFlashImageEx, kStatusCall, handle, Required(image), size, flags, progress);
}

STATUS_CODE ZelWriteFlashRegion(ADAPTER_HANDLE handle, u8 *data, u32 size, u32 flash_offset,
                                ZEL_PROGRESS_CALLBACK progress)
{
    return ZEL_FORWARD(WriteFlashRegion, kStatusCall, handle, Required(data), size, flash_offset, progress);
}

STATUS_CODE ZelWriteFlashRegionEx(ADAPTER_HANDLE handle, u8 *data, u32 size, u32 flash_offset, u32 flags,
                                  ZEL_PROGRESS_CALLBACK progress)
{
    return ZEL_FORWARD(WriteFlashRegionEx, kStatusCall, handle, Required(data), size, flash_offset, flags, progress);
}

STATUS_CODE ZelWriteSharedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 size, u32 flags,
                                       ZEL_PROGRESS_CALLBACK progress)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    u16 flash_id = 0;
    STATUS_CODE status = ReadFlashId(handle, &flash_id);
    if (status != ZEL_SUCCESS)
        return status;
    if (flash_id == ZEL_FLASH_ID_RESTRICTED)
        return ZEL_FLASH_CHIP_NOT_SUPPORTED;
    if (image)
        status = ZEL_FORWARD(WriteSharedFlashImageEx, kStatusCall, handle, image, size, flags, progress);
    if (progress && status == ZEL_SUCCESS)
        progress(100);
    return status;
}

STATUS_CODE ZelWriteSharedFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 size, ZEL_PROGRESS_CALLBACK progress)
{
    return ZelWriteSharedFlashImageEx(handle, image, size, 0, progress);
}

STATUS_CODE ZelGetFlashWritePercentage(ADAPTER_HANDLE handle, u32 *percentage)
{
    return ZEL_FORWARD(GetFlashWritePercentage, kStatusCall, handle, Required(percentage));
}

// ---- Ownership ----

// Ownership for reading and for writing exclude each other: taking one gives
// the other back first. Taking what is held already is not an error.
STATUS_CODE ZelAcquireFlashOwnership(ADAPTER_HANDLE handle, u8 for_writing)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Entering ZelAcquireFlashOwnership\n");
    return ZEL_WITH_OPEN_ADAPTER(handle, ZEL_INVALID_ADAPTER_HANDLE, [&](ADAPTER_STRUCTURE &adapter) {
        const bool writing = for_writing == 1;
        u8 &held = writing ? adapter.Flash.WriteOwnershipHeld : adapter.Flash.ReadOwnershipHeld;
        const u8 &other = writing ? adapter.Flash.ReadOwnershipHeld : adapter.Flash.WriteOwnershipHeld;
        if (held == 1) {
            WarnOwnership("Warning! Trying to reacquire FLASH ownership!\n");
            return ZEL_SUCCESS;
        }
        if (other == 1) {
            WarnOwnership("Warning! Trying to reacquire FLASH ownership!\n");
            ZelReleaseFlashOwnership(handle);
        }
        const STATUS_CODE status = ZEL_FORWARD(AcquireFlashOwnership, kStatusCall, handle, for_writing);
        if (status != ZEL_SUCCESS)
            return status;
        held = 1;
        return ZEL_SUCCESS;
    });
}

STATUS_CODE ZelReleaseFlashOwnership(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Entering ZelReleaseFlashOwnership\n");
    return ZEL_WITH_OPEN_ADAPTER(handle, ZEL_INVALID_ADAPTER_HANDLE, [&](ADAPTER_STRUCTURE &adapter) {
        ZEL_FLASH_INFORMATION &flash = adapter.Flash;
        if (flash.ReadOwnershipHeld != 1 && flash.WriteOwnershipHeld != 1) {
            WarnOwnership("Warning! Trying to release FLASH ownership that was not acquired!\n");
            return ZEL_SUCCESS;
        }
        const STATUS_CODE status = ZEL_FORWARD(ReleaseFlashOwnership, kStatusCall, handle);
        if (status == ZEL_SUCCESS) {
            flash.ReadOwnershipHeld = 0;
            flash.WriteOwnershipHeld = 0;
        }
        return status;
    });
}

// ---- Verification ----

STATUS_CODE ZelVerifyFlash(ADAPTER_HANDLE handle, u32 start_offset, const u8 *image, u32 image_size,
                           u32 *mismatch_offset, ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kVerifyTrace, "Entering %s function\n", "ZelVerifyFlash");
    return ZEL_FORWARD(VerifyFlash, kStatusCall, handle, start_offset, Required(image), image_size, mismatch_offset,
                       progress);
}

// A family without its own NVM verification compares the whole flash.
STATUS_CODE ZelVerifyNvm(ADAPTER_HANDLE handle, const u8 *image, u32 image_size, u32 *failed_module,
                         u32 *mismatch_offset, ZEL_PROGRESS_CALLBACK progress)
{
    ZelMaskedDebugPrint(kVerifyTrace, "Entering %s function\n", "ZelVerifyNvm");
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image) {
        ZelMaskedDebugPrint(kVerifyError, "%s error: invalid input parameter.\n", "ZelVerifyNvm");
        return ZEL_INVALID_PARAMETER;
    }
    STATUS_CODE status =
        ZEL_FORWARD(VerifyNvm, kStatusCall, handle, image, image_size, failed_module, mismatch_offset, progress);
    if (status != ZEL_NOT_IMPLEMENTED)
        return status;
    status = ZelVerifyFlash(handle, 0, image, image_size, mismatch_offset, progress);
    if (status != ZEL_SUCCESS && status != ZEL_NOT_IMPLEMENTED && failed_module)
        *failed_module = ZEL_FLASH_MODULE_WHOLE_FLASH;
    return status;
}

STATUS_CODE ZelVerifyNvmModule(ADAPTER_HANDLE handle, const u8 *image, u32 image_size, u32 module,
                               u32 *mismatch_offset, ZEL_PROGRESS_CALLBACK progress)
{
    const STATUS_CODE status =
        ZEL_FORWARD(VerifyNvmModule, kStatusCall, handle, image, image_size, module, mismatch_offset, progress);
    if (status != ZEL_NOT_IMPLEMENTED)
        return status;
    return _ZelGenericVerifyNvmModule(handle, image, image_size, module, mismatch_offset, progress);
}

// The module as the flash holds it against the module in the image, through
// the public flash-module calls.
STATUS_CODE _ZelGenericVerifyNvmModule(ADAPTER_HANDLE handle, const u8 *image, u32 image_size, u32 module,
                                       u32 *mismatch_offset, ZEL_PROGRESS_CALLBACK progress)
{
    static const char kName[] = "_ZelGenericVerifyNvmModule";
    if (!handle || !image || !mismatch_offset || image_size == 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "%s: Error: Invalid parameter\n", kName);
        return ZEL_INVALID_PARAMETER;
    }
    if (!ZelIsFlashModuleSupported(handle, module)) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "%s: Error: Module %d is not supported\n", kName, (int)module);
        return ZEL_FLASH_MODULE_NOT_SUPPORTED;
    }
    u32 flash_module_size = 0;
    STATUS_CODE status = ZelGetFlashModuleSize(handle, module, &flash_module_size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Error: Unable to get module size\n");
        return status;
    }
    u8 *image_module = nullptr;
    u32 image_module_size = 0;
    status = ZelGetModuleFromComboImage(handle, module, const_cast<u8 *>(image), image_size, &image_module,
                                        &image_module_size);
    if (status != ZEL_SUCCESS) {
        if (status == kEmptyModulePointer)
            ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "%s: Error 0x%X - Empty module %d pointer\n", kName, status,
                                (int)module);
        else
            ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "%s: Error 0x%X - Problem getting module %d from combo image\n",
                                kName, status, (int)module);
        return status;
    }
    if (image_module_size > flash_module_size) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH,
                            "%s: Error: Mismatch between sizes of module %d in flash (%d bytes) and file (%d bytes)\n",
                            kName, (int)module, (int)flash_module_size, (int)image_module_size);
        return kModuleSizeMismatch;
    }
    if (image_module_size == 0)
        return ZEL_SUCCESS; // nothing to compare
    if (!image_module || image_module < image || image_module_size > image_size ||
        (u64)(image_module - image) + image_module_size > image_size)
        return ZEL_INVALID_PARAMETER; // the family pointed outside the image
    u8 *from_flash = static_cast<u8 *>(ZelAllocateMemory(image_module_size));
    if (!from_flash) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "%s: Error: Unable to allocate ModuleBufferFromFlash memory\n", kName);
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    status = ZelReadFlashModule(handle, module, 0, from_flash, image_module_size);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "%s: Error 0x%X - read module %d failed\n", kName, status, (int)module);
        ZelFreeMemory(from_flash);
        return status;
    }
    const u32 report_step = image_module_size < 10 ? 1 : image_module_size / 10;
    for (u32 offset = 0; offset < image_module_size; offset++) {
        if (from_flash[offset] != image_module[offset]) {
            *mismatch_offset = offset;
            ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "%s: Error 0x%X - module %d verification failed on offset 0x%X\n",
                                kName, kVerificationFailed, (int)module, offset);
            status = kVerificationFailed;
            break;
        }
        if (progress && offset % report_step == 0)
            progress((u32)(((u64)offset + 1) * 100 / image_module_size));
    }
    ZelFreeMemory(from_flash);
    return status;
}

// ---- Image update and firmware activation ----

STATUS_CODE ZelWriteActivate(ADAPTER_HANDLE handle, u32 activation_flags)
{
    return ZEL_FORWARD(WriteActivate, kStatusCall, handle, activation_flags);
}

STATUS_CODE ZelGetFwLog(ADAPTER_HANDLE handle, u32 selector, void *log)
{
    return ZEL_FORWARD(GetFwLog, kStatusCall, handle, selector, log);
}

STATUS_CODE ZelValidateImageForUpdate(ADAPTER_HANDLE handle, u32 module_or_flags, u8 *image, u32 size)
{
    return ZEL_FORWARD(ValidateImageForUpdate, kStatusCall, handle, module_or_flags, Required(image), size);
}

u8 ZelIsOptInSupported(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(IsOptInSupported, kBooleanQuery, handle);
}

STATUS_CODE ZelUpdateMinimalSecurityRevision(ADAPTER_HANDLE handle, void *revision)
{
    return ZEL_FORWARD(UpdateMinimalSecurityRevision, kStatusCall, handle, Required(revision));
}

STATUS_CODE ZelRunOemPostUpdate(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(RunOemPostUpdate, kStatusCall, handle);
}

STATUS_CODE ZelSaveFactorySettings(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(SaveFactorySettings, kStatusCall, handle);
}

STATUS_CODE ZelActivateNewFirmware(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(ActivateNewFirmware, kParameterCall, handle);
}

STATUS_CODE ZelIsPendingUpdate(ADAPTER_HANDLE handle, u32 *pending)
{
    return ZEL_FORWARD(IsPendingUpdate, kParameterCall, handle, pending);
}

STATUS_CODE ZelCheckFwApiSupport(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(CheckFwApiSupport, kParameterCall, handle);
}

STATUS_CODE ZelIsEomDone(ADAPTER_HANDLE handle, u8 *done)
{
    return ZEL_FORWARD(IsEomDone, kParameterCall, handle, Required(done));
}

STATUS_CODE ZelPrepareUpdate(ADAPTER_HANDLE handle, void *components, u8 *image, void *argument1, void *argument2,
                             u32 image_size, u8 full_image, u32 flags)
{
    return ZEL_FORWARD(PrepareUpdate, kParameterCall, handle, components, image, argument1, argument2, image_size,
                       full_image, flags);
}

STATUS_CODE ZelCompleteUpdate(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(CompleteUpdate, kStatusCall, handle);
}

STATUS_CODE ZelValidateModuleForUpdate(ADAPTER_HANDLE handle, u32 module, u32 flags, u8 *image, u32 image_size)
{
    return ZEL_FORWARD(ValidateModuleForUpdate, kStatusCall, handle, module, flags, Required(image), image_size);
}

// ---- Device personalisation packages ----

STATUS_CODE ZelWriteDdpPackage(ADAPTER_HANDLE handle, u8 *package, u32 size)
{
    return ZEL_FORWARD(WriteDdpPackage, kParameterCall, handle, Required(package), size);
}

STATUS_CODE ZelReadDdpPackageSelected(ADAPTER_HANDLE handle, u32 *buffer, u32 size)
{
    return ZEL_FORWARD(ReadDdpPackageSelected, kParameterCall, handle, Required(buffer), size);
}

STATUS_CODE ZelGetDdpPackageInfo(ADAPTER_HANDLE handle, void *information)
{
    return ZEL_FORWARD(GetDdpPackageInfo, kParameterCall, handle, information);
}

STATUS_CODE ZelGetDdpPackageInfoFromBuffer(ADAPTER_HANDLE handle, u8 *package, u32 size, void *information)
{
    return ZEL_FORWARD(GetDdpPackageInfoFromBuffer, kParameterCall, handle, Required(package), size, information);
}

STATUS_CODE ZelTestDdpPackage(ADAPTER_HANDLE handle, u8 *package, u32 size)
{
    return ZEL_FORWARD(TestDdpPackage, kParameterCall, handle, Required(package), NonZero(size));
}
